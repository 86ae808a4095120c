// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/UploadTexts.h"

namespace vendlore {
namespace {

// Turns upload outcomes, retry times and folder-watch troubles into English sentences. WordsFor is
// the table behind the failure texts: it gives each trouble a full sentence and a brief phrase,
// and an empty sentence means that the outcome's own message is shown. AutoFailureText adds to the
// failure what is waiting and when the next try comes, while LastUploadText sums up one batch in a
// line. No state is kept; the current time comes in as `now`, which ClockText needs to choose
// between the short and the long form.
QString Mails(int count) {
    return count == 1 ? QStringLiteral("1 mail") : QStringLiteral("%1 mails").arg(count);
}

struct TroubleWords {
    const char* plain;  // empty: the batch's message says it
    const char* brief;
};

// A `%1` in an entry is filled with the service's status by WithStatus. `plain` must be an empty
// string rather than null, since HasPlainMessage reads its first character.
TroubleWords WordsFor(UploadTrouble trouble) {
    switch (trouble) {
        case UploadTrouble::FolderNotSet: return {"", "the DiscardMail folder is not set"};
        case UploadTrouble::FolderUnreadable: return {"", "could not read the DiscardMail folder"};
        case UploadTrouble::MailUnreadable:
            return {"Could not read a mail file.", "could not read a mail file"};
        case UploadTrouble::SideFile:
            return {"Could not write the CSV file beside a mail.", "could not write a CSV file"};
        case UploadTrouble::Unreachable:
            return {"Could not reach the price service.", "could not reach the price service"};
        case UploadTrouble::Certificate:
            return {
                "Could not connect securely to the price service: its certificate was not "
                "accepted.",
                "no secure connection to the price service"};
        case UploadTrouble::TimedOut:
            return {"The price service did not answer in time.",
                    "the price service did not answer in time"};
        case UploadTrouble::SendFailed:
            return {"The connection to the price service broke off.", "the connection broke off"};
        case UploadTrouble::Refused:
            return {"The price service refused the upload (status %1).",
                    "the price service refused it (status %1)"};
        case UploadTrouble::Busy:
            return {"The price service is busy and asked to wait.",
                    "the price service asked to wait"};
        case UploadTrouble::NotNoted: return {"", "could not save which mails went up"};
        case UploadTrouble::None: break;
    }
    return {"", "failed"};
}

QString WithStatus(const char* text, const UploadBatchOutcome& outcome) {
    const QString words = QString::fromUtf8(text);
    // Qt prints a warning when arg finds no place marker, so the status goes in only where the
    // text has one: Refused with 500 ends in "(status 500)."
    return words.contains(QLatin1String("%1")) ? words.arg(outcome.status) : words;
}

// Gives a fragment without capital or full stop, because AutoFailureText puts it both after "The
// next try is" and after "wait and go". `next.at` is not read for NextUpload.
QString NextTryText(const NextTry& next, const QDateTime& now) {
    switch (next.kind) {
        case NextTry::Kind::RetryOrNewMail:
            return QStringLiteral("at %1 or at the next new mail").arg(ClockText(next.at, now));
        case NextTry::Kind::ServiceAsked:
            return QStringLiteral("at %1, as the service asked").arg(ClockText(next.at, now));
        case NextTry::Kind::NextUpload: break;
    }
    return QStringLiteral("at the next upload");
}

}  // namespace

bool HasPlainMessage(const UploadBatchOutcome& outcome) {
    return WordsFor(outcome.trouble).plain[0] == '\0';
}

QString PlainFailure(const UploadBatchOutcome& outcome) {
    if (HasPlainMessage(outcome)) {
        return QString::fromStdString(outcome.message);
    }
    return WithStatus(WordsFor(outcome.trouble).plain, outcome);
}

QString FailureInBrief(const UploadBatchOutcome& outcome) {
    return WithStatus(WordsFor(outcome.trouble).brief, outcome);
}

QString FailureCause(const UploadBatchOutcome& outcome) {
    if (HasPlainMessage(outcome)) {
        // The message is already what PlainFailure shows in this case, so the error's text is
        // preferred and the message serves only when there is none.
        return QString::fromStdString(outcome.error ? outcome.error->text : outcome.message);
    }
    // PlainFailure shows a sentence from the table here, which leaves the message unseen, so both
    // parts are given: message A with error B becomes "A: B".
    std::string cause = outcome.message;
    if (outcome.error) {
        cause += ": " + outcome.error->text;
    }
    return QString::fromStdString(cause);
}

QString AutoFailureText(const UploadBatchOutcome& outcome, const NextTry& next,
                        const QDateTime& now) {
    const QString failed = PlainFailure(outcome);
    const QString when = NextTryText(next, now);
    switch (outcome.trouble) {
        case UploadTrouble::FolderNotSet: return failed;  // nothing happens before it is set
        // A failed listing leaves no entries to count, so this text speaks only of the next try
        // and not of waiting mails.
        case UploadTrouble::FolderUnreadable:
            return failed + QStringLiteral(" The next try is %1.").arg(when);
        default: break;
    }
    if (outcome.left == 0) {
        return failed + QStringLiteral(" Nothing was lost. The next try is %1.").arg(when);
    }
    // A negative count means the mails were not counted, so no number is given. With 3 left and a
    // retry at 14:30 the sentence ends "3 mails wait and go at 14:30 or at the next new mail."
    const QString waiting = outcome.left < 0 ? QStringLiteral("the mails wait and go")
                            : outcome.left == 1
                                ? QStringLiteral("1 mail waits and goes")
                                : Mails(outcome.left) + QStringLiteral(" wait and go");
    return failed + QStringLiteral(" Nothing was lost: %1 %2.").arg(waiting, when);
}

QString WatchTroubleText(WatchTrouble trouble, const QString& folder, const QDateTime& retryAt,
                         const QDateTime& now) {
    const QString at = ClockText(retryAt, now);
    switch (trouble) {
        case WatchTrouble::NotSet: return QString::fromLatin1(kFolderNotSetText);
        case WatchTrouble::Missing:
            // Both values go into one arg call; with chained calls, a folder name containing "%2"
            // would be taken for a place marker.
            return QStringLiteral(
                       "The DiscardMail folder %1 does not exist. Check it on the "
                       "Settings page; it is looked for again at %2.")
                .arg(folder, at);
        case WatchTrouble::Lost:
            return QStringLiteral(
                       "The DiscardMail folder %1 was removed or moved away. New mail "
                       "goes up once it is back.")
                .arg(folder);
        case WatchTrouble::Refused:
            return QStringLiteral(
                       "The DiscardMail folder %1 cannot be watched, so new mail is not "
                       "seen. It is tried again at %2.")
                .arg(folder, at);
        case WatchTrouble::None: break;
    }
    return {};
}

QString LastUploadText(const UploadBatchOutcome& outcome, bool automatic, const QDateTime& when,
                       const QDateTime& now) {
    const QString head = (automatic ? QStringLiteral("Last upload (automatic): ")
                                    : QStringLiteral("Last upload: ")) +
                         ClockText(when, now);
    // An aborted batch is told like a finished one, by its count alone.
    if (outcome.end != UploadBatchOutcome::End::Failed) {
        if (outcome.uploaded == 0) {
            return head + QStringLiteral(", no new mail to upload.");
        }
        return head + QStringLiteral(", %1 uploaded.").arg(Mails(outcome.uploaded));
    }
    if (outcome.uploaded == 0) {
        return head + QStringLiteral(", failed: %1.").arg(FailureInBrief(outcome));
    }
    // The brief phrases have no full stop of their own, so it is added here: "Last upload: 14:30,
    // 2 mails uploaded, then it failed: the connection broke off."
    return head + QStringLiteral(", %1 uploaded, then it failed: %2.")
                      .arg(Mails(outcome.uploaded), FailureInBrief(outcome));
}

// Compares calendar days, not elapsed time: 23:50 seen at 00:10 gets the long form although only
// 20 minutes have passed. Each date is read in its own value's time zone, so both should use the
// same one.
QString ClockText(const QDateTime& when, const QDateTime& now) {
    return when.toString(when.date() == now.date() ? QStringLiteral("HH:mm")
                                                   : QStringLiteral("yyyy/MM/dd HH:mm"));
}

}  // namespace vendlore
