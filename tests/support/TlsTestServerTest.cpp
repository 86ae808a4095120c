// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/net/HttpClient.h"
#include "support/Gzip.h"
#include "support/TlsTestServer.h"

namespace vendlore::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Checks the test server from two sides: through the project's HTTP client, which must trust the
// server's CA, and through bare TCP sockets that show the exact bytes on the wire. Each test
// starts its own server on a free port, sets routes or a handler, sends requests, and compares the
// client's result with what the server recorded. The server records a request before it answers,
// so a finished exchange can be looked up in Requests() without waiting. Where a client gets no
// answer, the test waits for the record or checks it after the timeout.
HttpOptions Trusting(const std::string& caBundle, std::chrono::milliseconds timeout = 20s) {
    HttpOptions options;
    options.caBundle = caBundle;
    options.timeout = timeout;
    return options;
}

// Gives failed assertions a readable reason; the error may only be read when the result is not ok.
std::string Describe(const Result<HttpResponse, HttpFailure>& result) {
    return result.ok() ? "HTTP " + result->statusText : "failure: " + result.error().error.text;
}

// A body that compresses well yet spans many TLS records.
std::string LargeText() {
    std::string text;
    // The counter makes every piece different. The text ends just past 307200 bytes, which needs
    // at least 19 TLS records of 16 KiB when sent uncompressed.
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        text += "receipt line " + std::to_string(i) + ";";
    }
    return text;
}

