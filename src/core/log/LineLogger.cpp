#include "core/log/LineLogger.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace vendlore {
namespace {

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
    return std::string(buffer, length);
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nowhere left to report a failing log
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void WriteLogLine(std::string_view line) {
    std::string whole = LocalTimestamp();
    whole.append(line);
    whole.push_back('\n');
    // The lock keeps lines whole even when a write to a pipe is split.
    static std::mutex writeMutex;
    const std::lock_guard lock(writeMutex);
    WriteAll(STDERR_FILENO, whole);
}

}  // namespace vendlore
