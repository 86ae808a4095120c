// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <string>

#include "platform/appearance/Theme.h"
#include "ui/appearance/ColorSwatch.h"
#include "ui/appearance/ImportanceButton.h"
#include "ui/appearance/Pixels.h"
#include "ui/appearance/PreviewImage.h"

namespace vendlore {
namespace {

using test::CountNear;

// Renders the appearance widgets to images with grab() and compares chosen pixels or pixel counts
// with the expected colours. The appearance is application-wide state, so the tests that depend on
// the primary colour apply a theme and colour before they build and grab a widget, and take the
// expected value from PrimaryColorNamed. The fixture starts each test from light and blue. Pixel
// positions are read as widget coordinates, which agree only at a device pixel ratio of 1.
class AppearanceWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { ApplyAppearance("light", "blue"); }
    // The applied appearance outlives the test, so it is put back for later tests in the same
    // process.
    void TearDown() override { ApplyAppearance(kSystemDefaultTheme.name, "blue"); }
};

TEST_F(AppearanceWidgetsTest, HighImportanceIsFilledWithTheRunningPrimaryColour) {
    for (const char* color : {"blue", "purple"}) {
        SCOPED_TRACE(color);
        ApplyAppearance("light", color);
        const QColor primary = PrimaryColorNamed(color);
        ImportanceButton high(QStringLiteral("Apply"));
        high.setHighImportance(true);
        ImportanceButton medium(QStringLiteral("Apply"));
        // Both buttons get the same label and size, so the importance is the only thing that can
        // make the two images differ.
        for (ImportanceButton* button : {&high, &medium}) {
            button->resize(100, 30);
        }

        const QImage highLook = high.grab().toImage();
        const QImage mediumLook = medium.grab().toImage();

        // The button has 100 * 30 = 3000 pixels, so more than 1500 must be the primary colour. The
        // rest is left for the label and the edges.
        EXPECT_GT(CountNear(highLook, primary, 2), 100 * 30 / 2);
        // Zero also rules out the primary colour in the frame or the label of an ordinary button.
        EXPECT_EQ(CountNear(mediumLook, primary, 2), 0);
    }
}

TEST_F(AppearanceWidgetsTest, SelectedSwatchIsOutlinedInTheRunningPrimaryColour) {
    struct Row {
        const char* name;
        const char* running;
        bool selected;
        QColor corner;  // the outline, or the fill where there is none
    };
    const QColor purple = PrimaryColorNamed("purple");
    const Row rows[] = {
        {"selected, running blue", "blue", true, PrimaryColorNamed("blue")},
        {"selected, running red", "red", true, PrimaryColorNamed("red")},
        {"not selected", "blue", false, purple},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyAppearance("light", row.running);
        ColorSwatch swatch("purple", purple);
        swatch.resize(40, 24);
        swatch.setSelected(row.selected);

        const QImage look = swatch.grab().toImage();

        // The points are two opposite corners and two places just inside the edge. (4, 4) makes
        // the outline at least five pixels thick there, and an unselected swatch must show its
        // fill right up to the corners.
        for (const QPoint at : {QPoint(0, 0), QPoint(4, 4), QPoint(39, 23), QPoint(20, 1)}) {
            EXPECT_EQ(QColor(look.pixel(at)), row.corner) << at.x() << "," << at.y();
        }
        // The middle keeps the swatch's own colour whether or not it is selected, so a red outline
        // still surrounds purple.
        EXPECT_EQ(QColor(look.pixel(20, 12)), purple) << "the fill";
    }
}

TEST_F(AppearanceWidgetsTest, ChosenSwatchShowsARingThatStandsOutEvenInItsOwnColour) {
    // The worst case: the running primary colour is the swatch's own, so the outline is
    // drawn in the colour it surrounds.
    for (const char* theme : {"light", "dark"}) {
        for (const std::string& name : PrimaryColorNames()) {
            SCOPED_TRACE(std::string(theme) + " " + name);
            ApplyAppearance(theme, name);
            const QColor color = PrimaryColorNamed(name);
            ColorSwatch swatch(name, color);
            swatch.resize(40, 24);
            swatch.setSelected(true);

            const QImage look = swatch.grab().toImage();

            EXPECT_EQ(QColor(look.pixel(0, 12)), color) << "the outline";
            // Each point lies six pixels in from its own edge, one per side: 39 - 33 = 6 and 23 -
            // 17 = 6.
            for (const QPoint at : {QPoint(6, 12), QPoint(20, 6), QPoint(33, 12), QPoint(20, 17)}) {
                // A plain inequality would accept a ring one shade away from the fill, so a
                // minimum contrast is required, for every colour in both themes.
                EXPECT_GE(test::Contrast(QColor(look.pixel(at)), color), 4.5)
                    << "ring at " << at.x() << "," << at.y();
            }
            EXPECT_EQ(QColor(look.pixel(20, 12)), color) << "the fill";
        }
    }
}

TEST_F(AppearanceWidgetsTest, PreviewImageFitsWholeAndCentred) {
    struct Row {
        const char* name;
        QSize widget;
        QRect drawn;
    };
    // The image is square, so the shorter side of the widget sets its size and the spare length is
    // split evenly: in 300 by 100 it is drawn 100 wide, starting at (300 - 100) / 2 = 100. The
    // last row shows that it is also scaled up beyond its own 380 pixels.
    const Row rows[] = {
        {"wide area", {300, 100}, {100, 0, 100, 100}},
        {"tall area", {100, 300}, {0, 100, 100, 100}},
        {"larger than the image", {800, 800}, {0, 0, 800, 800}},
    };
    QImage image(380, 380, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PreviewImage preview;
        preview.setImage(image);
        preview.resize(row.widget);

        const QImage look = preview.grab().toImage();

        // One pixel is trimmed from each side because scaling may blend the border pixels.
        const QRect inside = row.drawn.adjusted(1, 1, -1, -1);
        for (const QPoint at : {inside.topLeft(), inside.bottomRight(), inside.center()}) {
            EXPECT_EQ(QColor(look.pixel(at)), QColor(Qt::red)) << at.x() << "," << at.y();
        }
        const QPoint centre = row.drawn.center();
        // QRect::right() is left + width - 1, so right() + 1 is the first column outside: 200 for
        // the wide area.
        const QPoint outside[] = {{row.drawn.left() - 1, centre.y()},
                                  {row.drawn.right() + 1, centre.y()},
                                  {centre.x(), row.drawn.top() - 1},
                                  {centre.x(), row.drawn.bottom() + 1}};
        for (const QPoint at : outside) {
            // Where the image touches the widget's edge the neighbour does not exist, such as row
            // -1 in the wide area, and pixel() needs a valid position. In the 800 by 800 row all
            // four points are skipped.
            if (look.rect().contains(at)) {
                EXPECT_NE(QColor(look.pixel(at)), QColor(Qt::red)) << at.x() << "," << at.y();
            }
        }
    }
}

}  // namespace
}  // namespace vendlore