// A plain TCP connection to the server, for checking bytes on the wire.
class RawConnection {
public:
    // Does not throw on failure; tests check connected() first. Success means only that the kernel
    // completed the TCP connection, not that the server has accepted it or spoken TLS.
    explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ =
            fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // The object owns the descriptor, and a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool Send(std::string_view bytes) {
        // One send call without a retry: a partial write counts as failure, which is enough for
        // the short requests used here.
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Everything up to the server's end of stream.
    std::string ReceiveAll() {
        std::string received;
        char buffer[4096];
        ssize_t count = 0;
        // Blocks until the server ends its side, so it suits answers that end with a close. An
        // error also ends the loop, and what arrived before it is returned.
        while ((count = recv(fd_, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<size_t>(count));
        }
        return received;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(TlsTestServerTest, RecordsGetAndPostAsTheClientSentThem) {
    TlsTestServer server;
    server.Respond("/version.txt", {.status = "200 OK", .body = "0.7.0\n"});
    server.Respond("/receipts", {.status = "201 Created", .body = "stored"});

    // The body holds what could confuse a parser: an empty line, a NUL byte and UTF-8.
    const char rawBody[] = "{\"total\":\"12,50 \xE2\x82\xAC\"}\r\n\r\nGET / HTTP/1.1\0tail";
    // The explicit length keeps the NUL inside the body; `- 1` drops only the terminator the
    // literal adds. Building the string from the pointer alone would stop before "tail".
    const std::string postBody(rawBody, sizeof rawBody - 1);
    // The query must not affect the route lookup, yet must appear in the recorded target. The host
    // name differs from the POST below so that both Host values can be checked.
    const HttpRequest get{"GET",
                          server.Url("/version.txt?channel=beta", "localhost"),
                          {{"X-Client", "Vendlore/0.6.2"}},
                          ""};
    const HttpRequest post{"POST",
                           server.Url("/receipts"),
                           {{"Content-Type", "application/json"}, {"Cookie", "session=abc"}},
                           postBody};

    // The requests run one after the other, which fixes their order in Requests().
    const auto getResult = SendHttpRequest(get, Trusting(server.caBundle()));
    ASSERT_TRUE(getResult.ok()) << Describe(getResult);
    EXPECT_EQ(getResult->statusCode, 200);
    EXPECT_EQ(getResult->body, "0.7.0\n");
    const auto postResult = SendHttpRequest(post, Trusting(server.caBundle()));
    ASSERT_TRUE(postResult.ok()) << Describe(postResult);
    EXPECT_EQ(postResult->statusText, "201 Created");
    EXPECT_EQ(postResult->body, "stored");

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& first = requests[0];
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, "/version.txt?channel=beta");
    // Asks with different capitals than were sent, to check the lookup ignores case.
    EXPECT_EQ(first.Header("x-CLIENT"), "Vendlore/0.6.2");
    EXPECT_EQ(first.Header("Host"), "localhost:" + std::to_string(server.port()));
    // A GET without a body must announce none, which is not the same as a length of 0.
    EXPECT_EQ(first.Header("Content-Length"), std::nullopt);
    EXPECT_EQ(first.body, "");
    EXPECT_TRUE(first.rawHead.starts_with("GET /version.txt?channel=beta HTTP/1.1\r\n"))
        << first.rawHead;

    const RecordedRequest& second = requests[1];
    EXPECT_EQ(second.method, "POST");
    EXPECT_EQ(second.target, "/receipts");
    EXPECT_EQ(second.body, postBody);
    EXPECT_EQ(second.Header("content-length"), std::to_string(postBody.size()));
    EXPECT_EQ(second.Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(second.rawHead.ends_with("\r\n\r\n"));
    // The client may add headers of its own, so only the two set by this test are kept; their
    // order and their spelling must survive.
    std::vector<std::string> names;
    for (const auto& [name, value] : second.headers) {
        if (name == "Content-Type" || name == "Cookie") {
            names.push_back(name + ": " + value);
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Content-Type: application/json", "Cookie: session=abc"}));
}

TEST(TlsTestServerTest, CannedResponsesReachTheClient) {
    TlsTestServer server;
    const std::string large = LargeText();
    // When `failure` is set, the last two fields are not compared.
    struct Case {
        std::string path;
        CannedResponse response;
        std::optional<HttpStage> failure;  // set when the exchange must fail
        std::string statusText;
        std::string body;
    };
    const Case cases[] = {
        {"/unrouted", {}, std::nullopt, "404 Not Found", "not found"},
        {"/teapot",
         {.status = "418 I'm a teapot", .body = "short and stout"},
         std::nullopt,
         "418 I'm a teapot",
         "short and stout"},
        {"/empty", {.status = "204 No Content"}, std::nullopt, "204 No Content", ""},
        {"/large", {.body = large}, std::nullopt, "200 OK", large},
        {"/gzip", {.body = large, .gzip = true}, std::nullopt, "200 OK", large},
        {"/continue",
         {.status = "201 Created", .body = "made", .interimContinue = true},
         std::nullopt,
         "201 Created",
         "made"},
        {"/moved",
         {.status = "302 Found", .headers = {{"Location", "/target"}}},
         std::nullopt,
         "200 OK",
         "arrived"},
        {"/truncated", {.body = "0123456789", .truncateBody = true}, HttpStage::Body, "", ""},
        {"/truncated-gzip",
         {.body = large, .gzip = true, .truncateBody = true},
         HttpStage::Body,
         "",
         ""},
    };
    for (const Case& c : cases) {
        // Leaving this path unregistered is what produces the 404 under test.
        if (c.path != "/unrouted") {
            server.Respond(c.path, c.response);
        }
    }
    // Where "/moved" leads. The client follows the redirect, so that case expects 200 and
    // "arrived" instead of the 302.
    server.Respond("/target", {.body = "arrived"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result =
            SendHttpRequest({"GET", server.Url(c.path), {}, ""}, Trusting(server.caBundle()));
        if (c.failure) {
            ASSERT_FALSE(result.ok()) << Describe(result);
            // In both truncated cases the head arrives whole and the body stops at half its
            // announced length, so the failure has to be placed in the body stage.
            EXPECT_EQ(result.error().stage, *c.failure) << result.error().error.text;
        } else {
            ASSERT_TRUE(result.ok()) << Describe(result);
            EXPECT_EQ(result->statusText, c.statusText);
            // std::stol stops at the first character that is not a digit: "404 Not Found" gives
            // 404.
            EXPECT_EQ(result->statusCode, std::stol(c.statusText));
            EXPECT_EQ(result->body.size(), c.body.size());
            EXPECT_TRUE(result->body == c.body);  // not EXPECT_EQ: no 300 KiB dumps on failure
        }
    }
}

TEST(TlsTestServerTest, HandlerOverridesRoutesAndItsExceptionsBecomeServerErrors) {
    TlsTestServer server;
    // Must not be seen: once a handler is set, the routes are not consulted.
    server.Respond("/echo", {.body = "from the route"});
    server.SetHandler([](const RecordedRequest& request) {
        // The handler sees the full target, query included, whereas routes match on the path
        // alone.
        if (request.target == "/throw") {
            throw std::runtime_error("broken on purpose");
        }
        return CannedResponse{.status = "202 Accepted",
                              .body = request.method + " " + request.target + " " + request.body};
    });

    const auto echoed = SendHttpRequest({"POST", server.Url("/echo?x=1"), {}, "payload"},
                                        Trusting(server.caBundle()));
    ASSERT_TRUE(echoed.ok()) << Describe(echoed);
    EXPECT_EQ(echoed->statusText, "202 Accepted");
    EXPECT_EQ(echoed->body, "POST /echo?x=1 payload");

    const auto thrown =
        SendHttpRequest({"GET", server.Url("/throw"), {}, ""}, Trusting(server.caBundle()));
    // A 500 is still a complete HTTP exchange, so the result is ok and the status code carries the
    // error.
    ASSERT_TRUE(thrown.ok()) << Describe(thrown);
    EXPECT_EQ(thrown->statusCode, 500);
    EXPECT_EQ(thrown->body, "handler threw: broken on purpose");
}

TEST(TlsTestServerTest, OnlyAClientTrustingTheTestCaGetsThrough) {
    TlsTestServer server;
    server.Respond("/", {.body = "hello"});
    const TestCertificates& certificates = TestCertificates::Shared();
    ASSERT_EQ(server.caBundle(), certificates.caBundlePath());

    // The server presents its usual certificate, but the client is given a CA that did not sign
    // it, so the handshake has to fail.
    const auto refused = SendHttpRequest({"GET", server.Url("/"), {}, ""},
                                         Trusting(certificates.otherCaBundlePath()));
    ASSERT_FALSE(refused.ok()) << Describe(refused);
    EXPECT_EQ(refused.error().stage, HttpStage::Response);
    // The server records a request only after a finished handshake and a complete read, so an
    // empty list shows that no request got across.
    EXPECT_TRUE(server.Requests().empty()) << "a request went over an untrusted connection";

    // Both names must match the certificate, so each is tried against the same server.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const auto accepted =
            SendHttpRequest({"GET", server.Url("/", host), {}, ""}, Trusting(server.caBundle()));
        ASSERT_TRUE(accepted.ok()) << host << ": " << Describe(accepted);
        EXPECT_EQ(accepted->body, "hello");
    }
}

TEST(TlsTestServerTest, SilentServerTimesTheClientOutAndStillStopsPromptly) {
    // Held in an optional so that the test can destroy the server at a chosen moment and time it.
    std::optional<TlsTestServer> server(std::in_place);
    server->Respond("/hang", {.neverAnswer = true});

    const Clock::time_point start = Clock::now();
    const auto result = SendHttpRequest({"POST", server->Url("/hang"), {}, "data"},
                                        Trusting(server->caBundle(), 300ms));
    const Clock::duration waited = Clock::now() - start;
    ASSERT_FALSE(result.ok()) << Describe(result);
    EXPECT_EQ(result.error().stage, HttpStage::Response);
    // Slightly below the 300 ms timeout, to allow for timer rounding. The upper bound is wide, to
    // tolerate a slow machine.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
    // The request was read and recorded in full although no answer came. Its server thread is
    // still waiting and will be one of those the stop has to end.
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].body, "data");

    // Also leave one connection stuck before its TLS handshake and one silent client in flight.
    RawConnection idle(server->port());
    ASSERT_TRUE(idle.connected());
    // A jthread joins in its destructor, so a failed ASSERT below can return without ending the
    // program.
    std::jthread client([&] {
        SendHttpRequest({"GET", server->Url("/hang"), {}, ""}, Trusting(server->caBundle(), 20s));
    });
    const Clock::time_point deadline = Clock::now() + 10s;
    // Waits for the second record, which shows that this client is past the handshake and has sent
    // its request. By then its thread has also finished using `server`, so the reset below does
    // not race with it.
    while (server->Requests().size() < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(server->Requests().size(), 2u);

    const Clock::time_point stopStart = Clock::now();
    server.reset();
    // Far below the client's 20 s timeout, so the stop cannot have waited for the client to give
    // up.
    EXPECT_LT(Clock::now() - stopStart, 1s);
    // Returns soon, since the stopped server has closed the connection.
    client.join();
}

TEST(TlsTestServerTest, PlainHttpAnswersWithExactBytes) {
    TlsTestServer server(Transport::PlainHttp);
    // The path has no leading slash here, so this also covers the one Url adds.
    EXPECT_EQ(server.Url("receipts"),
              "http://127.0.0.1:" + std::to_string(server.port()) + "/receipts");
    struct Case {
        std::string path;
        CannedResponse response;
        std::string expected;
    };
    // The expected texts fix the order of the head: status, extra headers, Content-Length,
    // Connection. "/truncated" announces 10 bytes and carries 5.
    const Case cases[] = {
        {"/plain",
         {.status = "202 Accepted", .headers = {{"Location", "/next"}}, .body = "ok"},
         "HTTP/1.1 202 Accepted\r\nLocation: /next\r\nContent-Length: 2\r\nConnection: "
         "close\r\n\r\nok"},
        {"/continue",
         {.interimContinue = true},
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: "
         "close\r\n\r\n"},
        {"/truncated",
         {.body = "0123456789", .truncateBody = true},
         "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n01234"},
        {"/missing",
         {},
         "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"},
    };
    for (const Case& c : cases) {
        if (c.path != "/missing") {
            server.Respond(c.path, c.response);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new connection for each case, as the server answers one request and then closes.
        RawConnection connection(server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.Send("GET " + c.path + " HTTP/1.1\r\nHost: test\r\n\r\n"));
        EXPECT_EQ(connection.ReceiveAll(), c.expected);
    }

    // gzip: the announced length is the compressed one, and the bytes inflate to the body.
    const std::string large = LargeText();
    server.Respond("/gzip", {.body = large, .gzip = true});
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    // No header lines at all: the server needs just a well-formed request line and the empty line.
    ASSERT_TRUE(connection.Send("GET /gzip HTTP/1.1\r\n\r\n"));
    const std::string answer = connection.ReceiveAll();
    const size_t headEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // Keeps the CRLF of the last header line, so that the searches below can match any line with
    // "\r\n" on both sides. The body starts after all 4 bytes of the separator.
    const std::string head = answer.substr(0, headEnd + 2);
    const std::string body = answer.substr(headEnd + 4);
    EXPECT_NE(head.find("\r\nContent-Encoding: gzip\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos)
        << head;
    // Shows that the bytes really were compressed, not merely labelled so.
    EXPECT_LT(body.size(), large.size());
    EXPECT_TRUE(Gunzip(body) == large);
}

TEST(TlsTestServerTest, ReadsRequestsArrivingInPieces) {
    TlsTestServer server(Transport::PlainHttp);
    server.Respond("/upload", {.body = "done"});
    struct Case {
        std::string name;
        std::vector<std::string> pieces;
        std::string rawHead;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    // The blanks and the tab around "A b" must be gone from the parsed value but still be present
    // in rawHead.
    const std::string lengthHead =
        "POST /upload?id=7 HTTP/1.1\r\nHost: test\r\nX-Mixed-Case:   A b \t\r\nContent-Length: "
        "11\r\n\r\n";
    const std::string chunkedHead =
        "POST /upload?id=7 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The first case cuts the head after 20 bytes, inside "HTTP/1.1", and the body after "hello".
    // The second sends chunks of 5 and 6 bytes, the latter with an extension, and holds back the
    // empty line that ends the trailer.
    const Case cases[] = {
        {"content length, head and body apart",
         {lengthHead.substr(0, 20), lengthHead.substr(20), "hello", " world"},
         lengthHead,
         {{"Host", "test"}, {"X-Mixed-Case", "A b"}, {"Content-Length", "11"}},
         "hello world"},
        {"chunked",
         {chunkedHead, "5\r\nhello\r\n", "6;ext=1\r\n world\r\n0\r\n", "\r\n"},
         chunkedHead,
         {{"Transfer-Encoding", "chunked"}},
         "hello world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server.port());
        ASSERT_TRUE(connection.connected());
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(connection.Send(piece));
            // Gives the server time to read each piece by itself; without the pause the kernel
            // could hand over several at once and the resuming code would go untested.
            std::this_thread::sleep_for(20ms);
        }
        // Receiving the answer first ensures that the request has been recorded before the list is
        // read.
        EXPECT_TRUE(connection.ReceiveAll().ends_with("\r\n\r\ndone"));
        const std::vector<RecordedRequest> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        // Both cases share one server, so the newest entry is the one that belongs to this case.
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/upload?id=7");
        EXPECT_EQ(request.headers, c.headers);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.rawHead, c.rawHead);
    }
}

TEST(TlsTestServerTest, ClientDoesNotFollowARedirectToPlainHttp) {
    TlsTestServer secure;
    TlsTestServer plain(Transport::PlainHttp);
    plain.Respond("/receipts", {.body = "leaked"});
    // A 307 asks the client to repeat the same method and body at the new address, so following it
    // would send "secret" without encryption.
    secure.Respond("/receipts", {.status = "307 Temporary Redirect",
                                 .headers = {{"Location", plain.Url("/receipts")}}});

    const auto result = SendHttpRequest({"POST", secure.Url("/receipts"), {}, "secret"},
                                        Trusting(secure.caBundle()));
    // The client must report a failure, not hand back the redirect as an answer.
    EXPECT_FALSE(result.ok()) << Describe(result);
    EXPECT_EQ(secure.Requests().size(), 1u);
    // Checked on the receiving side as well: nothing may have reached the plain server, not even a
    // request whose answer was discarded.
    EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
}  // namespace vendlore::test
