/*
 * Keeps a JSON object in memory alongside its file on disk. Getters answer from values_ alone;
 * setters go through Update, which writes a changed copy to the file first and replaces values_
 * only once that has worked. A watcher on the same file calls OnWatchEvent, which takes over edits
 * made elsewhere and emits changed. After construction mutex_ guards values_, and it is also held
 * across the file access, so a reload cannot fall between the write and the assignment in Update.
 */
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>
#include <string>
#include <utility>

#include "core/log/LineLogger.h"
#include "platform/FileWatcher.h"

namespace vendlore {
namespace {

enum class ReadState { Missing, Unreadable, Invalid, Ok };

struct ReadOutcome {
    ReadState state;
    nlohmann::json values;
};

// Parsing runs with exceptions off, so bad text comes back as a discarded value. Valid JSON that
// is not an object, such as [1, 2], counts as Invalid too, as does an empty file.
ReadOutcome ReadObject(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {ReadState::Missing, {}};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {ReadState::Unreadable, {}};
    }
    const QByteArray bytes = file.readAll();
    nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return {ReadState::Invalid, {}};
    }
    return {ReadState::Ok, std::move(parsed)};
}

// QSaveFile writes to a temporary file and renames it on commit, so each error return before that
// leaves the earlier file as it was.
Status WriteObject(const QString& path, const nlohmann::json& values) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return Error{"cannot create folder " + info.absolutePath().toStdString()};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{"cannot write " + path.toStdString() + ": " +
                     file.errorString().toStdString()};
    }
    // Before any byte goes in: the temporary file becomes the real one on commit.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return Error{"cannot restrict " + path.toStdString() + ": " +
                     file.errorString().toStdString()};
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // instead.
    const std::string text =
        values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // A short write or a failed commit both end here; the commit is not tried after a short write.
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return Error{"cannot write " + path.toStdString() + ": " +
                     file.errorString().toStdString()};
    }
    return std::nullopt;
}

}  // namespace

Preferences::Preferences(const QString& appId, QObject* parent)
    : Preferences(PreferencesFile{PathFor(appId)}, parent) {}

Preferences::Preferences(PreferencesFile file, QObject* parent)
    : QObject(parent), path_(std::move(file.path)) {
    // Loading comes before the watcher exists, so no reload can run against it and no lock is
    // taken.
    Load();
    // The result is not checked here: WriteObject makes the folder again before each write and
    // reports a failure there.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    watcher_ = new FileWatcher(path_, this);
    connect(watcher_, &FileWatcher::settled, this, &Preferences::OnWatchEvent);
}

QString Preferences::PathFor(const QString& appId) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vendlore/") + appId + QStringLiteral("/preferences.json");
}

// Only a readable JSON object replaces values_. A missing file is passed over without a log line,
// while an unreadable or invalid one is logged.
void Preferences::Load() {
    ReadOutcome read = ReadObject(path_);
    switch (read.state) {
        case ReadState::Ok: values_ = std::move(read.values); break;
        case ReadState::Missing: break;
        case ReadState::Unreadable:
            LogLine("Preferences: cannot read", path_.toStdString() + ", starting empty");
            break;
        case ReadState::Invalid:
            LogLine("Preferences: not a JSON object in", path_.toStdString() + ", starting empty");
            break;
    }
}

void Preferences::OnWatchEvent() {
    bool differs = false;
    {
        const std::lock_guard lock(mutex_);
        ReadOutcome read = ReadObject(path_);
        if (read.state != ReadState::Ok) {
            return;  // gone, half-written or broken: keep what we have
        }
        // A write by Update also changes the watched file, but by then values_ holds the same
        // content, so the comparison finds no difference and no signal follows.
        differs = read.values != values_;
        if (differs) {
            values_ = std::move(read.values);
        }
    }
    // Emitted after the lock is released, because a directly connected slot may call a getter,
    // which locks mutex_ itself.
    if (differs) {
        emit changed();
    }
}

// A value of another type is not converted: a key that holds 5 or true gives the fallback, just
// like an absent key.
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
    return Update([&](nlohmann::json& values) { values[key.toStdString()] = value.toStdString(); });
}

Status Preferences::SetBool(const QString& key, bool value) {
    return Update([&](nlohmann::json& values) { values[key.toStdString()] = value; });
}

Status Preferences::Remove(const QString& key) {
    return Update([&](nlohmann::json& values) { values.erase(key.toStdString()); });
}

// The change is made on a copy, so a failed write leaves values_ matching what was there before.
// The lock spans copy, write and assignment, so two setters at once cannot lose each other's
// change. No changed signal is emitted from here.
Status Preferences::Update(const std::function<void(nlohmann::json&)>& change) {
    const std::lock_guard lock(mutex_);
    nlohmann::json next = values_;
    change(next);
    if (Status written = WriteObject(path_, next)) {
        return written;
    }
    values_ = std::move(next);
    return std::nullopt;
}

}  // namespace vendlore
