// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/Error.h"

namespace vendlore {

class FolderWatcher;

// Names the preferences file directly, in place of the one for an application identifier.
struct PreferencesFile {
    QString path;
    // Local time, for the name of a damaged file moved aside; empty: the clock's.
    std::function<QDateTime()> now{};
};

// The per-application preference store: one JSON object in a file of its own. Reads and writes
// may come from any thread; every write reaches the file at once, atomically, readable by the
// owner only. The file is watched: a change made from outside is read back and reported by
// changed() (emitted on the thread that made the object).
//
// Nothing the user stored is ever wiped. A file that cannot be read as a JSON object (nested no
// deeper than kMaxJsonDepth) is moved aside as "<file>.damaged-<local date and time>" and the
// store starts empty; damageNotice() says so for the user. A file that is there but cannot be
// read at all is left as it is: the store starts empty and refuses to write over it until it
// is readable again or gone.
class Preferences : public QObject {
    Q_OBJECT

public:
    // <GenericConfigLocation>/vendlore/<appId>/preferences.json. Both folders are private to
    // the owner (0700): made so when they are created, and closed when they already exist.
    explicit Preferences(const QString& appId, QObject* parent = nullptr);
    explicit Preferences(PreferencesFile file, QObject* parent = nullptr);

    static QString PathFor(const QString& appId);
    const QString& path() const { return path_; }

    // A missing key, or a value of another JSON type, reads as `fallback`.
    QString String(const QString& key, const QString& fallback = {}) const;
    bool Bool(const QString& key, bool fallback = false) const;

    Status SetString(const QString& key, const QString& value);
    Status SetBool(const QString& key, bool value);
    Status Remove(const QString& key);

    // Set when the file was found damaged at start: what happened to it, for a dialog.
    const std::optional<Error>& damageNotice() const { return damage_; }

signals:
    // The file was changed from outside and its new values are in place.
    void changed();
    // This process wrote or removed `key` (emitted on the writing thread; connect with
    // AutoConnection to hear it on your own).
    void valueStored(const QString& key);

private:
    void Load(const QDateTime& now);
    void OnWatchEvent();
    // Applies `change` to a copy, writes the copy and keeps it only once it is on disk.
    Status Update(const QString& key, const std::function<void(nlohmann::json&)>& change);

    QString path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    std::optional<Error> damage_;
    std::optional<Error> keepFile_;  // why the file must not be written over
    FolderWatcher* watcher_ = nullptr;
};

}  // namespace vendlore
