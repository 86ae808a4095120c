#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace vendlore::test {

// While it lives, this process cannot open one more file, as when the system's limits are
// reached: the kernel then refuses, for one, a new inotify instance ("Too many open files").
// Keep it short: every thread of the process is bound by it.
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

}  // namespace vendlore::test
