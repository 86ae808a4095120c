#include "platform/system/Autostart.h"

#include "platform/system/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include "core/files/Folders.h"
#include "core/files/ReplacementFile.h"
#include "core/files/UserFolders.h"

namespace vendlore {
namespace {

constexpr char kProgramName[] = "vendlore";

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

AutostartFile AutostartFile::ForThisClient(const QString& appId) {
    const QString bareName = QString::fromLatin1(kProgramName);
    return {AutostartPath(appId),
            AutostartProgram(QCoreApplication::applicationFilePath(),
                             QStandardPaths::findExecutable(bareName), bareName),
            appId};
}

QString AutostartPathFor(std::string_view home, std::string_view xdgConfigHome,
                         const QString& appId) {
    const std::string base = XdgBaseFolder(home, xdgConfigHome, ".config");
    const QString config = QFile::decodeName(QByteArray::fromStdString(base));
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

bool AutostartEnabled(const AutostartFile& file) {
    return QFileInfo::exists(file.path);
}

Status SetAutostart(const AutostartFile& file, bool enabled) {
    const std::string path = file.path.toStdString();
    if (!enabled) {
        QFile entry(file.path);
        if (!entry.remove() && QFileInfo(file.path).exists()) {
            return Error{"cannot remove " + path + ": " + entry.errorString().toStdString()};
        }
        return std::nullopt;
    }
    const Result<QByteArray> entry = AutostartEntry(file.program, file.appId);
    if (!entry) {
        return entry.error();
    }
    const QString folder = QFileInfo(file.path).absolutePath();
    if (Status made = MakeFolders(QFile::encodeName(folder).toStdString())) {
        return made;
    }
    // A link planted at the entry's place is replaced, never written through.
    return ReplaceFileContent(
        QFile::encodeName(file.path).toStdString(),
        std::string_view(entry->constData(), static_cast<size_t>(entry->size())),
        {.keepMode = true});
}

}  // namespace vendlore
