// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/upload/AutoUploadStatus.h"

#include <QStringList>

namespace vendlore {

// Turns one snapshot of the automatic upload's state into texts, with the plain wording kept apart
// from the technical causes. The status line joins the watch trouble and the batch failure, the
// details gather their causes in the same order, and the tooltip takes the first state that
// applies: running, troubled, off, idle.
QString AutoUploadStatus::failureText() const {
    return failure ? AutoFailureText(*failure, nextTry, now) : QString();
}

QString AutoUploadStatus::watchText() const {
    if (!enabled) {
        return {};
    }
    return WatchTroubleText(watchTrouble, folder, watchRetryAt, now);
}

QString AutoUploadStatus::toolTip() const {
    const QString name = QStringLiteral("Vendlore: ");
    if (running) {
        if (uploading == 0) {
            return name + QStringLiteral("looking for new mail");
        }
        return name + QStringLiteral("uploading %1 of %2").arg(uploading).arg(mailFiles);
    }
    // Asked before the check for off, because a failure is shown whether or not automatic upload
    // is enabled.
    if (!statusLine().isEmpty()) {
        const QString line = statusLine();
        const QString details = statusDetails();
        return details == line ? name + line : name + line + QLatin1Char('\n') + details;
    }
    if (!enabled) {
        return name + QStringLiteral("automatic upload is off");
    }
    return name + QStringLiteral("idle");
}

QString AutoUploadStatus::statusLine() const {
    QStringList lines{watchText(), failureText()};
    lines.removeAll(QString());
    lines.removeDuplicates();  // an unset folder, as the watch and as a batch's failure
    return lines.join(QLatin1Char('\n'));
}

QString AutoUploadStatus::statusDetails() const {
    QStringList causes;
    // watchCause may still hold the cause of a trouble that has ended, so the text decides whether
    // it counts.
    if (!watchText().isEmpty()) {
        causes << watchCause;
    }
    if (failure) {
        causes << FailureCause(*failure);
    }
    causes.removeDuplicates();
    return causes.join(QLatin1Char('\n'));
}

}  // namespace vendlore
