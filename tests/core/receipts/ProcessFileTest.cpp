// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/receipts/CsvSideFile.h"
#include "core/receipts/ProcessFile.h"
#include "core/receipts/UploadDocument.h"
#include "support/CaptureStderr.h"
#include "support/Fifo.h"
#include "support/Gzip.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"

namespace vendlore {
namespace {

using test::CannedResponse;
using test::RecordedRequest;
using test::TlsTestServer;

// Runs ProcessFile from a mail on disk to the request that a local TLS server records. The
// expected path is to read the mail, write the CSV side file if asked, post the JSON document and
// turn the answer into a ProcessOutcome. Tests choose the answer with Respond or SetHandler before
// the call, then check the outcome, the recorded requests, the side file and the lines logged to
// standard error. A failure at one step must keep the later steps from happening, so many tests
// also check that nothing was sent.
constexpr std::string_view kMail =
    "Your vendor sold Details:\n"
    " Rope x3\n"
    " Price: 1,200 gold\n"
    " Vendor Location: Dock <7>\n"
    " Sold by: Ann\n"
    " Bought by: Ben\n"
    " Date: 2024-05-06\n";

constexpr std::string_view kDocument =
    "{\n"
    "  \"Receipts\": [\n"
    "    {\n"
    "      \"item\": \"Rope\",\n"
    "      \"quantity\": 3,\n"
    "      \"price\": 1200,\n"
    "      \"order_type\": \"Sell\",\n"
    "      \"buyer\": \"Ben\",\n"
    "      \"seller\": \"Ann\",\n"
    "      \"location\": \"Dock \\u003c7\\u003e\",\n"
    "      \"date\": \"2024-05-06\",\n"
    "      \"index\": \"1\",\n"
    "      \"raw\": \"Your vendor sold Details:\\n Rope x3\\n Price: 1,200 gold\\n Vendor "
    "Location: "
    "Dock \\u003c7\\u003e\\n Sold by: Ann\\n Bought by: Ben\\n Date: 2024-05-06\"\n"
    "    }\n"
    "  ]\n"
    "}";

// The same receipt as CSV: the angle brackets stay as they are, and index and raw have no column.
constexpr std::string_view kCsv =
    "item,quantity,price,order_type,buyer,seller,location,date\n"
    "Rope,3,1200,Sell,Ben,Ann,Dock <7>,2024-05-06\n";

std::vector<std::string> LogTexts(test::CaptureStderr& capture) {
    std::vector<std::string> texts;
    for (const std::string& line : capture.Lines()) {
        // A line of 20 characters or fewer is kept whole, so an unexpected short line still shows
        // up in a failed comparison.
        texts.push_back(line.size() > 20 ? line.substr(20) : line);  // drop the timestamp
    }
    return texts;
}

// Gives each test its own folder and server, so recorded requests and files never carry over
// between tests.
class ProcessFileTest : public ::testing::Test {
protected:
    UploadOptions Options(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        UploadOptions options = UploadOptions::FromBuild();
        options.endpoint = server.Url("/receipts");
        // The server's certificate is checked against this bundle, so the tests run with
        // verification on.
        options.http.caBundle = server.caBundle();
        options.http.timeout = timeout;
        return options;
    }

    // The default name is reused, so a second call in one test overwrites the same mail.
    FileUri Mail(std::string_view name = "m.txt", std::string_view text = kMail) {
        return FileUri{dir.Write(name, text)};
    }

    // Fixes the client identifier and version that the header test expects. Tests that need other
    // options call ProcessFile directly.
    ProcessOutcome Process(const FileUri& f, bool convertCSV = false) {
        return ProcessFile(f, "0123abcd", "v0.6.2", convertCSV, Options());
    }

