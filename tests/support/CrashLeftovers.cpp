// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CrashLeftovers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace vendlore::test {
namespace {

// Recreates the lock file and socket of a killed client. The process id comes from a child that
// exits at once and is reaped, so it was real but has ended.
pid_t EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

void LeaveCrashedClientFiles(const std::string& lockPath, const std::string& socketPath) {
    char host[256] = {};
    // The last byte stays zero, so even a truncated name is terminated.
    gethostname(host, sizeof host - 1);
    std::ofstream(lockPath) << EndedProcessId() << "\nvendlore\n" << host << "\n";

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Closed without unlinking, as when the process is killed.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

}  // namespace vendlore::test
