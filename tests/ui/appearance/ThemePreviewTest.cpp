// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/appearance/Theme.h"
#include "ui/appearance/Pixels.h"
#include "ui/appearance/ThemePreview.h"

namespace vendlore {
namespace {

using test::CornerIsDark;
using test::CornerIsLight;
using test::CountNear;

// Whether `color` is a shade of `primary`: the same hue, clearly saturated.
bool ShadeOf(QColor color, QColor primary) {
    // Hue is an angle, so the plain difference can go the long way round: 355 and 5 differ by 350,
    // but 360 - 350 = 10 is the real distance and passes.
    const int distance = std::abs(color.hsvHue() - primary.hsvHue());
    // The saturation test comes first because a grey has no meaningful hue; Qt reports -1 for it.
    return color.hsvSaturationF() > 0.25f && std::min(distance, 360 - distance) <= 15;
}

// The login panel's two entries seen down the column that crosses most of the entries' base
// colour: the runs of that colour are their insides, and the three pixels above each run its
// top frame. Gives the frames in order, username first.
std::vector<std::vector<QColor>> EntryFrames(const QImage& image, QColor base) {
    int bestColumn = 0;
    // Starting at -1 lets column 0 win even when no pixel matches; the result is then empty. On a
    // tie the leftmost column stays.
    int bestCount = -1;
    for (int x = 0; x < image.width(); ++x) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            count += QColor(image.pixel(x, y)) == base ? 1 : 0;
        }
        if (count > bestCount) {
            bestColumn = x;
            bestCount = count;
        }
    }
    std::vector<std::vector<QColor>> frames;
    // Starting at row 3 keeps y - 3 inside the image for the frame pixels read below.
    for (int y = 3; y < image.height(); ++y) {
        const bool runStarts = QColor(image.pixel(bestColumn, y)) == base &&
                               QColor(image.pixel(bestColumn, y - 1)) != base;
        // The pixel five rows down must have the base colour too, which drops short specks of it.
        // Only that pixel is looked at, not the ones between.
        if (runStarts && y + 5 < image.height() && QColor(image.pixel(bestColumn, y + 5)) == base) {
            // Stored from the outside in: the last of the three touches the entry's inside.
            frames.push_back({QColor(image.pixel(bestColumn, y - 3)),
                              QColor(image.pixel(bestColumn, y - 2)),
                              QColor(image.pixel(bestColumn, y - 1))});
        }
    }
    return frames;
}

// Each test sets a running appearance, draws a settings record with createPreview and examines the
// returned image. The running values differ from the record's on purpose, so that anything taken
// from the application instead of the record shows up.
class ThemePreviewTest : public ::testing::Test {
protected:
    void TearDown() override {
        ApplyAppearance(kSystemDefaultTheme.name, "blue");
        // The scale is application-wide like the appearance, and one test leaves it at 1.8.
        ApplyScale(1);
    }
};

TEST_F(ThemePreviewTest, DrawsTheRecordsThemeAndColourAndLeavesTheApplicationAlone) {
    struct Row {
        const char* name;
        const char* runningTheme;
        const char* theme;
        const char* color;
        bool dark;
        QRgb primary;
    };
    // Only "light" and "dark" override the running theme. Any other name, including the empty one,
    // takes the running one, so "weird" under dark expects a dark corner and "" under light a
    // light one.
    const Row rows[] = {
        {"dark purple, running light", "light", "dark", "purple", true, 0x9C27B0},
        {"light orange, running dark", "dark", "light", "orange", false, 0xFF9800},
        {"an unknown colour is blue", "light", "dark", "pink", true, 0x296FF6},
        {"another theme name follows the running dark", "dark", "weird", "red", true, 0xF44336},
        {"system default follows the running light", "light", "", "purple", false, 0x9C27B0},
    };
    // No row expects green, so a green pixel in the preview can only come from the running
    // appearance.
    const QColor running = PrimaryColorNamed("green");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyAppearance(row.runningTheme, "green");
        // Both snapshots must be taken after ApplyAppearance, which itself changes the appearance,
        // and before createPreview.
        const Appearance before = CurrentAppearance();
        const QPalette paletteBefore = QApplication::palette();
        SettingsSchema record;
        record.ThemeName = row.theme;
        record.PrimaryColor = row.color;

        const QImage image = createPreview(record);

        EXPECT_EQ(image.size(), QSize(380, 380));
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
        // The two checks are not opposites: a corner of grey 0x60 is neither dark nor light and
        // fails in every row.
        EXPECT_TRUE(row.dark ? CornerIsDark(image) : CornerIsLight(image))
            << "corner " << std::hex << image.pixel(0, 0);
        // The table's colours have no alpha byte; QColor's QRgb constructor ignores alpha and
        // makes them opaque.
        EXPECT_GT(CountNear(image, QColor(row.primary)), 100) << "primary colour missing";
        EXPECT_EQ(CountNear(image, running), 0) << "the running colour leaked into the preview";
        const Appearance after = CurrentAppearance();
        EXPECT_EQ(after.themeName, before.themeName);
        EXPECT_EQ(after.primaryColorName, before.primaryColorName);
        EXPECT_EQ(after.scale, before.scale);
        EXPECT_TRUE(QApplication::palette() == paletteBefore) << "application palette changed";
    }
}

TEST_F(ThemePreviewTest, DrawsAtScaleOneWhateverTheRunningScale) {
    ApplyAppearance("light", "blue");
    SettingsSchema record;
    record.ThemeName = "dark";
    record.PrimaryColor = "purple";
    // The reference image needs a known scale, so it is set here and not assumed.
    ApplyScale(1);
    const QImage atOne = createPreview(record);

    ApplyScale(1.8f);
    const QImage atLarge = createPreview(record);

    // A size that followed the scale would be 380 * 1.8 = 684. The comparison after it covers
    // every pixel, so text or spacing that grew inside an unchanged size fails as well.
    EXPECT_EQ(atLarge.size(), QSize(380, 380));
    EXPECT_TRUE(atLarge == atOne) << "the running scale reached the preview";
}

TEST_F(ThemePreviewTest, DrawsTheUsernameEntryFocused) {
    for (const auto& [theme, color] : {std::pair{"dark", "purple"}, std::pair{"light", "orange"}}) {
        SCOPED_TRACE(theme);
        ApplyAppearance("light", "blue");
        SettingsSchema record;
        record.ThemeName = theme;
        record.PrimaryColor = color;
        const QColor primary = PrimaryColorNamed(color);
        const ThemeVariant variant =
            std::string_view(theme) == "dark" ? ThemeVariant::Dark : ThemeVariant::Light;
        // The base colour has to come from the record's theme and primary colour, not the running
        // light and blue, or EntryFrames would search for the wrong colour.
        const QColor base = MakePalette(variant, primary).color(QPalette::Base);

        const auto frames = EntryFrames(createPreview(record), base);

        // This must stop the test, because frames[0] and frames[1] are read below.
        ASSERT_EQ(frames.size(), 2u) << "expected the username and the password entry";
        // One tinted pixel out of three is enough, so the check does not depend on how thick the
        // focus frame is or which row it falls in.
        const auto tinted = [&](const std::vector<QColor>& frame) {
            return std::any_of(frame.begin(), frame.end(),
                               [&](QColor pixel) { return ShadeOf(pixel, primary); });
        };
        EXPECT_TRUE(tinted(frames[0])) << "the username entry is not drawn focused";
        // Without this, a preview that tinted both frames would pass.
        EXPECT_FALSE(tinted(frames[1])) << "the password entry is drawn focused too";
    }
}

}  // namespace
}  // namespace vendlore
