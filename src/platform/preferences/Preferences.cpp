// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/preferences/Preferences.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/files/Folders.h"
#include "core/files/LocalFile.h"
#include "core/files/MoveAside.h"
#include "core/files/ReplacementFile.h"
#include "core/json/JsonDepth.h"
#include "core/log/LineLogger.h"
#include "platform/files/FolderWatcher.h"
#include "platform/files/PathText.h"
#include "platform/system/SystemFolders.h"

namespace vendlore {
namespace {

// Keeps the settings as one JSON object in memory, backed by a file. On construction Load sorts
// the file into one of these four states and decides whether it is taken, moved aside or left
// alone; after that the watcher starts. Getters read the copy in memory, setters go through
// Update, which writes the file first and memory second, and OnWatchEvent brings in outside edits.
// They share values_ and keepFile_ under mutex_, and while keepFile_ is set Update refuses to
// write.
enum class ReadState { Missing, Unreadable, Damaged, Ok };

struct ReadOutcome {
    ReadState state;
    nlohmann::json values{};
    std::string reason{};  // why the file was not taken
};

// Absence is checked first, so a read that fails afterwards counts as Unreadable. Valid JSON of
// another type is Damaged: a file holding [1, 2] gives the reason "not a JSON object but array".
ReadOutcome ReadObject(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {ReadState::Missing};
    }
    const Result<FileContent> content = ReadRegularFile(ToCorePath(path));
    if (!content) {
        return {ReadState::Unreadable, {}, content.error().text};
    }
    Result<nlohmann::json> parsed = ParseJson(content->view());
    if (!parsed) {
        return {ReadState::Damaged, {}, parsed.error().text};
    }
    if (!parsed->is_object()) {
        return {
            ReadState::Damaged, {}, std::string("not a JSON object but ") + parsed->type_name()};
    }
    return {ReadState::Ok, std::move(*parsed)};
}

// The reason in an error that begins "<operation> <path>: ".
std::string ReasonOf(const Error& error, const std::string& path) {
    // With path "/a/p.json", "cannot write /a/p.json: disk full" yields "disk full". A text that
    // does not name the path comes back whole.
    const std::string named = path + ": ";
    const size_t at = error.text.find(named);
    return at == std::string::npos ? error.text : error.text.substr(at + named.size());
}

// Readable by the owner only: the file holds the mail path and the ledger.
Status WriteObject(const QString& path, const nlohmann::json& values) {
    const QFileInfo info(path);
    if (Status made = MakeFolders(ToCorePath(info.absolutePath()))) {
        return made;
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8; with the default handler dump()
    // would throw on such a string.
    const std::string text =
        values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // A link the user made to keep the file elsewhere keeps working.
    const std::string local = LinkedFileOf(ToCorePath(path));
    // The error names `path`, which the caller knows, so ReasonOf strips the link's target from
    // the text underneath.
    if (Status written = ReplaceFileContent(local, text, {.exactMode = 0600})) {
        return Error{"cannot write " + path.toStdString() + ": " + ReasonOf(*written, local)};
    }
    return std::nullopt;
}

}  // namespace

Preferences::Preferences(const QString& appId, QObject* parent)
    : Preferences(PreferencesFile{PathFor(appId)}, parent) {
    // The file holds the mail path and the ledger. Folders an older version made open to all
    // are closed as well.
    const QString appFolder = QFileInfo(path_).absolutePath();
    // The delegated constructor has finished by now, so the file is loaded and its folders have
    // been made where that was possible. Only "vendlore" and the application's folder in it are
    // closed, not the configuration folder above, which other programs share.
    for (const QString& folder : {QFileInfo(appFolder).absolutePath(), appFolder}) {
        if (Status error = MakePrivate(ToCorePath(folder))) {
            LogLine("Preferences:", error->text);
        }
    }
}

Preferences::Preferences(PreferencesFile file, QObject* parent)
    : QObject(parent), path_(std::move(file.path)) {
    // Loaded before the watcher is connected, so OnWatchEvent always compares against values that
    // went through Load. No lock is taken in there, as no other thread can have this object yet.
    Load(file.now ? file.now() : QDateTime::currentDateTime());
    if (Status error = MakeFolders(ToCorePath(QFileInfo(path_).absolutePath()))) {
        LogLine("Preferences: the file cannot be watched:", error->text);
    }
    watcher_ = FolderWatcher::ForFile(path_, this);
    connect(watcher_, &FolderWatcher::changed, this, &Preferences::OnWatchEvent);
}

QString Preferences::PathFor(const QString& appId) {
    return PreferencesBaseFolder() + QStringLiteral("/vendlore/") + appId +
           QStringLiteral("/preferences.json");
}

void Preferences::Load(const QDateTime& now) {
    ReadOutcome read = ReadObject(path_);
    const std::string path = path_.toStdString();
    switch (read.state) {
        case ReadState::Ok: values_ = std::move(read.values); return;
        // values_ stays the empty object it was initialised with and keepFile_ stays unset, so the
        // first setter creates the file.
        case ReadState::Missing: return;
        case ReadState::Unreadable:
            // Not damaged JSON, and perhaps not ours to move (a FIFO, a device, a file we
            // may not read): left where it is, and never written over.
            LogLine("Preferences: cannot read",
                    read.reason + "; starting empty, the file is left as it is");
            keepFile_ =
                Error{"preferences not saved: " + read.reason + "; the file is left as it is"};
            return;
        case ReadState::Damaged: break;
    }
    const Result<std::string> moved =
        MoveAside(ToCorePath(path_), static_cast<std::time_t>(now.toSecsSinceEpoch()));
    if (moved) {
        const std::string& target = *moved;
        LogLine("Preferences: cannot read", path + ":", read.reason + "; moved aside to", target,
                "and starting empty");
        // keepFile_ is left unset here: the damaged content is kept under its new name, so the
        // next Update may write a fresh file at path_.
        damage_ =
            Error{"the preferences file " + path + " could not be read and was moved aside to " +
                  target + ". The client starts with empty preferences."};
        return;
    }
    LogLine("Preferences: cannot read", path + ":", read.reason + ";",
            moved.error().text + "; starting empty, the file is left as it is");
    damage_ = Error{"the preferences file " + path + " could not be read, nor moved aside (" +
                    moved.error().text +
                    "). It is left as it is, and changes to the preferences are not saved."};
    // The damaged content is still at path_, so a write would destroy it; this error is what each
    // setter returns until OnWatchEvent clears it.
    keepFile_ = Error{"preferences not saved: " + path + " could not be read and is left as it is"};
}

// Runs after this object's own writes too. Update holds the mutex from writing the file until
// values_ is replaced, so the read here waits for both, finds equal values and emits nothing.
void Preferences::OnWatchEvent() {
    bool differs = false;
    {
        const std::lock_guard lock(mutex_);
        ReadOutcome read = ReadObject(path_);
        if (read.state == ReadState::Missing) {
            keepFile_.reset();  // nothing left to protect
        }
        // A file removed from outside does not clear the settings: values_ stays, and the next
        // Update writes all of it back. A damaged file is not moved aside here as it is in Load,
        // since a later event may bring the complete content.
        if (read.state != ReadState::Ok) {
            return;  // gone, half-written or broken: keep what we have
        }
        keepFile_.reset();
        differs = read.values != values_;
        if (differs) {
            values_ = std::move(read.values);
        }
    }
    // Emitted after the lock is released: std::mutex is not recursive, so a directly connected
    // listener calling String() would otherwise deadlock.
    if (differs) {
        emit changed();
    }
}

QString Preferences::String(const QString& key, const QString& fallback) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key.toStdString());
    if (found == values_.end() || !found->is_string()) {
        return fallback;
    }
    return QString::fromStdString(found->get_ref<const std::string&>());
}

