#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "gui_support/WaitUntil.h"
#include "ui/resources/Resources.h"
#include "ui/widgets/LogoView.h"

namespace vendlore {
namespace {

// The largest difference of one channel between two images of one size, 0 to 255.
int LargestDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                qAlpha(p) - qAlpha(q)}) {
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return largest;
}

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
        EXPECT_LE(LargestDifference(logo.grab().toImage(), expected), 3);
    }
}

}  // namespace
}  // namespace vendlore
