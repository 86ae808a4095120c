// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <openssl/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/TestCertificates.h"

namespace vendlore::test {

// One request as the server read it.
struct RecordedRequest {
    std::string method;  // "POST"
    std::string target;  // "/receipts?x=1", as on the request line
    std::vector<std::pair<std::string, std::string>> headers;  // wire order, names as sent
    std::string body;     // by Content-Length, or de-chunked; empty when neither is sent
    std::string rawHead;  // request line and header lines as received, "\r\n\r\n" included

    // Value of the first header named `name` (compared without regard to case).
    std::optional<std::string> Header(std::string_view name) const;
};

void PrintTo(const RecordedRequest& request, std::ostream* out);

// What the server answers. Every answer carries Content-Length and "Connection: close", and
// the connection closes after it.
struct CannedResponse {
    std::string status = "200 OK";  // written after "HTTP/1.1 ", exactly
    // Every member has a default, so designated initializers may name only what they change.
    std::vector<std::pair<std::string, std::string>> headers{};  // extra headers, e.g. Location
    std::string body{};
    bool gzip = false;             // send the body gzipped, with "Content-Encoding: gzip"
    bool interimContinue = false;  // send "HTTP/1.1 100 Continue" first
    bool neverAnswer = false;      // read the request, then stay silent until the server stops
    bool truncateBody = false;     // announce the full length, send half of the body, close
    bool stallMidBody = false;     // announce the full length, send half, stay silent until
                                   // the server stops
};

enum class Transport { Tls, PlainHttp };

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port: TLS with the test certificates
// (names 127.0.0.1 and localhost), or plain HTTP. One thread per connection, one request per
// connection. The destructor stops it promptly, also while connections wait in neverAnswer.
class TlsTestServer {
public:
    explicit TlsTestServer(Transport transport = Transport::Tls,
                           const TestCertificates& certificates = TestCertificates::Shared());
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    int port() const { return port_; }
    // "https://host:port/path" ("http://" for PlainHttp); a missing leading '/' is added.
    std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;
    // PEM file of the CA the server's certificate chains to.
    std::string caBundle() const { return caBundle_; }

    // The answer to requests for `path` (the target without its query). Unknown paths get
    // "404 Not Found" with the body "not found".
    void Respond(std::string path, CannedResponse response);
    // Decides every answer instead of the Respond routes (runs on connection threads; an
    // exception it throws becomes "500 Internal Server Error").
    void SetHandler(std::function<CannedResponse(const RecordedRequest&)> handler);

    // Every request read so far, in the order they were complete.
    std::vector<RecordedRequest> Requests() const;

private:
    struct Connection {
        int fd = -1;
        bool done = false;
        std::thread thread;
    };

    void Listen();
    void Serve(Connection* connection);
    CannedResponse Answer(const RecordedRequest& request);
    void ReapFinished();

    const Transport transport_;
    std::string caBundle_;
    SSL_CTX* context_ = nullptr;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, CannedResponse, std::less<>> routes_;
    std::function<CannedResponse(const RecordedRequest&)> handler_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::thread listener_;
};

}  // namespace vendlore::test
