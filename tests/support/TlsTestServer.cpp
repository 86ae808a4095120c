// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TlsTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "support/Gzip.h"

namespace vendlore::test {

namespace {

// Runs a small HTTP/1.1 server inside the test process. A listener thread accepts sockets and
// starts one thread for each, which does the TLS handshake if there is a context, parses one
// request through a buffered stream, records it, picks the answer and writes it. Routes, handler,
// recorded requests, the connection list and the stop flag are shared under one mutex, and the
// handler runs outside it. Connection threads leave their socket open; the listener closes it when
// it reaps them, or the destructor does. The destructor joins the listener first, so the list
// stops growing.
constexpr size_t kMaxHeadBytes = 64 * 1024;
// A Content-Length above this is refused before the server waits for the body, and the client then
// gets no answer.
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// How long Finish lets the peer stay silent; the wait starts anew after each read.
constexpr int kDrainTimeoutMs = 2000;

// Reads errno, so it must be called directly after the failing system call, before any cleanup
// that could change the value.
[[noreturn]] void FailSystem(const std::string& what) {
    throw std::runtime_error("TlsTestServer: " + what + ": " + std::strerror(errno));
}

// The four-iterator std::equal also compares lengths, so a prefix does not match. Only ASCII
// letters are folded, whatever the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The byte stream of one connection, with or without TLS, read through a buffer.
class Stream {
public:
    // Borrows both handles and releases neither. A null `ssl` selects plain socket calls.
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            // SSL_write takes an int length, so large bodies go out in pieces of at most 1 MiB.
            const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
            long written = 0;
            if (ssl_ != nullptr) {
                written = SSL_write(ssl_, bytes.data(), chunk);
            } else {
                written = send(fd_, bytes.data(), static_cast<size_t>(chunk), MSG_NOSIGNAL);
                if (written < 0 && errno == EINTR) {
                    continue;
                }
            }
            if (written <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }

    // The bytes up to and including `delimiter`; nullopt if the peer stops first or `limit` passes.
    std::optional<std::string> ReadThrough(std::string_view delimiter, size_t limit) {
        size_t searchFrom = 0;
        for (;;) {
            // The limit is tested only after a failed search, so a delimiter already in the buffer
            // is accepted even if it ends a little past the limit.
            const size_t found = buffer_.find(delimiter, searchFrom);
            if (found != std::string::npos) {
                return Take(found + delimiter.size());
            }
            if (buffer_.size() > limit) {
                return std::nullopt;
            }
            // Resumes where a delimiter split between two reads could begin: with 10 bytes
            // buffered and a 4-byte delimiter the next search starts at 7, so the last 3 bytes are
            // looked at again.
            searchFrom =
                buffer_.size() >= delimiter.size() ? buffer_.size() - delimiter.size() + 1 : 0;
            if (!Fill()) {
                return std::nullopt;
            }
        }
    }

    std::optional<std::string> ReadExactly(size_t count) {
        while (buffer_.size() < count) {
            if (!Fill()) {
                return std::nullopt;
            }
        }
        return Take(count);
    }

    // Ends the connection so the peer sees a clean end of stream, then waits (briefly) for the
    // peer to hang up, so unread bytes of the peer do not turn the close into a reset.
    void Finish() {
        if (ssl_ != nullptr) {
            // Sends the TLS close notice, which tells the client that the stream ended on purpose.
            // It has to precede the shutdown of the write side.
            SSL_shutdown(ssl_);
        }
        shutdown(fd_, SHUT_WR);
        char scratch[4096];
        pollfd entry{fd_, POLLIN, 0};
        // Reads the raw socket even under TLS, since the bytes are thrown away. The loop ends on
        // end of stream, an error or silence; the destructor's shutdown also wakes it.
        while (poll(&entry, 1, kDrainTimeoutMs) > 0 && read(fd_, scratch, sizeof scratch) > 0) {
        }
    }

private:
    bool Fill() {
        char chunk[16384];
        for (;;) {
            long count = 0;
            if (ssl_ != nullptr) {
                count = SSL_read(ssl_, chunk, sizeof chunk);
            } else {
                count = recv(fd_, chunk, sizeof chunk, 0);
                if (count < 0 && errno == EINTR) {
                    continue;
                }
            }
            // End of stream and errors look the same to callers: no more bytes will come.
            if (count <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<size_t>(count));
            return true;
        }
    }

