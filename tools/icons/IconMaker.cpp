// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-icons: makes the desktop icon theme's sizes from the emblem.
//
// Usage: vendlore-icons EMBLEM.png OUTDIR NAME SIZE...
//
// Writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png for every SIZE. The emblem is taller than wide, so each
// icon is the emblem scaled smoothly to fit the square and centred on a transparent canvas.

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLargestIcon = 4096;

QImage MakeIcon(const QImage& emblem, int size) {
    const QImage scaled = emblem.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s EMBLEM.png OUTDIR NAME SIZE...\n",
                     argc > 0 ? argv[0] : "vendlore-icons");
        return 2;
    }
    const QImage emblem(QString::fromLocal8Bit(argv[1]));
    if (emblem.isNull()) {
        std::fprintf(stderr, "vendlore-icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || size < 1 || size > kLargestIcon) {
            std::fprintf(stderr, "vendlore-icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        if (!out.mkpath(dir)) {
            std::fprintf(stderr, "vendlore-icons: cannot create %s\n",
                         out.filePath(dir).toLocal8Bit().constData());
            return 1;
        }
        const QString path = out.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        QImageWriter writer(path, "png");
        if (!writer.write(MakeIcon(emblem, static_cast<int>(size)))) {
            std::fprintf(stderr, "vendlore-icons: cannot write %s: %s\n",
                         path.toLocal8Bit().constData(),
                         writer.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