    test::TempDir dir;
    TlsTestServer server;
};

TEST_F(ProcessFileTest, PostsTheDocumentWithItsHeaders) {
    server.Respond("/receipts", CannedResponse{});
    const ProcessOutcome outcome = Process(Mail());
    EXPECT_EQ(outcome.msg, "");
    EXPECT_FALSE(outcome.err.has_value());

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/receipts");
    EXPECT_EQ(request.body, kDocument);
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    // A stated length means that the body is not sent in chunks.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(kDocument.size()));
    EXPECT_EQ(request.Header("Client-Id"), "0123abcd");
    EXPECT_EQ(request.Header("Client-Version"), "v0.6.2");
    EXPECT_EQ(request.Header("User-Agent"), "vendlore_client/v0.6.2");
    EXPECT_EQ(request.Header("Cookie"), "cookie_name=qgvqua_nrupw");
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    // libcurl adds Accept by default, and Expect for large bodies, so both have to be switched off
    // for these checks to hold.
    EXPECT_FALSE(request.Header("Expect").has_value());
    EXPECT_FALSE(request.Header("Accept").has_value());
}

// The mail is let go of behind the document as it grows: a mail of several megabytes must
// still be sent whole and unchanged, and its side file written from the same receipts.
TEST_F(ProcessFileTest, LargeMailIsUploadedWhole) {
    std::string mail;
    // Padding of 0 to 96 dots shifts the receipts against any fixed block size, so they begin and
    // end at varying offsets until the mail reaches 5 MiB.
    for (int k = 0; mail.size() < (5u << 20); ++k) {
        mail += "Note " + std::to_string(k) + std::string(k % 97, '.') + "\n";
        mail += kMail;
    }
    server.Respond("/receipts", CannedResponse{});
    const FileUri f = Mail("big.txt", mail);
    EXPECT_TRUE(Process(f, true).ok());
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The reference is parsed from the text in memory, independently of how ProcessFile reads the
    // file.
    const ParsedMail parsed = ParseReceipts(mail);
    // Compared with == inside EXPECT_TRUE, so that a difference does not print megabytes.
    EXPECT_TRUE(requests[0].body == EncodeUploadDocument(parsed.rs)) << "the document differs";
    EXPECT_TRUE(dir.Read("big.csv") == EncodeCsv(parsed.csvSlice())) << "the side file differs";
}

TEST_F(ProcessFileTest, MailWithoutReceiptsIsStillUploaded) {
    server.Respond("/receipts", CannedResponse{});
    EXPECT_TRUE(
        ProcessFile(Mail("m.txt", "no receipts here\n"), "", "v0.6.2", false, Options()).ok());
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Without receipts the list is null, not an empty array.
    EXPECT_EQ(requests[0].body, "{\n  \"Receipts\": null\n}");
    // libcurl drops a header given as a name and colon with no value, so an empty one has to be
    // passed in its special form to appear at all.
    EXPECT_EQ(requests[0].Header("Client-Id"), "") << "an empty identifier is still sent";
}

TEST_F(ProcessFileTest, OnlyStatus200IsSuccess) {
    const struct {
        CannedResponse answer;
        // The status code and reason, then " - " and the decoded body. With an empty body the
        // separator stays, as in "204 No Content - ". Other 2xx codes are refused like any error,
        // and an interim 100 answer must not be taken for the final one.
        std::string errorText;
    } cases[] = {
        {{.status = "201 Created", .body = "made"}, "201 Created - made"},
        {{.status = "204 No Content"}, "204 No Content - "},
        {{.status = "500 Internal Server Error", .body = "<b>boom</b>"},
         "500 Internal Server Error - <b>boom</b>"},
        {{.status = "418 I'm a teapot", .body = "short and stout"},
         "418 I'm a teapot - short and stout"},
        {{.status = "503 Busy", .body = "try later", .gzip = true}, "503 Busy - try later"},
        {{.status = "400 Bad", .body = "x", .interimContinue = true}, "400 Bad - x"},
    };
    for (const auto& c : cases) {
        server.Respond("/receipts", c.answer);
        const ProcessOutcome outcome = Process(Mail());
        EXPECT_EQ(outcome.msg, "Bad response from server: ") << c.errorText;
        ASSERT_TRUE(outcome.err.has_value()) << c.errorText;
        EXPECT_EQ(outcome.err->text, c.errorText);
    }
    // The 200 case with compression and an interim answer, to show that neither turns success into
    // failure.
    server.Respond("/receipts",
                   CannedResponse{.body = "ignored", .gzip = true, .interimContinue = true});
    EXPECT_TRUE(Process(Mail()).ok());
}

// What a refusal says about waiting reaches the caller as data, from the last answer only.
TEST_F(ProcessFileTest, ARefusalCarriesItsStatusAndRetryAfterHeader) {
    // Lower-case name and padded value: the header must be found in any case and its value trimmed
    // to "120".
    server.Respond("/busy", CannedResponse{.status = "503 Service Unavailable",
                                           .headers = {{"retry-after", " 120 "}}});
    server.Respond("/plain", CannedResponse{.status = "503 Service Unavailable"});
    const struct {
        const char* name;
        CannedResponse answer;
        // The status of the last answer. In the redirect rows that is the 503 from the target, not
        // the 307 on the way.
        long status;
        // The header text as sent, not converted to a delay; empty when the last answer has none,
        // even if a redirect before it carried one.
        std::string retryAfter;
    } cases[] = {
        {"seconds",
         {.status = "503 Service Unavailable", .headers = {{"Retry-After", "120"}}},
         503,
         "120"},
        {"a date",
         {.status = "429 Too Many Requests",
          .headers = {{"Retry-After", "Wed, 16 Dec 2026 09:31:05 GMT"}}},
         429,
         "Wed, 16 Dec 2026 09:31:05 GMT"},
        {"none", {.status = "500 Internal Server Error"}, 500, ""},
        {"after a redirect, any case, trimmed",
         {.status = "307 Temporary Redirect", .headers = {{"Location", server.Url("/busy")}}},
         503,
         "120"},
        {"a redirect's own is not the answer's",
         {.status = "307 Temporary Redirect",
          .headers = {{"Location", server.Url("/plain")}, {"Retry-After", "9"}}},
         503,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Respond("/receipts", c.answer);
        const ProcessOutcome outcome = Process(Mail());
        EXPECT_EQ(outcome.msg, "Bad response from server: ");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.retryAfter, c.retryAfter);
    }
    // An accepted upload reports neither value, although this answer carries the header.
    server.Respond("/receipts", CannedResponse{.headers = {{"Retry-After", "5"}}});
    const ProcessOutcome accepted = Process(Mail());
    EXPECT_TRUE(accepted.ok());
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.retryAfter, "");
}

TEST_F(ProcessFileTest, FollowsRedirectsLikeAStandardClient) {
    const struct {
        std::string status;
        std::string method;
        // Only 307 and 308 repeat the POST with its document. The other three turn it into a GET
        // without a body.
        bool keepsBody;
    } cases[] = {
        {"301 Moved Permanently", "GET", false},  {"302 Found", "GET", false},
        {"303 See Other", "GET", false},          {"307 Temporary Redirect", "POST", true},
        {"308 Permanent Redirect", "POST", true},
    };
    server.Respond("/moved", CannedResponse{});
    for (const auto& c : cases) {
        // A second server on its own port answers with the redirect, so the fixture's server
        // records only the requests that followed it.
        TlsTestServer origin;
        origin.Respond(
            "/receipts",
            CannedResponse{.status = c.status, .headers = {{"Location", server.Url("/moved")}}});
        // These options carry the fixture server's bundle, and the origin is verified with it as
        // well.
        UploadOptions options = Options();
        options.endpoint = origin.Url("/receipts");
        EXPECT_TRUE(ProcessFile(Mail(), "id", "v0.6.2", false, options).ok()) << c.status;
        // Requests pile up over the loop, so the last one belongs to this case.
        const RecordedRequest followed = server.Requests().back();
        EXPECT_EQ(followed.target, "/moved");
        EXPECT_EQ(followed.method, c.method) << c.status;
        EXPECT_EQ(followed.body, c.keepsBody ? std::string(kDocument) : "") << c.status;
        // The client's own header survives the change to GET and to another port.
        EXPECT_EQ(followed.Header("Client-Id"), "id") << c.status;
    }
}

TEST_F(ProcessFileTest, CookieStaysWithItsHostOnRedirect) {
    // Same server, other host name: the cookie must not follow.
    server.Respond("/receipts",
                   CannedResponse{.status = "307 Temporary Redirect",
                                  .headers = {{"Location", server.Url("/other", "localhost")}}});
    server.Respond("/other", CannedResponse{});
    EXPECT_TRUE(Process(Mail()).ok());
    const std::vector<RecordedRequest> requests = server.Requests();
    // Both requests reach the same server, first by its address and then as localhost. The count
    // shows that the redirect was followed, so the missing cookie below means something.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Cookie"), "cookie_name=qgvqua_nrupw");
    EXPECT_FALSE(requests[1].Header("Cookie").has_value());
    // A 307 repeats the document; only the cookie is held back.
    EXPECT_EQ(requests[1].body, kDocument);
}

TEST_F(ProcessFileTest, RedirectToPlainHttpIsRefused) {
    // Would accept the upload if asked, so an empty request list can only mean that the client
    // refused to go there.
    TlsTestServer plain(test::Transport::PlainHttp);
    plain.Respond("/receipts", CannedResponse{});
    server.Respond("/receipts", CannedResponse{.status = "307 Temporary Redirect",
                                               .headers = {{"Location", plain.Url("/receipts")}}});
    test::CaptureStderr capture;
    const FileUri mail = Mail();
    const ProcessOutcome outcome = Process(mail);
    // A refused redirect is a client failure, not a server answer, so the message names the mail
    // and no status text.
    EXPECT_EQ(outcome.msg, "API error: " + mail.Printed());
    EXPECT_TRUE(outcome.err.has_value());
    EXPECT_TRUE(plain.Requests().empty()) << "receipts must never travel in clear";
    const std::vector<std::string> log = LogTexts(capture);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Error reading response.  ")) << log[0];
}

TEST_F(ProcessFileTest, FollowsAtMostTenRedirects) {
    // /hop/N redirects to /hop/N+1 until `last`, which answers 200.
    for (const int hops : {10, 11}) {
        server.SetHandler([hops, this](const RecordedRequest& request) {
            // The number is the rest of the target after the prefix, so /hop/3 gives 3 and
            // redirects to /hop/4.
            const int n = std::stoi(request.target.substr(std::string("/hop/").size()));
            if (n == hops) {
                return CannedResponse{};
            }
            return CannedResponse{
                .status = "302 Found",
                .headers = {{"Location", server.Url("/hop/" + std::to_string(n + 1))}}};
        });
        UploadOptions options = Options();
        options.endpoint = server.Url("/hop/0");
        const ProcessOutcome outcome = ProcessFile(Mail(), "id", "v0.6.2", false, options);
        EXPECT_EQ(outcome.ok(), hops == 10) << hops << " redirects";
    }
}

TEST_F(ProcessFileTest, ClientFailuresAreApiErrorsWithOneLogLine) {
    // Keeps the connection without an answer, so only the time limit ends the call.
    server.Respond("/silent", CannedResponse{.neverAnswer = true});
    // The connection ends before the announced 5000 bytes are through, a failure after the headers
    // have arrived.
    server.Respond("/cut", CannedResponse{.body = std::string(5000, 'b'), .truncateBody = true});
    const struct {
        // The start of the log line tells how far the call got: building the request, waiting for
        // the answer or reading its body.
        std::string name, endpoint, logStart;
    } cases[] = {
        {"never answers", server.Url("/silent"), "Error reading response.  "},
        {"body cut short", server.Url("/cut"), "Error reading body.  "},
        {"invalid endpoint", "https://[::1/receipts", "Error reading request.  "},
    };
    for (const auto& c : cases) {
        // A short limit, because the silent case waits it out in full.
        UploadOptions options = Options(std::chrono::milliseconds(500));
        options.endpoint = c.endpoint;
        test::CaptureStderr capture;
        const FileUri mail = Mail();
        const ProcessOutcome outcome = ProcessFile(mail, "id", "v0.6.2", false, options);
        EXPECT_EQ(outcome.msg, "API error: " + mail.Printed()) << c.name;
        ASSERT_TRUE(outcome.err.has_value()) << c.name;
        const std::vector<std::string> log = LogTexts(capture);
        ASSERT_EQ(log.size(), 1u) << c.name;
        // The log line and the outcome must carry the same error text, so what the user sees can
        // be found in the log.
        EXPECT_EQ(log[0], c.logStart + outcome.err->text) << c.name;
    }
}

TEST_F(ProcessFileTest, AnswerBodyIsKeptUpToOneMebibyte) {
    constexpr size_t kLimit = 1024 * 1024;
    // Exactly the limit, which is still accepted; one byte more is not.
    const std::string full(kLimit, 'x');
    // The limit counts bytes after decompression: the gzip row is small on the wire but inflates
    // to 256 MiB. It sets the encoding header by hand because its body is already compressed. The
    // last row answers 200, so a successful status does not lift the limit.
    const struct {
        std::string name;
        CannedResponse answer;
    } tooLarge[] = {
        {"one byte over", {.status = "500 Internal Server Error", .body = full + "x"}},
        {"gzip inflating to 256 MiB",
         {.status = "500 Internal Server Error",
          .headers = {{"Content-Encoding", "gzip"}},
          .body = test::GzipZeros(size_t{256} << 20)}},
        // The rest never arrives: only a transfer that stops at the limit ends before the time
        // limit.
        {"over the limit, then silence", {.body = full + full + full, .stallMidBody = true}},
    };
    for (const auto& c : tooLarge) {
        server.Respond("/receipts", c.answer);
        test::CaptureStderr capture;
        const FileUri mail = Mail();
        const ProcessOutcome outcome = Process(mail);
        EXPECT_EQ(outcome.msg, "API error: " + mail.Printed()) << c.name;
        ASSERT_TRUE(outcome.err.has_value()) << c.name;
        // Names the size as the cause. In the row that goes silent, a timeout would give another
        // text and fail here.
        EXPECT_TRUE(outcome.err->text.ends_with(": answer too large (more than 1 MiB)"))
            << c.name << ": " << outcome.err->text.substr(0, 200);
        const std::vector<std::string> log = LogTexts(capture);
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_TRUE(log[0] == "Error reading body.  " + outcome.err->text) << c.name;
    }
    // A body of exactly 1 MiB is kept whole both ways, and the outcome is then an ordinary server
    // refusal and not a client error.
    for (const bool gzip : {false, true}) {
        server.Respond(
            "/receipts",
            CannedResponse{.status = "500 Internal Server Error", .body = full, .gzip = gzip});
        const ProcessOutcome outcome = Process(Mail());
        EXPECT_EQ(outcome.msg, "Bad response from server: ") << gzip;
        ASSERT_TRUE(outcome.err.has_value());
        EXPECT_TRUE(outcome.err->text == "500 Internal Server Error - " + full)
            << "the whole body, gzip " << gzip;
    }
}

TEST_F(ProcessFileTest, RefusedConnectionLogsTheClientError) {
    std::string url;
    {
        // Gets a port that was free a moment ago; the end of this scope closes the server before
        // the URL is used.
        TlsTestServer gone;
        url = gone.Url("/receipts");
    }  // nothing listens on that port any more
    UploadOptions options = Options();
    options.endpoint = url;
    test::CaptureStderr capture;
    const FileUri mail = Mail();
    const ProcessOutcome outcome = ProcessFile(mail, "id", "v0.6.2", false, options);
    EXPECT_EQ(outcome.msg, "API error: " + mail.Printed());
    ASSERT_TRUE(outcome.err.has_value());
    // This is libcurl's own wording, searched for and not compared whole because the rest of the
    // text can vary.
    EXPECT_NE(outcome.err->text.find("Couldn't connect"), std::string::npos) << outcome.err->text;
    const std::vector<std::string> log = LogTexts(capture);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Error reading response.  " + outcome.err->text);
}

TEST_F(ProcessFileTest, UnreadableMailSendsNothing) {
    const FileUri missing{dir.Path("missing.txt")};
    // A folder exists and can be opened for reading on Linux, so it has to be refused by another
    // check than the missing file.
    const FileUri folder{dir.path()};
    for (const FileUri& f : {missing, folder}) {
        test::CaptureStderr capture;
        const ProcessOutcome outcome = Process(f, true);
        EXPECT_EQ(outcome.msg, "failed to open file " + f.Printed());
        EXPECT_TRUE(outcome.err.has_value());
        // Unlike client failures, an unreadable mail is reported only through the outcome.
        EXPECT_TRUE(capture.Lines().empty());
    }
    EXPECT_TRUE(server.Requests().empty());
    // The conversion was asked for, yet no side file may appear for a mail that could not be read.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.csv")));
}

TEST_F(ProcessFileTest, OnlyARegularFileIsReadAsMail) {
    const test::UnblockedFifo fifo(dir.Path("fifo.txt"));
    // Reading this device never ends, so the check must come before any attempt to read to the
    // end.
    std::filesystem::create_symlink("/dev/zero", dir.Path("zero.txt"));
    std::filesystem::create_symlink(fifo.path(), dir.Path("to-fifo.txt"));
    // The type of a link's target decides, not the link itself: links to a device or a FIFO are
    // refused like the FIFO.
    for (const char* name : {"fifo.txt", "zero.txt", "to-fifo.txt"}) {
        const FileUri f{dir.Path(name)};
        const ProcessOutcome outcome = Process(f, true);
        EXPECT_EQ(outcome.msg, "failed to open file " + f.Printed()) << name;
        ASSERT_TRUE(outcome.err.has_value()) << name;
        // The error names the path that was passed in, also when it is a link.
        EXPECT_EQ(outcome.err->text, "open " + f.path + ": not a regular file");
    }
    EXPECT_TRUE(server.Requests().empty());

    server.Respond("/receipts", CannedResponse{});
    std::filesystem::create_symlink(Mail().path, dir.Path("to-mail.txt"));
    EXPECT_TRUE(Process(FileUri{dir.Path("to-mail.txt")}).ok()) << "a link to a mail is a mail";
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, kDocument);
}

