// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/MailReader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/files/FileSystem.h"

namespace vendlore {
namespace {

FileFailure Failure(const std::string& path, std::string reason, const FileFacts& facts) {
    return {path, std::move(reason), facts.size, facts.modifiedNs};
}

}  // namespace

MailEntry StatEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known) {
    MailEntry mail;
    FileFacts info;
    if (const int error = FactsOf(path, info)) {
        FileFacts link;
        mail.file = LinkFactsOf(path, link) == 0 ? Failure(path, std::strerror(error), link)
                                                 : FileFailure{path, std::strerror(error)};
        return mail;
    }
    mail.file = Failure(path, "", info);
    if (info.kind != FileKind::Regular) {
        mail.file.reason = "not a regular file";
        return mail;
    }
    const auto found = known.find(path);
    mail.found = found != known.end() && found->second.size == mail.file.size &&
                         found->second.mtimeNs == mail.file.mtimeNs
                     ? MailEntry::Found::Unchanged
                     : MailEntry::Found::Changed;
    mail.mtimeSeconds = info.modifiedSeconds;
    return mail;
}

// Reads a changed entry's bytes and prepares its receipts.
void ReadContent(MailEntry& mail, LocalDays& days, TextNumbers* numbers) {
    mail.read = true;
    Result<FileContent> bytes = ReadRegularFile(mail.file.path);
    if (!bytes) {
        mail.found = MailEntry::Found::Failed;
        mail.file.reason = bytes.error().text;
        return;
    }
    mail.bytes = std::move(*bytes);
    mail.receipts =
        PrepareReceipts(mail.bytes.view(), days, numbers);  // the buffer stays put when moved
}

MailEntry ReadEntry(const std::string& path,
                    const std::unordered_map<std::string, KnownFile>& known, LocalDays& days,
                    TextNumbers* numbers) {
    MailEntry mail = StatEntry(path, known);
    if (mail.found == MailEntry::Found::Changed) {
        ReadContent(mail, days, numbers);
    }
    return mail;
}

// One reading thread and its queue: the entries first, first + step, ... of the paths.
class MailReader::Lane {
public:
    Lane(const std::vector<std::string>& paths,
         const std::unordered_map<std::string, KnownFile>& known, SharedDays& days, size_t first,
         size_t step)
        : paths_(paths),
          known_(known),
          sharedDays_(days),
          first_(first),
          step_(step),
          maxReady_(std::max<size_t>(kMaxReady / step, 1)),
          maxReadyBytes_(kMaxReadyBytes / step),
          numbers_(static_cast<uint32_t>(first + 1), static_cast<uint32_t>(step)) {}
    ~Lane() {
        Stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Whether the thread could be started.
    bool Start() {
        try {
            thread_ = std::thread([this] { Run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    MailEntry Next() {
        if (taken_ == mine_.size()) {
            TakeReady();
        }
        return std::move(mine_[taken_++]);
    }

    void GiveBack(MailEntry&& mail) { spent_.push_back(std::move(mail)); }

    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        readerWakes_.notify_one();
    }

private:
    // Enough to keep the readers busy while a commit runs (tens of milliseconds, at tens of
    // microseconds a mail), and a bound on the memory held; shared among the lanes.
    static constexpr size_t kMaxReady = 1024;
    static constexpr size_t kMaxReadyBytes = size_t{64} << 20;

    // Takes every entry read so far in one go, and hands back those done with: a hand-over per
    // entry would cost a wake-up of a thread per file, as much as reading an unchanged one.
    void TakeReady() {
        mine_.clear();
        taken_ = 0;
        std::unique_lock lock(mutex_);
        writerWakes_.wait(lock, [&] { return !ready_.empty(); });
        mine_.swap(ready_);
        readyBytes_ = 0;
        returned_.insert(returned_.end(), std::make_move_iterator(spent_.begin()),
                         std::make_move_iterator(spent_.end()));
        spent_.clear();
        readerWakes_.notify_one();
    }

    void Run() {
        LocalDays days(&sharedDays_);
        std::vector<MailEntry> spent;
        for (size_t k = first_; k < paths_.size(); k += step_) {
            spent.clear();  // freed here, where they were made
            MailEntry mail = ReadEntry(paths_[k], known_, days, &numbers_);
            std::unique_lock lock(mutex_);
            readerWakes_.wait(lock, [&] {
                return stopped_ || ready_.empty() ||
                       (ready_.size() < maxReady_ && readyBytes_ < maxReadyBytes_);
            });
            if (stopped_) {
                return;
            }
            readyBytes_ += mail.bytes.view().size();
            ready_.push_back(std::move(mail));
            if (ready_.size() == 1) {
                writerWakes_.notify_one();  // it may wait for this one
            }
            spent.swap(returned_);
        }
    }

    const std::vector<std::string>& paths_;
    const std::unordered_map<std::string, KnownFile>& known_;
    SharedDays& sharedDays_;
    const size_t first_;
    const size_t step_;
    const size_t maxReady_;
    const size_t maxReadyBytes_;
    std::mutex mutex_;
    std::condition_variable readerWakes_;
    std::condition_variable writerWakes_;
    std::vector<MailEntry> ready_;  // guarded by mutex_, as are the next three
    size_t readyBytes_ = 0;
    bool stopped_ = false;
    std::vector<MailEntry> returned_;  // done with, for the thread to free
    std::vector<MailEntry> mine_;      // the writer's: taken from ready_, not yet visited
    size_t taken_ = 0;                 // of mine_
    std::vector<MailEntry> spent_;     // the writer's: visited, to hand back
    TextNumbers numbers_;              // the thread's
    std::thread thread_;               // last: started once all the rest is made
};

namespace {

// Threads enough to stay ahead of the writer, leaving a processor for it and one for the rest.
size_t ReadingThreads() {
    const size_t processors = std::thread::hardware_concurrency();
    return std::clamp<size_t>(processors > 2 ? processors - 2 : 1, 1, 2);
}

}  // namespace

MailReader::MailReader(const std::vector<std::string>& paths,
                       const std::unordered_map<std::string, KnownFile>& known)
    : paths_(paths), known_(known) {
    const size_t threads = std::min(ReadingThreads(), std::max<size_t>(paths.size(), 1));
    for (size_t k = 0; k < threads; ++k) {
        lanes_.push_back(std::make_unique<Lane>(paths, known, days_, k, threads));
    }
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        if (!lane->Start()) {
            lanes_.clear();  // the started ones stop: their entries are read when asked for
            break;
        }
    }
}

MailReader::~MailReader() = default;

MailEntry MailReader::Next() {
    const size_t k = taken_++;
    if (lanes_.empty()) {
        return ReadEntry(paths_[k], known_, ownDays_, &numbers_);
    }
    return lanes_[k % lanes_.size()]->Next();
}

void MailReader::GiveBack(MailEntry&& mail) {
    if (!lanes_.empty()) {
        lanes_[(taken_ - 1) % lanes_.size()]->GiveBack(std::move(mail));
    }
}

void MailReader::Stop() {
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        lane->Stop();
    }
}

}  // namespace vendlore
