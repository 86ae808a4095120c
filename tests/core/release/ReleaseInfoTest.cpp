// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "core/release/ReleaseInfo.h"
#include "support/CaptureStderr.h"
#include "support/Gzip.h"
#include "support/TlsTestServer.h"

namespace vendlore {

// Runs Check and Message against a local TLS server and compares the News each returns. A test
// sets canned answers with Respond, passes the fixture's Options to the call, and reads what was
// logged through CaptureStderr. For Check the update flag says that the trimmed text differs from
// the build's version; for Message it says that an answer with status 200 came. PrintTo shortens
// texts to 200 bytes in failure output, and stands outside the unnamed namespace so that
// GoogleTest finds it by argument-dependent lookup.
void PrintTo(const News& news, std::ostream* out) {
    *out << "News{" << news.update << ", \"" << news.text.substr(0, 200) << "\"}";
}

namespace {

using test::CannedResponse;
using test::TlsTestServer;

class ReleaseInfoTest : public ::testing::Test {
protected:
    // Starts from the build's own options, so the version and client headers stay real, and
    // redirects only the URLs, the CA bundle and the timeout. A test about silence passes a short
    // timeout to avoid waiting out the default 20 seconds.
    ReleaseOptions Options(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        ReleaseOptions options = ReleaseOptions::FromBuild();
        options.versionUrl = server.Url("/version.txt");
        options.messageUrl = server.Url("/message.txt");
        options.http.caBundle = server.caBundle();
        options.http.timeout = timeout;
        return options;
    }

