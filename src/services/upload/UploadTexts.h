// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>

#include "services/upload/UploadBatch.h"

namespace vendlore {

// Why the mail folder is not watched.
enum class WatchTrouble { None, NotSet, Missing, Lost, Refused };

// When a failed automatic batch is tried again.
struct NextTry {
    enum class Kind {
        RetryOrNewMail,  // at `at`, or sooner when new mail comes
        ServiceAsked,    // not before `at`, as the service's Retry-After said
        NextUpload,      // automatic upload is off: at the next batch of either kind
    };
    Kind kind = Kind::NextUpload;
    QDateTime at;
};

// What failed, as a player reads it, in one or two sentences: "Could not reach the price
// service." The batch's own messages are such sentences already.
QString PlainFailure(const UploadBatchOutcome& outcome);
// The same in a few words: "could not reach the price service".
QString FailureInBrief(const UploadBatchOutcome& outcome);
// The technical cause as the batch reported it, for a tooltip, a log line or "Details".
QString FailureCause(const UploadBatchOutcome& outcome);
// True when the message is one of the batch's own sentences rather than the file processor's,
// so that a dialog shows it alone and the error as its details.
bool HasPlainMessage(const UploadBatchOutcome& outcome);

// A failed automatic batch: what failed, what was kept and what happens next. "Could not reach
// the price service. Nothing was lost: 30 mails wait and go at 18:05 or at the next new mail."
QString AutoFailureText(const UploadBatchOutcome& outcome, const NextTry& next,
                        const QDateTime& now);
// Why new mail is not seen, and what to do: "The DiscardMail folder /x does not exist. ..."
QString WatchTroubleText(WatchTrouble trouble, const QString& folder, const QDateTime& retryAt,
                         const QDateTime& now);

// "Last upload: 18:05, 3 mails uploaded." for a batch that ended at `when`.
QString LastUploadText(const UploadBatchOutcome& outcome, bool automatic, const QDateTime& when,
                       const QDateTime& now);

// A time as a status line gives it: "18:05" on the day of `now`, else "2026/12/17 18:05".
QString ClockText(const QDateTime& when, const QDateTime& now);

}  // namespace vendlore
