// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QImage>
#include <QResource>

#include "gui_support/ImageDifference.h"
#include "ui/resources/Resources.h"

namespace vendlore {
namespace {

// The emblem is embedded at its own size; each use decodes a copy the build scaled to the
// largest size that use draws, so that the full-size emblem is never decoded.
TEST(Resources, EachUseDecodesACopyOfTheEmblemScaledToWhatItDraws) {
    const QImage emblem = QImage::fromData(IconResource().content, "PNG");
    ASSERT_EQ(emblem.size(), QSize(1696, 2074));
    EXPECT_EQ(LogoResource().content, IconResource().content);
    EXPECT_EQ(WelcomeLogo().Drawn(), LogoResource().drawn);
    const struct {
        const char* name;
        const StaticResource& resource;
        QSize box;
    } rows[] = {
        {"icon", IconResource(), {kEmblemIconSide, kEmblemIconSide}},
        {"logo", LogoResource(), kWelcomeLogoMinimum * kLogoDecodeFactor},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage copy = QImage::fromData(row.resource.drawn, "PNG");
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(copy.size(), emblem.size().scaled(row.box, Qt::KeepAspectRatio));
        const QImage expected =
            emblem.scaled(copy.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(test::CompareImages(copy, expected).mean, 2.0);
    }
}

// A copy of the embedded bytes would hold the emblem's half megabyte for the whole run, though
// only its scaled copies are ever decoded.
TEST(Resources, TheEmbeddedBytesAreUsedInPlaceNotCopied) {
    const struct {
        const char* path;
        const QByteArray& bytes;
    } rows[] = {
        {":/vendlore/emblem.png", IconResource().content},
        {":/vendlore/emblem-icon.png", IconResource().drawn},
        {":/vendlore/emblem-logo.png", LogoResource().drawn},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const QResource resource(QString::fromLatin1(row.path));
        ASSERT_TRUE(resource.isValid());
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        EXPECT_EQ(row.bytes.size(), resource.size());
        EXPECT_EQ(static_cast<const void*>(row.bytes.constData()),
                  static_cast<const void*>(resource.data()));
    }
}

}  // namespace
}  // namespace vendlore