    // Bytes after `count` stay buffered for the next read, which matters when the start of the
    // body arrives together with the head.
    std::string Take(size_t count) {
        std::string taken = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return taken;
    }

    int fd_;
    SSL* ssl_;
    std::string buffer_;
};

// The whole text must be digits of `base`: empty text, a sign, spaces, trailing characters and
// values too large for size_t all give nullopt.
std::optional<size_t> ParseSize(std::string_view text, int base) {
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Repeats size line, data and CRLF until a chunk of size 0, then skips trailer lines without
// recording them. nullopt means the stream ended early or the framing was malformed.
std::optional<std::string> ReadChunkedBody(Stream& stream) {
    std::string body;
    for (;;) {
        const std::optional<std::string> line = stream.ReadThrough("\r\n", kMaxHeadBytes);
        if (!line) {
            return std::nullopt;
        }
        std::string_view sizeText(*line);
        sizeText.remove_suffix(2);
        // Drops a chunk extension: "6;ext=1" becomes "6". Without a ';' find returns npos and
        // substr keeps the whole line.
        sizeText = Trim(sizeText.substr(0, sizeText.find(';')));
        const std::optional<size_t> size = ParseSize(sizeText, 16);
        if (!size || body.size() + *size > kMaxBodyBytes) {
            return std::nullopt;
        }
        if (*size == 0) {
            break;
        }
        // The 2 extra bytes are the CRLF that closes the chunk; they are checked here and left out
        // of the body.
        const std::optional<std::string> chunk = stream.ReadExactly(*size + 2);
        if (!chunk || !chunk->ends_with("\r\n")) {
            return std::nullopt;
        }
        body.append(*chunk, 0, *size);
    }
    for (;;) {  // trailer lines, up to the empty one
        const std::optional<std::string> line = stream.ReadThrough("\r\n", kMaxHeadBytes);
        if (!line) {
            return std::nullopt;
        }
        if (*line == "\r\n") {
            return body;
        }
    }
}

// Reads the head, splits it, then reads the body the headers announce. On nullopt Serve records
// nothing and sends nothing.
std::optional<RecordedRequest> ReadRequest(Stream& stream) {
    RecordedRequest request;
    std::optional<std::string> head = stream.ReadThrough("\r\n\r\n", kMaxHeadBytes);
    if (!head) {
        return std::nullopt;
    }
    request.rawHead = std::move(*head);
    // The views below point into request.rawHead, so that string must not change while they are in
    // use.
    std::string_view rest(request.rawHead);
    // One CRLF remains after each line, the last included, so the searches for "\r\n" below find
    // one as long as `rest` is not empty.
    rest.remove_suffix(2);  // the empty line

    const size_t lineEnd = rest.find("\r\n");
    const std::string_view requestLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 2);
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    // Needs two separate spaces. In "GET / HTTP/1.1" they are at 3 and 5, giving the target "/";
    // the version after the second is not checked.
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        return std::nullopt;
    }
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);

    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return std::nullopt;
        }
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(Trim(line.substr(colon + 1))));
    }

    const std::optional<std::string> encoding = request.Header("Transfer-Encoding");
    const std::optional<std::string> length = request.Header("Content-Length");
    // Chunked framing wins when both headers are present. With neither, the body stays empty and
    // nothing more is read.
    if (encoding && EqualsIgnoringCase(*encoding, "chunked")) {
        std::optional<std::string> body = ReadChunkedBody(stream);
        if (!body) {
            return std::nullopt;
        }
        request.body = std::move(*body);
    } else if (length) {
        const std::optional<size_t> size = ParseSize(*length, 10);
        if (!size || *size > kMaxBodyBytes) {
            return std::nullopt;
        }
        std::optional<std::string> body = stream.ReadExactly(*size);
        if (!body) {
            return std::nullopt;
        }
        request.body = std::move(*body);
    }
    return request;
}

// Without a '?', find returns npos and the whole target is the path.
std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

