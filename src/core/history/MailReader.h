#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/files/LocalFile.h"
#include "core/history/HistoryTypes.h"
#include "core/history/MailDate.h"
#include "core/history/MailStore.h"

namespace vendlore {

struct KnownFile {
    int64_t id = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// A folder entry as it was found: what the writes need, owning the bytes its receipts are
// views into.
struct MailEntry {
    enum class Found { Failed, Unchanged, Changed };
    Found found = Found::Failed;
    FileFailure file;   // for a failure its reason; the entry's path, size and time always
    bool read = false;  // whether its bytes were read (or failed to be)
    int64_t mtimeSeconds = 0;
    FileContent bytes;
    std::vector<PreparedReceipt> receipts;
};

// Stats the entry at `path`: a failure, unchanged, or changed and still to be read.
MailEntry StatEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known);

// Reads a changed entry's bytes and prepares its receipts, their texts numbered by `numbers`
// unless it is null.
void ReadContent(MailEntry& mail, LocalDays& days, TextNumbers* numbers);

MailEntry ReadEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known, LocalDays& days,
                    TextNumbers* numbers);

// Reads the entries on a thread of its own, in order, a few ahead of the writes, so that
// reading and parsing overlap with SQLite. The thread shares nothing with the writer but the
// queue (behind its mutex) and what neither changes while it runs: the paths and the known
// files. When no thread can be started, the entries are read when asked for.
class MailReader {
public:
    MailReader(const std::vector<std::string>& paths,
               const std::unordered_map<std::string, KnownFile>& known)
        : paths_(paths), known_(known) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // read in Next() instead
        }
    }
    ~MailReader() {
        Stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    MailReader(const MailReader&) = delete;
    MailReader& operator=(const MailReader&) = delete;

    // The next entry in order; call at most once per path.
    MailEntry Next() {
        if (!thread_.joinable()) {
            return ReadEntry(paths_[taken_++], known_, days_, &numbers_);
        }
        if (taken_ == mine_.size()) {
            TakeReady();
        }
        MailEntry mail = std::move(mine_[taken_]);
        ++taken_;
        return mail;
    }

    // Reads no further: the entries not taken yet are not wanted.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        readerWakes_.notify_one();
    }

private:
    // Enough to keep the reader busy while a commit runs (tens of milliseconds, at tens of
    // microseconds a mail), and a bound on the memory held.
    static constexpr size_t kMaxReady = 1024;
    static constexpr size_t kMaxReadyBytes = size_t{64} << 20;

    // Takes every entry read so far in one go: a hand-over per entry would cost a wake-up of
    // a thread per file, as much as reading an unchanged one.
    void TakeReady() {
        mine_.clear();
        taken_ = 0;
        std::unique_lock lock(mutex_);
        writerWakes_.wait(lock, [&] { return !ready_.empty(); });
        mine_.swap(ready_);
        readyBytes_ = 0;
        readerWakes_.notify_one();
    }

    void Run() {
        LocalDays days;  // the writer's are its own: none is shared
        for (const std::string& path : paths_) {
            MailEntry mail = ReadEntry(path, known_, days, &numbers_);
            std::unique_lock lock(mutex_);
            readerWakes_.wait(lock, [&] {
                return stopped_ || ready_.empty() ||
                       (ready_.size() < kMaxReady && readyBytes_ < kMaxReadyBytes);
            });
            if (stopped_) {
                return;
            }
            readyBytes_ += mail.bytes.view().size();
            ready_.push_back(std::move(mail));
            if (ready_.size() == 1) {
                writerWakes_.notify_one();  // it may wait for this one
            }
        }
    }

    const std::vector<std::string>& paths_;
    const std::unordered_map<std::string, KnownFile>& known_;
    std::mutex mutex_;
    std::condition_variable readerWakes_;
    std::condition_variable writerWakes_;
    std::vector<MailEntry> ready_;  // guarded by mutex_, as are the next two
    size_t readyBytes_ = 0;
    bool stopped_ = false;
    std::vector<MailEntry> mine_;  // the writer's: taken from ready_, not yet visited
    size_t taken_ = 0;             // of mine_, or of paths_ without a thread
    LocalDays days_;               // without a thread only
    TextNumbers numbers_;          // the thread's, or the writer's without one
    std::thread thread_;           // last: started once all the rest is made
};

}  // namespace vendlore
