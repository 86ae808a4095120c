// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-emblem: draws the Vendlore emblem and writes it as a PNG.
//
// Usage: vendlore-emblem OUT.png
//
// The artwork is built only from geometry (paths, gradients, strokes) so the
// result does not depend on installed fonts or on a display. Everything is
// computed from constants, which makes repeated runs byte-identical.

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kWidth = 1696;
constexpr int kHeight = 2074;
constexpr double kCentreX = kWidth / 2.0;

// Shield geometry: the centre line of the rim.
constexpr double kLeft = 112.0;
constexpr double kRight = kWidth - kLeft;
constexpr double kTop = 150.0;       // y of the two top corners
constexpr double kTopArch = 52.0;    // how far the top edge bows upwards
constexpr double kShoulder = 820.0;  // where the straight sides start to curve in
constexpr double kPoint = 1952.0;    // y of the bottom point

// Rim: dark outline | gold band | dark outline, all centred on the shield path.
constexpr double kGoldBand = 64.0;
constexpr double kOutline = 16.0;

// Palette.
const QColor kInk(0x16, 0x1d, 0x2e);  // outline / dark detail
const QColor kFieldTop(0x3f, 0x86, 0xcc);
const QColor kFieldBottom(0x12, 0x2f, 0x5c);
const QColor kGoldLight(0xff, 0xe6, 0x9a);
const QColor kGoldMid(0xe9, 0xb6, 0x45);
const QColor kGoldDark(0xa8, 0x6c, 0x18);
const QColor kNavy(0x1a, 0x33, 0x5e);

QPainterPath shieldPath() {
    QPainterPath p;
    p.moveTo(kLeft, kTop);
    p.quadTo(kCentreX, kTop - 2.0 * kTopArch, kRight, kTop);
    p.lineTo(kRight, kShoulder);
    p.cubicTo(kRight, kShoulder + 560.0, kCentreX + 420.0, kPoint - 260.0, kCentreX, kPoint);
    p.cubicTo(kCentreX - 420.0, kPoint - 260.0, kLeft, kShoulder + 560.0, kLeft, kShoulder);
    p.closeSubpath();
    return p;
}