// The length is a parameter because it must be the size after compression, and the full size even
// when Serve sends just half.
std::string ResponseHead(const CannedResponse& response, size_t contentLength) {
    std::string head = "HTTP/1.1 " + response.status + "\r\n";
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (response.gzip) {
        head += "Content-Encoding: gzip\r\n";
    }
    head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

void IgnoreSigpipeOnce() {
    // OpenSSL writes to the socket with write(); a client that hangs up must not end the process.
    static std::once_flag once;
    // The signal disposition belongs to the whole process, so setting it once serves every server
    // a test program creates.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

// Returns a copy, so the value outlives the request.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        if (EqualsIgnoringCase(headerName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

void PrintTo(const RecordedRequest& request, std::ostream* out) {
    *out << "RecordedRequest{\n"
         << request.rawHead << "body (" << request.body.size() << " bytes): " << request.body
         << "\n}";
}

// The destructor does not run when a constructor throws, so the catch block releases whatever was
// opened before the failure.
TlsTestServer::TlsTestServer(Transport transport, const TestCertificates& certificates)
    : transport_(transport), caBundle_(certificates.caBundlePath()) {
    IgnoreSigpipeOnce();
    try {
        if (transport_ == Transport::Tls) {
            context_ = SSL_CTX_new(TLS_server_method());
            if (context_ == nullptr) {
                throw std::runtime_error("TlsTestServer: SSL_CTX_new failed");
            }
            SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
            certificates.ConfigureServer(context_);
        }
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0) {
            FailSystem("socket");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname below reads back which one, for
        // Url and port().
        address.sin_port = 0;
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            FailSystem("bind");
        }
        if (listen(listenFd_, 64) != 0) {
            FailSystem("listen");
        }
        socklen_t size = sizeof address;
        if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            FailSystem("getsockname");
        }
        port_ = ntohs(address.sin_port);
        if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
            FailSystem("pipe2");
        }
    } catch (...) {
        // Descriptors still at -1 were never opened. SSL_CTX_free accepts null, which covers plain
        // HTTP and a failed SSL_CTX_new.
        for (const int fd : {listenFd_, wakeFds_[0], wakeFds_[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        SSL_CTX_free(context_);
        throw;
    }
    // Started last, because the thread uses the listening socket and the wake pipe at once.
    listener_ = std::thread([this] { Listen(); });
}

TlsTestServer::~TlsTestServer() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so a thread about to wait on stopped_ either sees the flag or gets
        // the notification.
        stopping_ = true;
    }
    stopped_.notify_all();
    // Makes the pipe readable, which ends the listener's unlimited poll. Nobody reads the byte.
    const char wake = 'x';
    while (write(wakeFds_[1], &wake, 1) < 0 && errno == EINTR) {
    }
    listener_.join();
    // No connection starts any more; wake those that block in a read, a handshake or a drain.
    {
        const std::lock_guard lock(mutex_);
        for (const auto& connection : connections_) {
            // Shutdown rather than close: the blocked call returns, but the descriptor number
            // cannot be reused while its thread still runs.
            shutdown(connection->fd, SHUT_RDWR);
        }
    }
    for (const auto& connection : connections_) {
        // Joined without the mutex, since Serve locks it to set `done` and would otherwise never
        // finish.
        connection->thread.join();
        close(connection->fd);
    }
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
    SSL_CTX_free(context_);
}

std::string TlsTestServer::Url(std::string_view path, std::string_view host) const {
    std::string url = transport_ == Transport::Tls ? "https://" : "http://";
    url += host;
    url += ':';
    url += std::to_string(port_);
    if (!path.starts_with('/')) {
        url += '/';
    }
    url += path;
    return url;
}

void TlsTestServer::Respond(std::string path, CannedResponse response) {
    const std::lock_guard lock(mutex_);
    // A second call for the same path replaces the earlier answer.
    routes_[std::move(path)] = std::move(response);
}

