// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// Reads the entries on threads of their own, in order, a little ahead of the writes, so that
// reading and parsing overlap with SQLite: one thread falls behind a writer that stores a
// mail's receipts in one statement. Thread k of n reads the entries k, k + n, ... into a queue
// of its own, and the writer takes them from the queues in turn. A thread shares nothing with
// the writer but its queue (behind its mutex) and what neither changes while it runs: the paths
// and the known files; with the other threads, the days worked out (behind their mutex). When
// no thread can be started, the entries are read when asked for.
class MailReader {
public:
    MailReader(const std::vector<std::string>& paths,
               const std::unordered_map<std::string, KnownFile>& known);
    ~MailReader();
    MailReader(const MailReader&) = delete;
    MailReader& operator=(const MailReader&) = delete;

    // The next entry in order; call at most once per path.
    MailEntry Next();
    // The entry Next() gave last, once the writer has done with it, to be freed by the thread
    // that read it: memory freed on another thread than the one that took it costs a lock that
    // thread is using (the C library's), and a wait on it now and then.
    void GiveBack(MailEntry&& mail);

    // Reads no further: the entries not taken yet are not wanted.
    void Stop();

private:
    class Lane;

    const std::vector<std::string>& paths_;
    const std::unordered_map<std::string, KnownFile>& known_;
    SharedDays days_;                           // the threads', before them: they use it
    std::vector<std::unique_ptr<Lane>> lanes_;  // empty: no thread could be started
    size_t taken_ = 0;                          // entries handed out so far
    LocalDays ownDays_;                         // without threads only
    TextNumbers numbers_;                       // without threads only
};

}  // namespace vendlore
