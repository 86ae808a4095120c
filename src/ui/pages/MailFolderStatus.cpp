// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/MailFolderStatus.h"

#include <sys/stat.h>

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/upload/BatchPlan.h"
#include "core/upload/MailFolder.h"
#include "platform/desktop/BackgroundCall.h"
#include "platform/files/FileUris.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"
#include "ui/widgets/PathLabel.h"

namespace vendlore {
namespace {

// Long enough to let a typed word end, short enough to feel like an answer to it.
constexpr std::chrono::milliseconds kTypingPause{300};

// Counts the entries the upload batch takes for mail files. Listing a folder can take long (a
// network drive), so this runs on a worker.
FolderState DescribeMailFolder(const std::string& folderUri) {
    // A text that does not parse as a URI counts as Missing, the default kind, and no folder is
    // read.
    const Result<ParsedUri> folder = ParseUri(folderUri);
    if (!folder) {
        return {};
    }
    const Result<std::vector<FileUri>> listing = ListFolder(*folder);
    if (listing) {
        return {FolderState::Kind::Mails,
                std::count_if(listing->begin(), listing->end(), IsMailFile),
                {}};
    }
    struct stat info {};
    // Asked only after the listing failed, to tell an absent folder from an unreadable one. ENOENT
    // and ENOTDIR mean that nothing is there; any other outcome, even a stat that succeeds, as for
    // a folder without read permission, falls through to Unreadable with the listing's error as
    // detail.
    if (::stat(folder->path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return {};
    }
    return {FolderState::Kind::Unreadable, 0, QString::fromStdString(listing.error().text)};
}

QString StateText(const FolderState& state) {
    switch (state.kind) {
        case FolderState::Kind::Mails:
            return QStringLiteral("%1 mail files found").arg(state.mails);
        case FolderState::Kind::Missing:
            return QStringLiteral("This folder does not exist yet \u2014 check the data path");
        case FolderState::Kind::Unreadable: return QStringLiteral("This folder cannot be read");
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return {};
}

QString StoredStateText(const FolderState& state) {
    switch (state.kind) {
        case FolderState::Kind::Mails:
            return QStringLiteral("Stored folder: %1 mail files found").arg(state.mails);
        case FolderState::Kind::Missing: return QStringLiteral("Stored folder: does not exist yet");
        case FolderState::Kind::Unreadable: return QStringLiteral("Stored folder: cannot be read");
    }
    return {};
}

// Turns a folder URI into the plain path to show. A value that does not parse comes back as it is,
// so the user still sees what it holds.
QString MailFolderPath(const QString& value) {
    const Result<ParsedUri> folder = ParseUri(value.toStdString());
    return folder ? QString::fromStdString(folder->path) : value;
}

void ShowLine(QLabel* line, const QString& text, const QString& detail = {}) {
    line->setText(text);
    line->setToolTip(detail);
    // The tooltip's detail is joined to the text here, so that it can be reached without a mouse.
    line->setAccessibleDescription(detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
}

QLabel* MakeLine(const QString& name, const QString& accessibleName) {
    auto* line = new QLabel;
    line->setObjectName(name);
    line->setTextFormat(Qt::PlainText);  // details name paths
    line->setWordWrap(true);
    line->setAccessibleName(accessibleName);
    return line;
}

}  // namespace

// Builds the four lines, then lets recheckStored start the first read. typed_ is still empty at
// that point, so with a folder stored the widget takes the entry for changed until follow brings
// its real text.
MailFolderStatus::MailFolderStatus(Preferences* preferences, QWidget* parent)
    : QWidget(parent),
      preferences_(preferences),
      mailFolder_(new PathLabel),
      state_(MakeLine(QStringLiteral("folderStatus"), QStringLiteral("DiscardMail folder status"))),
      storedState_(MakeLine(QStringLiteral("storedFolderStatus"),
                            QStringLiteral("Stored DiscardMail folder status"))),
      unsaved_(MakeLine(QStringLiteral("unsavedNote"), QStringLiteral("Not saved yet"))) {
    mailFolder_->setObjectName(QStringLiteral("typedMailFolder"));
    // One line whether or not there is a status yet, so the rows below never move.
    state_->setMinimumHeight(state_->fontMetrics().lineSpacing());
    ShowLine(unsaved_, QStringLiteral("Not saved yet: press Save"));

    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(mailFolder_);
    lines->addWidget(state_);
    lines->addWidget(storedState_);
    lines->addWidget(unsaved_);

    // Single shot, and started again by each edit, so checkTyped runs once, 300 ms after the last
    // change, and not for every letter.
    pause_.setSingleShot(true);
    pause_.setInterval(kTypingPause);
    connect(&pause_, &QTimer::timeout, this, &MailFolderStatus::checkTyped);
    // The folder may also be stored from outside (another client's page, an edited file).
    connect(preferences_, &Preferences::changed, this, [this] {
        // The signal is handled without asking which preference changed, so comparing with the
        // value last read keeps unrelated changes from listing the folder again.
        if (preferences_->String(kMailDirKey) != storedFor_) {
            recheckStored();
        }
    });
    recheckStored();
}

void MailFolderStatus::follow(const QString& typed) {
    typed_ = typed;
    typedState_.reset();  // what was found for the older text no longer holds
    // A check under way was for the older text, so it is dropped before the pause for the new one
    // begins.
    DropBackgroundCall(typedCheck_);
    pause_.start();
    // Refreshing at once blanks the old status instead of leaving it beside the new text until the
    // check ends.
    refresh();
}

void MailFolderStatus::recheckStored() {
    // The callback below stores its result without comparing values, as checkTyped's does, so it
    // relies on the earlier check being dropped first.
    DropBackgroundCall(storedCheck_);
    stored_.reset();
    storedFor_ = preferences_->String(kMailDirKey);
    // With no folder stored there is nothing to read, and stored_ stays empty.
    if (!storedFor_.isEmpty()) {
        storedCheck_ = RunInBackground(
            this, [uri = storedFor_.toStdString()] { return DescribeMailFolder(uri); },
            [this](FolderState state) {
                stored_ = std::move(state);
                refresh();
            });
    }
    // Runs before the worker has answered, so the lines already fit the new stored value while its
    // state is pending.
    refresh();
}

void MailFolderStatus::checkTyped() {
    if (typed_ == storedFor_ || SaveRefuses(typed_.toStdString())) {
        return;  // the stored folder's check answers for it, or Save would store nothing
    }
    // The URI is worked out here and moved into the closure, so the worker reads no member of the
    // widget.
    typedCheck_ = RunInBackground(
        this, [uri = MailDirFor(typed_.toStdString())] { return DescribeMailFolder(uri); },
        [this, typed = typed_](FolderState state) {
            // Taken only if the entry still holds the text the check was started for; otherwise
            // the result would describe another folder.
            if (typed == typed_) {
                typedState_ = std::move(state);
                refresh();
            }
        });
}

// Chooses the view by whether the entry equals the stored value. It reads only what the members
// hold and starts no check, so it can be called after any change to them.
void MailFolderStatus::refresh() {
    if (typed_ == storedFor_) {
        showStored();
    } else {
        showTyped();
    }
}

// The entry holds the stored value: one line for the stored folder, none when there is none.
void MailFolderStatus::showStored() {
    mailFolder_->hide();
    storedState_->hide();
    unsaved_->hide();
    // Until the check has answered, the line is blank but keeps its minimum height.
    ShowLine(state_, stored_ ? StateText(*stored_) : QString(),
             stored_ ? stored_->detail : QString());
}

// The stored folder's line comes first because it applies whether or not Save would take the text;
// the rest depends on SaveRefuses.
void MailFolderStatus::showTyped() {
    if (storedFor_.isEmpty()) {
        ShowLine(storedState_, QStringLiteral("No folder is stored yet"));
    } else {
        ShowLine(storedState_,
                 stored_ ? StoredStateText(*stored_) : QStringLiteral("Stored folder: \u2026"),
                 MailFolderPath(storedFor_));
    }
    storedState_->show();
    // Save would store nothing for this text, so the folder preview and the reminder to save are
    // hidden and the status line gives the reason instead.
    if (SaveRefuses(typed_.toStdString())) {
        mailFolder_->hide();
        unsaved_->hide();
        ShowLine(state_, QStringLiteral("Save takes the game's data path, not a text that begins "
                                        "with \"file\""));
        return;
    }
    // Shows the result of MailDirFor, the same value checkTyped reads, so the path and the count
    // below it concern one folder.
    mailFolder_->setPath(QStringLiteral("Mail folder: "),
                         MailFolderPath(QString::fromStdString(MailDirFor(typed_.toStdString()))));
    mailFolder_->show();
    ShowLine(state_, typedState_ ? StateText(*typedState_) : QString(),
             typedState_ ? typedState_->detail : QString());
    unsaved_->show();
}

}  // namespace vendlore