    // GoogleTest builds a new fixture for each test, so answers and recorded requests never carry
    // over from one test to the next.
    TlsTestServer server;
};

// Only '\n' counts, and only at the two ends. A carriage return stops the trimming: "v0.6.2\r\n"
// loses its line feed but keeps the "\r".
TEST(TrimLineFeeds, RemovesOnlyTheOuterRunsOfLineFeeds) {
    const struct {
        std::string_view text, trimmed;
    } cases[] = {
        {"v0.6.2", "v0.6.2"},
        {"\n\n\nv0.6.2\n\n", "v0.6.2"},
        {"v0.6.2\r\n", "v0.6.2\r"},
        {" v0.6.2 \t\n", " v0.6.2 \t"},
        {"\na\n\nb\n", "a\n\nb"},
        {"\n\n\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimLineFeeds(c.text), c.trimmed) << c.text;
    }
}

// The build's version here is v0.6.2. Whatever differs from it after trimming is an update, even a
// stray "\r", a leading space or an empty body.
TEST_F(ReleaseInfoTest, CheckComparesTheTrimmedVersionByteForByte) {
    const struct {
        std::string body;
        News expected;
    } cases[] = {
        {"v0.6.2", {false, "v0.6.2"}},      {"\n\nv0.6.2\n\n\n", {false, "v0.6.2"}},
        {"v0.6.2\r\n", {true, "v0.6.2\r"}}, {" v0.6.2", {true, " v0.6.2"}},
        {"v0.5.0\n", {true, "v0.5.0"}},  // versions are not ordered
        {"v0.7.0", {true, "v0.7.0"}},       {"", {true, ""}},
    };
    for (const auto& c : cases) {
        server.Respond("/version.txt", CannedResponse{.body = c.body});
        EXPECT_EQ(Check(Options()), c.expected) << c.body;
    }
    // The loop has made its requests by now, so back() is valid; it is the one from the last case.
    const test::RecordedRequest request = server.Requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(request.Header("Client-Version"), "v0.6.2");
    EXPECT_EQ(request.Header("User-Agent"), "vendlore_client/v0.6.2");
}

// The status alone decides: an empty body with status 200 is still news, with an empty text, while
// the body of an error page is dropped.
TEST_F(ReleaseInfoTest, MessageIsNewsOnlyWithStatus200) {
    const struct {
        CannedResponse answer;
        News expected;
    } cases[] = {
        {{.body = "\nServers restart at noon.\nSorry!\n\n"},
         {true, "Servers restart at noon.\nSorry!"}},
        {{.body = ""}, {true, ""}},
        {{.body = "\n\n"}, {true, ""}},
        {{.body = "Zipped news", .gzip = true}, {true, "Zipped news"}},
        {{.status = "404 Not Found", .body = "<html>missing</html>"}, {false, ""}},
        {{.status = "500 Internal Server Error", .body = "oops"}, {false, ""}},
    };
    for (const auto& c : cases) {
        server.Respond("/message.txt", c.answer);
        // Made anew for each case, so the lines checked below come from this one call.
        test::CaptureStderr capture;
        EXPECT_EQ(Message(Options()), c.expected) << c.answer.status << " " << c.answer.body;
        EXPECT_TRUE(capture.Lines().empty()) << "a refused message is not logged";
    }
}

TEST_F(ReleaseInfoTest, CheckIgnoresAnErrorPageAndLogsItsStatus) {
    server.Respond("/version.txt",
                   CannedResponse{.status = "404 Not Found", .body = "<h1>gone</h1>"});
    test::CaptureStderr capture;
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Check(Options()), (News{false, ""}));
    const std::vector<std::string> lines = capture.Lines();
    // An ASSERT, since reading lines[0] from an empty vector would be undefined.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("404 Not Found"), std::string::npos) << lines[0];
}

// Covers a server that never answers, a port nobody serves and a certificate the client cannot
// verify. All three end as a default News, and each call logs one line.
TEST_F(ReleaseInfoTest, FailuresAreNoNewsWithOneLogLineEach) {
    server.Respond("/version.txt", CannedResponse{.neverAnswer = true});
    server.Respond("/message.txt", CannedResponse{.neverAnswer = true});
    // Bounds each wait on the silent server to 300 ms, so this row takes about 600 ms for its two
    // calls.
    ReleaseOptions silent = Options(std::chrono::milliseconds(300));
    ReleaseOptions unreachable = Options();
    {
        // Lives only to the end of this block. Its URLs are copied out first and then lead to a
        // server that is gone.
        TlsTestServer gone;
        unreachable.versionUrl = gone.Url("/version.txt");
        unreachable.messageUrl = gone.Url("/message.txt");
    }
    ReleaseOptions untrusted = Options();
    // The server's certificate does not chain to this other CA bundle, so the TLS handshake fails
    // before any request is sent.
    untrusted.http.caBundle = test::TestCertificates::Shared().otherCaBundlePath();
    for (const ReleaseOptions* options : {&silent, &unreachable, &untrusted}) {
        test::CaptureStderr capture;
        EXPECT_EQ(Check(*options), News{});
        EXPECT_EQ(Message(*options), News{});
        const std::vector<std::string> lines = capture.Lines();
        // Check runs before Message, so lines[0] belongs to the version URL and lines[1] to the
        // message URL.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("GET " + options->versionUrl + ": "), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("GET " + options->messageUrl + ": "), std::string::npos)
            << lines[1];
    }
}

// The limit is inclusive and counts bytes after inflating: 65,536 are kept, 65,537 are refused. A
// refused text is dropped whole, not cut to fit.
TEST_F(ReleaseInfoTest, TextsAreKeptUpTo64KiB) {
    constexpr size_t kLimit = 64 * 1024;
    const std::string full(kLimit, 'v');
    // The zipped row is small on the wire but inflates to 67,108,864 bytes, so counting received
    // bytes would miss it. The last row sends 196,608 bytes and then stalls: the call must give up
    // on crossing the limit, since waiting for the end would log a timeout instead.
    const struct {
        std::string name;
        CannedResponse answer;
    } tooLarge[] = {
        {"one byte over", {.body = full + "v"}},
        {"gzip inflating to 64 MiB",
         {.headers = {{"Content-Encoding", "gzip"}}, .body = test::GzipZeros(size_t{64} << 20)}},
        {"over the limit, then silence", {.body = full + full + full, .stallMidBody = true}},
    };
    for (const auto& c : tooLarge) {
        server.Respond("/version.txt", c.answer);
        server.Respond("/message.txt", c.answer);
        test::CaptureStderr capture;
        EXPECT_EQ(Check(Options()), News{}) << c.name;
        EXPECT_EQ(Message(Options()), News{}) << c.name;
        const std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 2u) << c.name;
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.ends_with(": answer too large (more than 64 KiB)"))
                << c.name << ": " << line.substr(0, 200);
        }
    }
    // Exactly at the limit, plain and zipped. Check reports an update because 65,536 times 'v' is
    // not the build's version.
    for (const bool gzip : {false, true}) {
        server.Respond("/version.txt", CannedResponse{.body = full, .gzip = gzip});
        server.Respond("/message.txt", CannedResponse{.body = full, .gzip = gzip});
        EXPECT_TRUE(Check(Options()) == (News{true, full})) << "gzip " << gzip;
        EXPECT_TRUE(Message(Options()) == (News{true, full})) << "gzip " << gzip;
    }
}

// The Location is a full URL on the same server, so the same CA bundle covers the second request.
// Taking the 301 itself for the answer would give no news.
TEST_F(ReleaseInfoTest, FollowsRedirectsToTheAnswer) {
    server.Respond("/version.txt",
                   CannedResponse{.status = "301 Moved Permanently",
                                  .headers = {{"Location", server.Url("/v2.txt")}}});
    server.Respond("/v2.txt", CannedResponse{.body = "v9.9.9\n"});
    EXPECT_EQ(Check(Options()), (News{true, "v9.9.9"}));
}

}  // namespace
}  // namespace vendlore
