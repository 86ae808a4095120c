// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui_support/ImageDifference.h"
#include "gui_support/WaitUntil.h"
#include "ui/resources/Resources.h"
#include "ui/widgets/LogoView.h"

namespace vendlore {
namespace {

// Holding the build's copy of the emblem (583×714) for a logo drawn at a third of that would
// keep a megabyte and a half for nothing; the logo is drawn as the copy scaled smoothly.
TEST(LogoView, HoldsTheLogoDecodedAtTheSizeItIsDrawnAndDecodesAgainOnResize) {
    const QImage copy = QImage::fromData(WelcomeLogo().Drawn(), "PNG");
    ASSERT_FALSE(copy.isNull());
    LogoView logo(WelcomeLogo(), QSize(50, 50));
    logo.setAutoFillBackground(true);
    logo.setPalette(QPalette(Qt::white));
    // Not shown: a window would be bounded by the screen, and the last area is larger than the
    // copy, which is then scaled up.
    for (const QSize area : {QSize(300, 300), QSize(121, 400), QSize(700, 900), QSize(300, 300)}) {
        SCOPED_TRACE(area.width());
        logo.resize(area);
        logo.grab();  // painting asks for the decode
        const QSize drawn = copy.size().scaled(area, Qt::KeepAspectRatio);
        ASSERT_TRUE(test::WaitUntil([&] { return logo.heldSize() == drawn; }))
            << logo.heldSize().width() << "x" << logo.heldSize().height();

        QImage expected(area, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.drawImage(
            QPointF((area.width() - drawn.width()) / 2.0, (area.height() - drawn.height()) / 2.0),
            copy.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.end();
        // Within the rounding of pixels scaled once premultiplied by their alpha.
        EXPECT_LE(test::CompareImages(logo.grab().toImage(), expected).largest, 3);
    }
}

}  // namespace
}  // namespace vendlore
