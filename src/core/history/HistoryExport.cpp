#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/history/HistoryConnection.h"
#include "core/receipts/CsvSideFile.h"

namespace vendlore {
namespace {

constexpr size_t kChunk = 1 << 16;

void AppendNumber(std::string& out, int64_t number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

Error SystemError(std::string_view operation, const std::string& path, int code) {
    return Error{std::string(operation) + " " + path + ": " + std::strerror(code)};
}

// A file beside `path` that no one else uses, with the usual mode less the umask.
Result<std::pair<std::string, int>> CreateBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + ".export-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return std::pair{name, fd};
        }
        if (errno != EEXIST) {
            return SystemError("create", name, errno);
        }
    }
    return Error{"create a file beside " + path + ": every name is taken"};
}

Status WriteAll(int fd, const std::string& path, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("write", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return std::nullopt;
}

}  // namespace

Status SalesHistory::ExportCsv(const SalesFilter& filter,
                               const std::function<Status(std::string_view)>& write) {
    Result<std::vector<int64_t>> ids = RowIds(filter, SalesColumn::Time, true);
    if (!ids) {
        return ids.error();
    }
    std::string chunk(CsvHeaderRow());
    chunk.insert(chunk.size() - 1, ",mail_file");
    constexpr size_t kRowsAtOnce = 512;
    for (size_t from = 0; from < ids->size(); from += kRowsAtOnce) {
        const size_t count = std::min(kRowsAtOnce, ids->size() - from);
        Result<std::vector<SalesRow>> rows = RowsById({ids->data() + from, count});
        if (!rows) {
            return rows.error();
        }
        for (const SalesRow& r : *rows) {
            AppendCsvField(chunk, r.item);
            chunk += ',';
            AppendNumber(chunk, r.quantity);
            chunk += ',';
            AppendNumber(chunk, r.price);
            for (const std::string* text :
                 {&r.orderType, &r.buyer, &r.seller, &r.location, &r.date, &r.mailFile}) {
                chunk += ',';
                AppendCsvField(chunk, *text);
            }
            chunk += '\n';
        }
        if (chunk.size() >= kChunk) {
            if (Status failed = write(chunk)) {
                return failed;
            }
            chunk.clear();
        }
    }
    return write(chunk);
}

Status SalesHistory::ExportCsv(const SalesFilter& filter, const std::string& path) {
    Result<std::pair<std::string, int>> created = CreateBeside(path);
    if (!created) {
        return created.error();
    }
    const auto [temporary, fd] = *created;
    Status failed =
        ExportCsv(filter, [&](std::string_view bytes) { return WriteAll(fd, temporary, bytes); });
    // On disk before the name moves, so a crash leaves the old file or the whole new one.
    if (!failed && ::fsync(fd) != 0) {
        failed = SystemError("sync", temporary, errno);
    }
    if (::close(fd) != 0 && !failed) {
        failed = SystemError("close", temporary, errno);
    }
    if (!failed && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failed = SystemError("rename " + temporary + " to", path, errno);
    }
    if (failed) {
        ::unlink(temporary.c_str());
    }
    return failed;
}

}  // namespace vendlore