void TlsTestServer::SetHandler(std::function<CannedResponse(const RecordedRequest&)> handler) {
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<RecordedRequest> TlsTestServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void TlsTestServer::Listen() {
    for (;;) {
        pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before accepting, so a stop wins over a client that is waiting.
        if (entries[1].revents != 0) {
            return;
        }
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Must come before the lock below, because it takes the same non-recursive mutex.
        ReapFinished();
        const std::lock_guard lock(mutex_);
        // A stop may have begun after poll returned; no thread is started for such a late client.
        if (stopping_) {
            close(fd);
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // The Connection lives on the heap, so this pointer stays valid when the vector grows or
        // is reordered.
        Connection* raw = connection.get();
        connections_.push_back(std::move(connection));
        raw->thread = std::thread([this, raw] { Serve(raw); });
    }
}

// Runs on the listener thread at each new connection, so finished threads and their sockets remain
// until the next client or the destructor.
void TlsTestServer::ReapFinished() {
    std::vector<std::unique_ptr<Connection>> finished;
    {
        const std::lock_guard lock(mutex_);
        // Moves the connections that are done to the back, from where they are taken out in one
        // step.
        const auto split =
            std::stable_partition(connections_.begin(), connections_.end(),
                                  [](const auto& connection) { return !connection->done; });
        std::move(split, connections_.end(), std::back_inserter(finished));
        connections_.erase(split, connections_.end());
    }
    for (const auto& connection : finished) {
        // Outside the lock, so other connections need not wait. `done` is the last thing Serve
        // sets, so the join is short.
        connection->thread.join();
        close(connection->fd);
    }
}

CannedResponse TlsTestServer::Answer(const RecordedRequest& request) {
    std::function<CannedResponse(const RecordedRequest&)> handler;
    {
        const std::lock_guard lock(mutex_);
        // Recorded before the answer is chosen or sent: a client that has its answer can rely on
        // the request being in Requests(), unknown paths included.
        requests_.push_back(request);
        if (!handler_) {
            const auto route = routes_.find(PathOf(request.target));
            if (route != routes_.end()) {
                return route->second;
            }
            CannedResponse notFound;
            notFound.status = "404 Not Found";
            notFound.body = "not found";
            return notFound;
        }
        // Copied so that it runs without the mutex: it may call Requests() or Respond(), and may
        // run on several connection threads at once.
        handler = handler_;
    }
    try {
        return handler(request);
    } catch (const std::exception& error) {
        CannedResponse failure;
        failure.status = "500 Internal Server Error";
        failure.body = std::string("handler threw: ") + error.what();
        return failure;
    }
}

void TlsTestServer::Serve(Connection* connection) {
    SSL* ssl = nullptr;
    if (context_ != nullptr) {
        ssl = SSL_new(context_);
        // SSL_accept blocks until the handshake ends. On failure `ssl` is null while context_ is
        // not, so the block below is skipped and no request is recorded.
        if (ssl != nullptr && (SSL_set_fd(ssl, connection->fd) != 1 || SSL_accept(ssl) != 1)) {
            SSL_free(ssl);
            ssl = nullptr;
        }
    }
    if (context_ == nullptr || ssl != nullptr) {
        Stream stream(connection->fd, ssl);
        if (const std::optional<RecordedRequest> request = ReadRequest(stream)) {
            const CannedResponse response = Answer(*request);
            // The interim answer goes out after the whole request, body included, has been read.
            bool ok = !response.interimContinue || stream.Write("HTTP/1.1 100 Continue\r\n\r\n");
            if (ok && response.neverAnswer) {
                std::unique_lock lock(mutex_);
                // The socket stays open during the wait, so the client sees silence and not an end
                // of stream.
                stopped_.wait(lock, [this] { return stopping_; });
            } else if (ok) {
                const std::string body = response.gzip ? Gzip(response.body) : response.body;
                const bool half = response.truncateBody || response.stallMidBody;
                // Halves the bytes as sent: a body of "0123456789" is announced as 10 bytes but
                // only "01234" follows. With gzip it is half of the compressed data.
                const std::string_view sent =
                    half ? std::string_view(body).substr(0, body.size() / 2) : body;
                if (stream.Write(ResponseHead(response, body.size())) && stream.Write(sent)) {
                    if (response.stallMidBody) {
                        std::unique_lock lock(mutex_);
                        stopped_.wait(lock, [this] { return stopping_; });
                    } else {
                        // Also ends a truncated answer, so the client sees an orderly close with
                        // bytes missing, not a reset.
                        stream.Finish();
                    }
                }
            }
        }
        SSL_free(ssl);
    }
    // After this the listener may join the thread and destroy the Connection, so nothing may use
    // it later.
    const std::lock_guard lock(mutex_);
    connection->done = true;
}

}  // namespace vendlore::test
