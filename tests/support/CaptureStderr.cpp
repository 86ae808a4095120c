// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CaptureStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace vendlore::test {

namespace {

// Points descriptor 2 at an unlinked temporary file and reads back what lands there. The
// constructor keeps a duplicate of the old stderr, which the destructor puts back. Both flush
// first, so that buffered text goes to the target it was written for. Fail reads errno, so it must
// be called before anything can change it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("CaptureStderr: " + what + ": " + std::strerror(errno));
}

void FlushStderr() {
    std::cerr.flush();
    std::fflush(stderr);
}

}  // namespace

CaptureStderr::CaptureStderr() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (base != nullptr && base[0] != '\0' ? std::string(base) : std::string("/tmp")) +
        "/vendlore-stderr-XXXXXX";
    captureFd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (captureFd_ < 0) {
        Fail("mkostemp");
    }
    unlink(pattern.c_str());  // the open descriptor keeps the file alive
    FlushStderr();
    savedFd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedFd_ < 0 || dup2(captureFd_, STDERR_FILENO) < 0) {
        // close() may overwrite errno, so it is kept for Fail's message. The descriptors are
        // closed here because a constructor that throws gets no destructor call.
        const int error = errno;
        if (savedFd_ >= 0) {
            close(savedFd_);
        }
        close(captureFd_);
        errno = error;
        Fail("redirect");
    }
}

CaptureStderr::~CaptureStderr() {
    FlushStderr();
    dup2(savedFd_, STDERR_FILENO);
    close(savedFd_);
    close(captureFd_);
}

std::string CaptureStderr::Text() const {
    FlushStderr();
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        // Descriptor 2 shares its file offset with captureFd_. pread leaves that offset alone,
        // whereas read would move the place where the next write lands.
        const ssize_t count = pread(captureFd_, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
        offset += count;
    }
    return text;
}

std::vector<std::string> CaptureStderr::Lines() const {
    const std::string text = Text();
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace vendlore::test
