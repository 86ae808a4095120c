// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-process-mail [--csv] MAILFILE: runs ProcessFile once on MAILFILE (with --csv, writing
// its CSV side file beside it) against a loopback HTTPS endpoint and prints the outcome and this
// process's peak resident memory. The server runs in a child process and throws the document away
// as it reads it, so only ProcessFile's own memory counts here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/receipts/ProcessFile.h"
#include "support/TestCertificates.h"

namespace {

// Reads one request on `ssl`, throws its body away and answers 200.
void AnswerOne(SSL* ssl) {
    std::string head;
    char chunk[1 << 16];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const int count = SSL_read(ssl, chunk, sizeof chunk);
        if (count <= 0) {
            return;
        }
        head.append(chunk, static_cast<size_t>(count));
        headEnd = head.find("\r\n\r\n");
    }
    size_t length = 0;
    const size_t field = head.find("Content-Length: ");
    if (field != std::string::npos && field < headEnd) {
        length = std::stoull(head.substr(field + 16));
    }
    size_t received = head.size() - headEnd - 4;
    while (received < length) {
        const int count = SSL_read(ssl, chunk, sizeof chunk);
        if (count <= 0) {
            return;
        }
        received += static_cast<size_t>(count);
    }
    const std::string_view answer =
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
    SSL_shutdown(ssl);
}

// Serves one connection on 127.0.0.1, then ends the process; reports the port through `ready`.
[[noreturn]] void ServeOne(int ready) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    vendlore::test::TestCertificates::Shared().ConfigureServer(context);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        _exit(1);
    }
    const int port = ntohs(address.sin_port);
    if (write(ready, &port, sizeof port) != sizeof port) {
        _exit(1);
    }
    close(ready);
    const int connection = accept(listener, nullptr, nullptr);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) {
        AnswerOne(ssl);
    }
    _exit(0);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool csv = argc == 3 && std::string_view(argv[1]) == "--csv";
    if (argc != (csv ? 3 : 2)) {
        std::fprintf(stderr, "Usage: vendlore-process-mail [--csv] MAILFILE\n");
        return 2;
    }
    const std::string mail = argv[argc - 1];
    // Made before the fork, so the child writes the certificates and the parent knows the CA.
    const std::string caBundle = vendlore::test::TestCertificates::Shared().caBundlePath();
    int ready[2];
    if (pipe(ready) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t server = fork();
    if (server == 0) {
        close(ready[0]);
        ServeOne(ready[1]);
    }
    close(ready[1]);
    int port = 0;
    if (server < 0 || read(ready[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "vendlore-process-mail: the server did not start\n");
        return 1;
    }
    const long before = PeakKiB();
    vendlore::UploadOptions options = vendlore::UploadOptions::FromBuild();
    options.endpoint = "https://127.0.0.1:" + std::to_string(port) + "/receipts";
    options.http.caBundle = caBundle;
    const vendlore::ProcessOutcome outcome =
        vendlore::ProcessFile(vendlore::FileUri{mail}, "bench", "v0.6.2", csv, options);
    const long peak = PeakKiB();
    waitpid(server, nullptr, 0);
    if (!outcome.ok()) {
        std::fprintf(stderr, "vendlore-process-mail: %s: %s\n", outcome.msg.c_str(),
                     outcome.err->text.c_str());
        return 1;
    }
    std::printf("peak resident memory: %ld KiB (%ld KiB before ProcessFile)\n", peak, before);
    return 0;
}
