// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "ui/resources/DecodeImage.h"

namespace vendlore {
namespace {

// Builds small PNGs in memory, asks DecodeImageAsync for them and runs the event loop until the
// callbacks have stored their images. Size is checked by fitting: 400x200 inside 100x100 becomes
// 100x50. Sharing is checked through QImage::cacheKey(), which stays equal for copies of one image
// and differs between separately decoded ones. The last test also queues requests behind
// HoldDecodes(), which must come before the request, and checks what lets them start.
QByteArray Png(QSize size, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(size, format);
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
    // Requests that share a decode still get a callback each, so four calls are expected from
    // three different pairs of bytes and size.
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 4; }));

    std::vector<QSize> sizes;
    for (const QImage& image : decoded) {
        sizes.push_back(image.size());
    }
    // The callbacks may arrive in any order, so the sizes are sorted before they are compared.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (std::vector<QSize>{{40, 20}, {100, 50}, {100, 50}, {100, 50}}));
    std::vector<qint64> keys;
    for (const QImage& image : decoded) {
        // The blue image is 100x50 too, so colour picks out the two red ones. Testing the width
        // first keeps pixel (50, 25) inside the image, as the 40x20 one does not have it.
        if (image.width() == 100 && image.pixelColor(50, 25) == QColor(Qt::red)) {
            keys.push_back(image.cacheKey());
        }
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]) << "the same bytes at the same size are decoded once";
}

// Decodes one at a time, as a resizing logo asks for them.
QImage DecodeNow(const QByteArray& png, QSize fitInside) {
    QObject context;
    // Empty until the callback runs, which tells no answer yet from a null image as the answer.
    std::optional<QImage> decoded;
    DecodeImageAsync(png, fitInside, &context,
                     [&decoded](const QImage& image) { decoded = image; });
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns an
    // image. After a timeout the caller gets a null QImage.
    EXPECT_TRUE(test::WaitUntil([&] { return decoded.has_value(); }));
    return decoded.value_or(QImage());
}

TEST(DecodeImage, KeepsOnlyTheLatestSizeOfAnImage) {
    const QByteArray png = Png(QSize(400, 200), Qt::red);
    const QImage small = DecodeNow(png, QSize(100, 100));
    EXPECT_EQ(DecodeNow(png, QSize(100, 100)).cacheKey(), small.cacheKey())
        << "the latest size is kept, for a page built anew";
    const QImage large = DecodeNow(png, QSize(200, 200));
    EXPECT_EQ(large.size(), QSize(200, 100));
    const QImage smallAgain = DecodeNow(png, QSize(100, 100));
    EXPECT_EQ(smallAgain.size(), QSize(100, 50));
    EXPECT_NE(smallAgain.cacheKey(), small.cacheKey())
        << "the earlier size was let go when the larger one was decoded";
    // Going back to 100x100 has in turn replaced the 200x200 decode, so it is the latest size that
    // is kept, not the largest.
    EXPECT_NE(DecodeNow(png, QSize(200, 200)).cacheKey(), large.cacheKey());
}

// A decode that a pixmap had to convert would be held twice, once by the decode and once by
// the pixmap drawn from it.
TEST(DecodeImage, GivesImagesThatPixmapsShareRatherThanCopy) {
    const struct {
        const char* name;
        QColor colour;
        QImage::Format format;
    } rows[] = {{"translucent", QColor(255, 0, 0, 128), QImage::Format_ARGB32},
                {"opaque", Qt::blue, QImage::Format_RGB32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The 40x20 image already fits the 40x40 box, so no scaling blurs the colour compared
        // below.
        const QImage image = DecodeNow(Png(QSize(40, 20), row.colour, row.format), QSize(40, 40));
        ASSERT_EQ(image.size(), QSize(40, 20));
        EXPECT_EQ(image.pixelColor(3, 3), row.colour);
        const QPixmap pixmap = QPixmap::fromImage(image);
        // Equal addresses mean one shared pixel buffer. constBits() is needed here, since bits()
        // would detach and make a copy of its own.
        EXPECT_EQ(pixmap.toImage().constBits(), image.constBits());
    }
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
    // Waiting for the pool and then delivering queued events gives a decode started there too
    // early the time to show up, so the empty list means something.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(decoded.empty()) << "nothing decodes before the first frame";

    window.resize(50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 1; }));
    // The height is the limit here: 30x60 inside 10x10 gives 5x10.
    EXPECT_EQ(decoded[0].size(), QSize(5, 10));

    // A window that goes before drawing lets the held decodes go too.
    HoldDecodes();
    DecodeImageAsync(png, QSize(20, 20), &context,
                     [&decoded](const QImage& image) { decoded.push_back(image); });
    {
        QWidget never;
        ReleaseDecodesAfterFirstFrame(never);
    }
    // The list still holds the first image, so the second decode brings it to two.
    ASSERT_TRUE(test::WaitUntil([&] { return decoded.size() == 2; }));
    EXPECT_EQ(decoded[1].size(), QSize(10, 20));
}

}  // namespace
}  // namespace vendlore
