// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "services/upload/UploadBatch.h"
#include "services/upload/UploadTexts.h"

namespace vendlore {

// What automatic upload has to tell at one moment, and the texts made of it for the tray
// icon's tooltip and the upload page's status line.
struct AutoUploadStatus {
    bool enabled = false;
    bool running = false;
    int uploading = 0;  // the place of the file under way among the mail files, from 1
    int mailFiles = 0;
    QString folder;  // the folder watched, or to be watched
    // Why it is not watched, while on; its technical cause, and when it is tried again.
    WatchTrouble watchTrouble = WatchTrouble::None;
    QString watchCause;
    QDateTime watchRetryAt;
    std::optional<UploadBatchOutcome> failure;  // of the last automatic batch, until a success
    NextTry nextTry;                            // after the failure
    QDateTime now;

    // Off / idle / uploading n of m / the status line with its cause below it.
    QString toolTip() const;
    // Why the folder is not watched and what the last automatic batch ran into; empty while
    // all is well.
    QString statusLine() const;
    // The technical causes behind statusLine().
    QString statusDetails() const;
    // What the last automatic batch ran into, what was kept and when it goes; empty without
    // a failure.
    QString failureText() const;
    // Why the folder is not watched, while on; empty while it is.
    QString watchText() const;
};

}  // namespace vendlore
