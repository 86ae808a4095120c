// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/MachineId.h"

#include <QByteArray>
#include <QProcess>

#include <string>

#include "platform/system/MachineIdSource.h"

namespace vendlore {
namespace {

// Runs ioreg to its end, blocking without a time limit, and passes its standard output to
// ParseIoregOutput. A failed start, a crash, a non-zero exit and unusable output each come back as
// a labelled error.
Result<std::string> RunIoreg() {
    QProcess ioreg;
    ioreg.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Only standard output is captured; ioreg's own messages go to this process's standard error.
    ioreg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ioreg.start(QStringLiteral("ioreg"), {QStringLiteral("-rd1"), QStringLiteral("-c"),
                                          QStringLiteral("IOPlatformExpertDevice")});
    // waitForFinished also returns false when the program never started, which has no meaningful
    // exit code, hence the separate text.
    if (!ioreg.waitForFinished(-1) || ioreg.exitStatus() != QProcess::NormalExit ||
        ioreg.exitCode() != 0) {
        return MachineIdSourceError(
            ioreg.error() == QProcess::FailedToStart
                ? "ioreg could not be started: " + ioreg.errorString().toStdString()
                : "ioreg failed with exit status " + std::to_string(ioreg.exitCode()));
    }
    const QByteArray output = ioreg.readAllStandardOutput();
    Result<std::string> uuid =
        ParseIoregOutput(std::string_view(output.constData(), output.size()));
    if (!uuid) {
        return MachineIdSourceError(uuid.error().text);
    }
    return uuid;
}

}  // namespace

Result<std::string> ReadMachineId() {
    return RunIoreg();
}

}  // namespace vendlore
