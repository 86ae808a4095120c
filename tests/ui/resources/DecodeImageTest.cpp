#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "ui/resources/DecodeImage.h"

namespace vendlore {
namespace {

QByteArray Png(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(DecodeImage, FitsInsideTheSizeAndSharesOneDecodePerBytesAndSize) {
    const QByteArray wide = Png(QSize(400, 200), Qt::red);
    QObject context;
    std::vector<QImage> decoded;
    const auto keep = [&decoded](const QImage& image) { decoded.push_back(image); };
    DecodeImageAsync(wide, QSize(100, 100), &context, keep);
    // A copy of the bytes, not the same buffer: equal content is what counts.
    DecodeImageAsync(QByteArray(wide.constData(), wide.size()), QSize(100, 100), &context, keep);
    DecodeImageAsync(wide, QSize(40, 40), &context, keep);
    DecodeImageAsync(Png(QSize(400, 200), Qt::blue), QSize(100, 100), &context, keep);
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 4; }));

    std::vector<QSize> sizes;
    for (const QImage& image : decoded) {
        sizes.push_back(image.size());
    }
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (std::vector<QSize>{{40, 20}, {100, 50}, {100, 50}, {100, 50}}));
    std::vector<qint64> keys;
    for (const QImage& image : decoded) {
        if (image.width() == 100 && image.pixelColor(50, 25) == QColor(Qt::red)) {
            keys.push_back(image.cacheKey());
        }
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]) << "the same bytes at the same size are decoded once";
}

TEST(DecodeImage, HeldDecodesStartOnlyAfterTheWindowsFirstFrame) {
    const QByteArray png = Png(QSize(30, 60), Qt::green);
    QObject context;
    std::vector<QImage> decoded;
    HoldDecodes();
    DecodeImageAsync(png, QSize(10, 10), &context,
                     [&decoded](const QImage& image) { decoded.push_back(image); });
    QWidget window;
    ReleaseDecodesAfterFirstFrame(window);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(decoded.empty()) << "nothing decodes before the first frame";

    window.resize(50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 1; }));
    EXPECT_EQ(decoded[0].size(), QSize(5, 10));

    // A window that goes before drawing lets the held decodes go too.
    HoldDecodes();
    DecodeImageAsync(png, QSize(20, 20), &context,
                     [&decoded](const QImage& image) { decoded.push_back(image); });
    {
        QWidget never;
        ReleaseDecodesAfterFirstFrame(never);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 2; }));
    EXPECT_EQ(decoded[1].size(), QSize(10, 20));
}

}  // namespace
}  // namespace vendlore