bool Preferences::Bool(const QString& key, bool fallback) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key.toStdString());
    if (found == values_.end() || !found->is_boolean()) {
        return fallback;
    }
    return found->get<bool>();
}

Status Preferences::SetString(const QString& key, const QString& value) {
    return Update(key,
                  [&](nlohmann::json& values) { values[key.toStdString()] = value.toStdString(); });
}

Status Preferences::SetBool(const QString& key, bool value) {
    return Update(key, [&](nlohmann::json& values) { values[key.toStdString()] = value; });
}

// Removing a key that is not there changes nothing in the object, yet the file is still written
// and valueStored() still emitted.
Status Preferences::Remove(const QString& key) {
    return Update(key, [&](nlohmann::json& values) { values.erase(key.toStdString()); });
}

Status Preferences::Update(const QString& key, const std::function<void(nlohmann::json&)>& change) {
    {
        // Held across copy, write and store. Were it released in between, two threads setting
        // different keys could both start from the same values_, and the later write would drop
        // the earlier key.
        const std::lock_guard lock(mutex_);
        if (keepFile_) {
            return keepFile_;
        }
        nlohmann::json next = values_;
        change(next);
        // On failure `next` is discarded, so the getters go on returning the old values and no
        // signal is sent.
        if (Status written = WriteObject(path_, next)) {
            return written;
        }
        values_ = std::move(next);
    }
    emit valueStored(key);  // outside the lock: a listener may read the store
    return std::nullopt;
}

}  // namespace vendlore
