// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/LineLogger.h"

#include "core/files/LocalFile.h"
#include "core/log/LogFile.h"
#include "core/system/LocalTime.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace vendlore {
namespace {

std::string LocalTimestamp() {
    const std::tm local = LocalTime(std::time(nullptr));
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
    return std::string(buffer, length);
}

// Nowhere is left to report a failing log.
void WriteAll(int fd, std::string_view bytes) {
    (void)WriteAllTo(fd, bytes, "the log");
}

// The lock keeps lines whole even when a write to a pipe is split, and guards the file. Never
// destroyed: a thread may still log while the process exits.
struct Sink {
    std::mutex mutex;
    std::unique_ptr<LogFile> file;
};

Sink& TheSink() {
    static Sink* const sink = new Sink;
    return *sink;
}

}  // namespace

void WriteLogLine(std::string_view line) {
    std::string whole = LocalTimestamp();
    whole.append(line);
    whole.push_back('\n');
    Sink& sink = TheSink();
    const std::lock_guard lock(sink.mutex);
    WriteAll(STDERR_FILENO, whole);
    if (sink.file) {
        if (Status failed = sink.file->Append(whole)) {
            sink.file.reset();
            WriteAll(STDERR_FILENO,
                     LocalTimestamp() + "Log file no longer written: " + failed->text + "\n");
        }
    }
}

void SetLogFile(std::unique_ptr<LogFile> file) {
    Sink& sink = TheSink();
    const std::lock_guard lock(sink.mutex);
    sink.file = std::move(file);
}

}  // namespace vendlore