TEST_F(ProcessFileTest, CsvSideFileIsWrittenBeforeTheUploadAndStays) {
    server.Respond("/receipts", CannedResponse{.status = "500 Internal Server Error"});
    dir.Write("m.csv", std::string(500, 'o'));  // an old, longer side file is emptied first
    // The umask belongs to the whole process, so it is put back right after the call and before
    // any assertion.
    const mode_t oldMask = umask(027);
    const ProcessOutcome outcome = Process(Mail(), true);
    umask(oldMask);
    EXPECT_EQ(outcome.msg, "Bad response from server: ");
    // The side file is complete although the server answered 500, so it was not left to depend on
    // the upload.
    EXPECT_EQ(dir.Read("m.csv"), kCsv);

    struct stat info {};
    umask(027);
    // Needs a mail whose side file does not exist yet, because the umask applies only when a file
    // is created. 0666 without the bits of 027 is 0640.
    Process(FileUri{dir.Write("fresh.txt", kMail)}, true);
    umask(oldMask);
    ASSERT_EQ(stat(dir.Path("fresh.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the umask";
}

TEST_F(ProcessFileTest, CsvSideFilePathFollowsTheMailName) {
    server.Respond("/receipts", CannedResponse{});
    std::filesystem::create_directory(dir.Path("d"));
    EXPECT_TRUE(Process(FileUri{dir.Write("d/.txt", kMail)}, true).ok());
    EXPECT_EQ(dir.Read("d/.csv"), kCsv);
    EXPECT_TRUE(Process(FileUri{dir.Write("d/empty.txt", "")}, true).ok());
    // An empty mail still gets a side file, with the header line alone.
    EXPECT_EQ(dir.Read("d/empty.csv"),
              "item,quantity,price,order_type,buyer,seller,location,date\n");
}

TEST_F(ProcessFileTest, WithoutConvertCsvNoSideFileIsTouched) {
    server.Respond("/receipts", CannedResponse{});
    // An existing side file must survive unchanged, neither emptied nor removed, when no
    // conversion is asked for.
    dir.Write("m.csv", "old content");
    EXPECT_TRUE(Process(Mail(), false).ok());
    EXPECT_EQ(dir.Read("m.csv"), "old content");
}

TEST_F(ProcessFileTest, SideFileThatCannotBeOpenedStopsTheUpload) {
    server.Respond("/receipts", CannedResponse{});
    // A folder in the side file's place cannot be opened for writing, even by root.
    std::filesystem::create_directory(dir.Path("m.csv"));
    test::CaptureStderr capture;
    const ProcessOutcome outcome = Process(Mail(), true);
    // Messages show a file as a URI, so the expected text puts the scheme before the path.
    const std::string csvUri = "file://" + dir.Path("m.csv");
    EXPECT_EQ(outcome.msg, "failed to open file " + csvUri);
    ASSERT_TRUE(outcome.err.has_value());
    const std::vector<std::string> log = LogTexts(capture);
    // This failure logs two lines, the message and then the error, unlike the write failure tested
    // next, which logs none.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "failed to open file " + csvUri);
    EXPECT_EQ(log[1], outcome.err->text);
    EXPECT_TRUE(server.Requests().empty()) << "nothing is sent";
}

TEST_F(ProcessFileTest, SideFileThatTakesNoWriteStopsTheUploadWithoutALogLine) {
    server.Respond("/receipts", CannedResponse{});
    // Opens for writing like any file; every write fails (no space left on device).
    std::filesystem::create_symlink("/dev/full", dir.Path("m.csv"));
    test::CaptureStderr capture;
    const FileUri mail = Mail();
    const ProcessOutcome outcome = Process(mail, true);
    // The message names the mail, not the side file that could not be written.
    EXPECT_EQ(outcome.msg, "failed to write to CSV " + mail.Printed());
    EXPECT_TRUE(outcome.err.has_value());
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_TRUE(server.Requests().empty()) << "nothing is sent";
}

TEST_F(ProcessFileTest, BodyOverOneMebibyteGoesWithoutExpectContinue) {
    // libcurl asks for "100 Continue" on its own only above 1 MiB.
    std::string mail;
    // The document needs about 350 bytes for each receipt to pass 1 MiB. It repeats every mail's
    // text in raw next to the parsed fields, so 3000 receipts are enough.
    for (int k = 0; k < 3000; ++k) {
        mail += "Your vendor sold Details:\n Rope" + std::to_string(k) +
                " x3\n Price: 1,200 gold\n Vendor Location: Dock\n Sold by: Ann\n Bought by: "
                "Ben\n Date: 2024-05-06\n";
    }
    server.Respond("/receipts", CannedResponse{});
    EXPECT_TRUE(Process(Mail("big.txt", mail)).ok());
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Guards the premise: with a smaller body the check for Expect would pass without testing
    // anything.
    EXPECT_GT(requests[0].body.size(), 1024u * 1024u);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    // The header is dereferenced only when the check fails, and then it has a value.
    EXPECT_FALSE(requests[0].Header("Expect").has_value()) << *requests[0].Header("Expect");
}

TEST_F(ProcessFileTest, ProxyVariablesAreIgnored) {
    server.Respond("/receipts", CannedResponse{});
    // A proxy on loopback would see a CONNECT request if the client took the variable.
    TlsTestServer proxy(test::Transport::PlainHttp);
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
    // Both spellings are emptied, since a setting from outside that exempts loopback would hide a
    // client that does use the proxy.
    const test::ScopedEnvironment noProxy("no_proxy", "");
    const test::ScopedEnvironment noProxyUpper("NO_PROXY", "");
    for (const char* variable : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variable);
        // Set for one pass of the loop only, so each spelling is tried alone.
        const test::ScopedEnvironment viaProxy(variable, proxyUrl);
        EXPECT_TRUE(Process(Mail()).ok());
    }
    EXPECT_TRUE(proxy.Requests().empty()) << ::testing::PrintToString(proxy.Requests());
    // One direct request for each of the four variables.
    EXPECT_EQ(server.Requests().size(), 4u);
}

}  // namespace
}  // namespace vendlore
