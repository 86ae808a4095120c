// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace vendlore::test {

// While it lives, this process cannot open one more file, as when the system's limits are
// reached. Keep it around one call: every thread is bound by it, and so are the sanitizers.
class FileLimitReached {
public:
    FileLimitReached() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);  // every lower one is taken
        ::close(lowestFree);
        rlimit reached = saved_;
        reached.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &reached);
    }
    ~FileLimitReached() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FileLimitReached(const FileLimitReached&) = delete;
    FileLimitReached& operator=(const FileLimitReached&) = delete;

private:
    rlimit saved_{};
};

// The kernel's own inotify_init1, called with no file left to open: it fails with EMFILE.
inline int InotifyAtTheFileLimit(int flags) {
    int fd = -1;
    int error = 0;
    {
        const FileLimitReached limit;
        fd = ::inotify_init1(flags);
        error = errno;
    }
    errno = error;
    return fd;
}

}  // namespace vendlore::test
