// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/Autostart.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "core/files/UserFolders.h"
#include "platform/files/PathText.h"

namespace vendlore {
namespace {

// Characters that make the desktop entry rules quote an Exec argument.
bool NeedsQuoting(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// One Exec argument: quoted when it holds a reserved character (a quote, backtick, dollar sign
// or backslash inside escaped by a backslash), every literal "%" doubled so it is no field
// code, and then backslashes doubled once more by the string rules the whole value follows.
QString ExecArgument(const QString& argument) {
    QString quoted;
    const bool quote = std::any_of(argument.begin(), argument.end(), NeedsQuoting);
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            quoted += u'\\';
        }
        quoted += c;
    }
    if (quote) {
        quoted = u'"' + quoted + u'"';
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

}  // namespace

QString AutostartPathFor(std::string_view home, std::string_view xdgConfigHome,
                         const QString& appId) {
    const std::string base = XdgBaseFolder(home, xdgConfigHome, ".config");
    const QString config = FromCorePath(base);
    return QDir::cleanPath(config + QStringLiteral("/autostart/") + appId +
                           QStringLiteral(".desktop"));
}

QString AutostartProgram(const QString& running, const QString& foundOnPath,
                         const QString& bareName) {
    const QString runningFile = QFileInfo(running).canonicalFilePath();
    if (!foundOnPath.isEmpty() && !runningFile.isEmpty() &&
        QFileInfo(foundOnPath).canonicalFilePath() == runningFile) {
        return bareName;
    }
    return QFileInfo(running).absoluteFilePath();
}

Result<QByteArray> AutostartEntry(const QString& program, const QString& appId) {
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control) {
            return Error{"the program path " + program.toStdString() +
                         " holds a control character and cannot start with the desktop session"};
        }
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Vendlore\n"
                             "Comment=Uploads new vendor receipts in the background\n"
                             "Exec=%1 --background\n"
                             "Icon=%2\n"
                             "Terminal=false\n")
                             .arg(ExecArgument(program), appId);
    return text.toUtf8();
}

QString AutostartCommand(const QString& program) {
    return u'"' + program + QStringLiteral("\" --background");
}

}  // namespace vendlore
