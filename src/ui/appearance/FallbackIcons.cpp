// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/FallbackIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <numbers>

namespace vendlore {
namespace {

constexpr int kDrawnSide = 64;
constexpr qreal kGrid = 24;  // the shapes are laid out on a 24 × 24 grid

QPainterPath Home() {
    QPainterPath house;
    // The points run from the left eave over the roof and round the walls; closing the path adds
    // the last stretch of eave.
    house.addPolygon(
        QPolygonF({{2.5, 12}, {12, 3}, {21.5, 12}, {19, 12}, {19, 21}, {5, 21}, {5, 12}}));
    house.closeSubpath();
    QPainterPath door;
    // The door ends at y = 21 like the walls, so the cut is open at the bottom.
    door.addRect(10, 14, 4, 7);
    return house.subtracted(door);
}

QPainterPath Computer() {
    QPainterPath screen;
    screen.addRoundedRect(2, 3.5, 20, 13, 1.5, 1.5);
    QPainterPath glass;
    // Inset by 2 units on each side, which leaves an even frame once subtracted.
    glass.addRect(4, 5.5, 16, 9);
    QPainterPath stand;
    stand.addRect(10, 16.5, 4, 2.5);
    stand.addRoundedRect(6.5, 19, 11, 2, 1, 1);
    return screen.subtracted(glass).united(stand);
}

QPainterPath Settings() {
    QPainterPath gear;
    gear.addEllipse(QPointF(12, 12), 7, 7);
    constexpr int kTeeth = 8;
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        QPainterPath bar;
        // Lies above the origin, from 5.5 to 10.5 units out: the inner end overlaps the disc of
        // radius 7, so the union leaves no gap, and stays clear of the hole of radius 3.
        bar.addRect(-2, -10.5, 4, 5);
        // The transform applies in reverse order: each bar turns about the origin first, in steps
        // of 45 degrees, then moves to the centre of the grid.
        gear = gear.united(QTransform().translate(12, 12).rotate(360.0 * tooth / kTeeth).map(bar));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3, 3);
    return gear.subtracted(hole);
}

QPainterPath Help() {
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath inside;
    inside.addEllipse(QPointF(12, 12), 8, 8);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("?"));
    // Text is placed by its baseline, so the glyph's real box is measured and moved to the centre,
    // whatever font is in use.
    const QRectF box = mark.boundingRect();
    mark.translate(QPointF(12, 12) - box.center());
    return ring.subtracted(inside).united(mark);
}

QIcon Drawn(const QPainterPath& shape) {
    QPixmap pixmap(kDrawnSide, kDrawnSide);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // About 2.67 pixels to a grid unit; kGrid is a qreal, as whole-number division would give 2.
    painter.scale(kDrawnSide / kGrid, kDrawnSide / kGrid);
    painter.fillPath(shape, Qt::black);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// The theme's icon wins even for names that can be drawn here; a name known to neither gives a
// null icon.
QIcon TabIcon(const QString& name) {
    if (QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    if (name == QLatin1String("home")) {
        return Drawn(Home());
    }
    if (name == QLatin1String("computer")) {
        return Drawn(Computer());
    }
    if (name == QLatin1String("settings")) {
        return Drawn(Settings());
    }
    if (name == QLatin1String("help")) {
        return Drawn(Help());
    }
    return {};
}

}  // namespace vendlore
