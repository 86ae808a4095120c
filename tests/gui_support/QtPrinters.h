// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <ostream>

// Readable GoogleTest failure messages for the Qt types the tests compare. They live in the
// global namespace, where argument-dependent lookup finds them for Qt's own types.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << '<' << url.toString().toStdString() << '>';
}
inline void PrintTo(const QColor& color, std::ostream* out) {
    *out << color.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QImage& image, std::ostream* out) {
    *out << "image " << image.width() << "x" << image.height() << " (key " << image.cacheKey()
         << ")";
}
