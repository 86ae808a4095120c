// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "services/upload/UploadBatch.h"

namespace vendlore {

class UploadQueue;

// How the last batch of either kind went, pressed or automatic, for the upload page: it outlives
// the pages, which are built anew on every selection, so the outcome stays in view after its
// dialog is closed. Kept for the run of the client only; the log keeps every batch's line.
class LastUpload : public QObject {
    Q_OBJECT

public:
    // `automatic`: the owner of the automatic batches (may be null).
    LastUpload(
        UploadQueue& queue, const QObject* automatic,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); },
        QObject* parent = nullptr);

    // "Last upload: 18:05, 3 mails uploaded."; empty before the first batch ended.
    QString line() const;
    // The technical cause of a failed batch, empty otherwise.
    QString details() const;

signals:
    void changed();

private:
    void onStarted();
    void onFinished(const UploadBatchOutcome& outcome);

    UploadQueue& queue_;
    QPointer<const QObject> automatic_;
    std::function<QDateTime()> now_;
    bool runningAutomatic_ = false;
    struct Ended {
        UploadBatchOutcome outcome;
        bool automatic;
        QDateTime when;
    };
    std::optional<Ended> last_;
};

}  // namespace vendlore
