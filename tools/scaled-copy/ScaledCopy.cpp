// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-scaled-copy: writes a copy of an image scaled down to fit inside a box.
//
// Usage: vendlore-scaled-copy IN.png OUT.png|OUT.ico WIDTH HEIGHT
//
// The copy keeps the aspect ratio and is scaled smoothly; an image that already fits is copied
// at its size. The client decodes such copies instead of its large emblem, which would hold
// many megabytes while decoding. The output is the same for the same input.

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr long kLargestSide = 16384;

std::optional<int> Side(const char* text) {
    char* end = nullptr;
    const long side = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || side < 1 || side > kLargestSide) {
        return std::nullopt;
    }
    return static_cast<int>(side);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> width = argc == 5 ? Side(argv[3]) : std::nullopt;
    const std::optional<int> height = argc == 5 ? Side(argv[4]) : std::nullopt;
    if (!width || !height) {
        std::fprintf(stderr, "usage: %s IN.png OUT.png WIDTH HEIGHT\n",
                     argc > 0 ? argv[0] : "vendlore-scaled-copy");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "vendlore-scaled-copy: cannot read %s\n", argv[1]);
        return 1;
    }
    const QSize box(*width, *height);
    const QImage copy = image.width() <= box.width() && image.height() <= box.height()
                            ? image
                            : image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // An ".ico" output is the Windows program's icon; anything else is a PNG.
    const QString output = QString::fromLocal8Bit(argv[2]);
    const bool icon = output.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive);
    QImageWriter writer(output, icon ? "ico" : "png");
    writer.setQuality(0);  // for PNG: the strongest compression
    if (!writer.write(copy)) {
        std::fprintf(stderr, "vendlore-scaled-copy: cannot write %s: %s\n", argv[2],
                     writer.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
