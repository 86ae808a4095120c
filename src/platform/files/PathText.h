// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace vendlore {

// The core takes and gives paths as UTF-8. Qt's file name encoding is that already on Linux and
// macOS; on Windows it is the ANSI code page, which cannot hold every name a user may have.
inline std::string ToCorePath(const QString& path) {
#if defined(_WIN32)
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

inline QString FromCorePath(const std::string& path) {
#if defined(_WIN32)
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

}  // namespace vendlore