QPen rimPen(const QBrush& brush, double width) {
    QPen pen(brush, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(3.0);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// A soft drop shadow made of several widening, faint strokes of the outline.
void drawShadow(QPainter& painter, const QPainterPath& path, const QPointF& offset,
                double baseWidth, int layers, double spread, int alpha) {
    painter.save();
    painter.translate(offset);
    painter.setBrush(withAlpha(Qt::black, alpha));
    painter.setPen(Qt::NoPen);
    painter.drawPath(path);
    for (int i = 0; i < layers; ++i) {
        const double w = baseWidth + spread * (i + 1);
        QPen pen(withAlpha(Qt::black, alpha), w);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

void drawField(QPainter& painter, const QPainterPath& shield) {
    QLinearGradient field(0, kTop - kTopArch, 0, kPoint);
    field.setColorAt(0.0, kFieldTop);
    field.setColorAt(1.0, kFieldBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(field);
    painter.drawPath(shield);
}

// Soft light from the upper left across the field, a fold down its middle and a shade inside
// the rim. `outer`: the rim's whole width.
void drawFieldLight(QPainter& painter, const QPainterPath& shield, double outer) {
    painter.save();
    painter.setClipPath(shield);
    QRadialGradient glow(QPointF(kLeft + 380.0, kTop + 260.0), 1250.0);
    glow.setColorAt(0.0, withAlpha(Qt::white, 46));
    glow.setColorAt(1.0, withAlpha(Qt::white, 0));
    painter.setBrush(glow);
    painter.drawRect(QRectF(0, 0, kWidth, kHeight));

    // Per pale: the right half a little darker, as if the shield were
    // gently folded down its middle and lit from the left.
    QLinearGradient pale(kCentreX - 2.0, 0, kCentreX + 2.0, 0);
    pale.setColorAt(0.0, withAlpha(kInk, 0));
    pale.setColorAt(1.0, withAlpha(kInk, 42));
    painter.setBrush(pale);
    painter.drawRect(QRectF(kCentreX - 2.0, 0, kWidth, kHeight));

    // A soft shade inside the rim so the field sits below it.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 10; ++i) {
        QPen inner(withAlpha(kInk, 9), outer + 8.0 + 7.0 * i);
        inner.setJoinStyle(Qt::MiterJoin);
        inner.setMiterLimit(3.0);
        painter.setPen(inner);
        painter.drawPath(shield);
    }
    painter.restore();
}

void drawRim(QPainter& painter, const QPainterPath& shield, double outer) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(rimPen(kInk, outer));
    painter.drawPath(shield);

    QLinearGradient gold(kLeft, kTop - kTopArch, kRight, kPoint);
    gold.setColorAt(0.0, kGoldLight);
    gold.setColorAt(0.45, kGoldMid);
    gold.setColorAt(1.0, kGoldDark);
    painter.setPen(rimPen(gold, kGoldBand));
    painter.drawPath(shield);

    // Fine highlight along the middle of the gold band.
    QLinearGradient shine(kLeft, kTop - kTopArch, kRight, kPoint);
    shine.setColorAt(0.0, withAlpha(Qt::white, 150));
    shine.setColorAt(0.6, withAlpha(Qt::white, 40));
    shine.setColorAt(1.0, withAlpha(Qt::white, 0));
    painter.setPen(rimPen(shine, 6.0));
    painter.drawPath(shield);
}

void drawShield(QPainter& painter, const QPainterPath& shield) {
    const double outer = kGoldBand + 2.0 * kOutline;
    drawShadow(painter, shield, QPointF(0, 20), outer, 8, 5.0, 10);
    drawField(painter, shield);
    drawFieldLight(painter, shield, outer);
    drawRim(painter, shield, outer);
}

// The coin's shadow on the field, its dark outline and its edge lit from the upper left. The
// pen stays off for the rest of the coin.
void drawCoinEdge(QPainter& painter, const QPointF& c, double r) {
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(withAlpha(Qt::black, 14));
        painter.drawEllipse(c + QPointF(0, 26), r + 14.0 + 5.0 * i, r + 14.0 + 5.0 * i);
    }

    painter.setBrush(kInk);
    painter.drawEllipse(c, r + 16.0, r + 16.0);

    QLinearGradient edge(c - QPointF(r, r), c + QPointF(r, r));
    edge.setColorAt(0.0, kGoldLight);
    edge.setColorAt(0.5, kGoldMid);
    edge.setColorAt(1.0, kGoldDark);
    painter.setBrush(edge);
    painter.drawEllipse(c, r, r);
}

// The face, of radius `face`: the reversed gradient makes it look recessed.
void drawCoinFace(QPainter& painter, const QPointF& c, double face) {
    painter.setBrush(kGoldDark);
    painter.drawEllipse(c, face + 8.0, face + 8.0);
    QLinearGradient faceGrad(c - QPointF(face, face), c + QPointF(face, face));
    faceGrad.setColorAt(0.0, QColor(0xd8, 0x9e, 0x32));
    faceGrad.setColorAt(0.55, QColor(0xf0, 0xc4, 0x5c));
    faceGrad.setColorAt(1.0, QColor(0xfb, 0xdc, 0x86));
    painter.setBrush(faceGrad);
    painter.drawEllipse(c, face, face);
}

// Beads around the edge, between the rim of radius `r` and the face.
void drawCoinBeads(QPainter& painter, const QPointF& c, double r, double face) {
    const int beads = 40;
    const double beadRing = (r + face) / 2.0 + 2.0;
    for (int i = 0; i < beads; ++i) {
        const double a = 2.0 * std::numbers::pi * i / beads;
        const QPointF p = c + QPointF(std::cos(a) * beadRing, std::sin(a) * beadRing);
        painter.setBrush(withAlpha(kGoldDark, 150));
        painter.drawEllipse(p + QPointF(2, 3), 11.0, 11.0);
        painter.setBrush(withAlpha(QColor(0xff, 0xf1, 0xc4), 190));
        painter.drawEllipse(p, 10.0, 10.0);
    }
}

// Engraved look: a light lip below-right, the shape itself in `fill`.
void drawEngraved(QPainter& painter, const QPainterPath& path, const QBrush& fill) {
    painter.setBrush(withAlpha(QColor(0xff, 0xf4, 0xd0), 200));
    painter.drawPath(path.translated(5, 6));
    painter.setBrush(fill);
    painter.drawPath(path);
}

// A rising bar chart on a ground line, on the face of a coin of radius `r`.
void drawCoinChart(QPainter& painter, const QPointF& c, double r) {
    const double barW = r * 0.24;
    const double gap = r * 0.10;
    const double base = c.y() + r * 0.46;
    const double heights[3] = {r * 0.44, r * 0.70, r * 1.00};
    const double total = 3 * barW + 2 * gap;
    const double x0 = c.x() - total / 2.0;
    for (int i = 0; i < 3; ++i) {
        const QRectF bar(x0 + i * (barW + gap), base - heights[i], barW, heights[i]);
        QPainterPath path;
        path.addRoundedRect(bar, 10.0, 10.0);
        QLinearGradient barGrad(bar.topLeft(), bar.bottomLeft());
        barGrad.setColorAt(0.0, QColor(0x24, 0x47, 0x80));
        barGrad.setColorAt(1.0, kNavy);
        drawEngraved(painter, path, barGrad);
    }
    const QRectF ground(x0 - gap * 0.6, base + gap * 0.45, total + gap * 1.2, r * 0.07);
    QPainterPath groundPath;
    groundPath.addRoundedRect(ground, 8.0, 8.0);
    drawEngraved(painter, groundPath, kNavy);
}

void drawCoin(QPainter& painter, const QPointF& c, double r) {
    const double face = r * 0.80;
    drawCoinEdge(painter, c, r);
    drawCoinFace(painter, c, face);
    drawCoinBeads(painter, c, r, face);
    drawCoinChart(painter, c, r);
}

QImage drawEmblem() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QPainterPath shield = shieldPath();
    drawShield(painter, shield);
    drawCoin(painter, QPointF(kCentreX, 900.0), 470.0);

    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argc > 0 ? argv[0] : "vendlore-emblem");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    const QImage image = drawEmblem();

    QImageWriter writer(out, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "vendlore-emblem: cannot write %s: %s\n", argv[1],
                     writer.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
