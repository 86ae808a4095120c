// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui_support/Contrast.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"

namespace vendlore {
namespace {

using test::Contrast;
using test::WaitUntil;

// Checks the theme's colours and sizes, from primary colours by name and palette contrast to how
// ApplyAppearance and ApplyScale reach open widgets and drawn controls. One table of names and
// colours feeds both the name lookup and the palette tests. The calculations work on plain values,
// while the widget tests change the appearance of the whole application, so each sets the look it
// measures instead of trusting what an earlier test left. Widgets follow the application through
// events, which is why measurements come after a wait.
struct NamedRgb {
    const char* name;
    QRgb rgb;
};
// The order matters, because PrimaryColorNames has to list the names in the same sequence. The
// values carry no alpha bits; QColor ignores the alpha of a QRgb and makes them opaque.
const NamedRgb kPrimaries[] = {
    {"red", 0xF44336},  {"orange", 0xFF9800}, {"yellow", 0xFFEB3B}, {"green", 0x8BC34A},
    {"blue", 0x296FF6}, {"purple", 0x9C27B0}, {"brown", 0x795548},  {"gray", 0x9E9E9E},
};

TEST(Theme, PrimaryColorsByName) {
    std::vector<std::string> names;
    for (const NamedRgb& row : kPrimaries) {
        names.emplace_back(row.name);
        EXPECT_EQ(PrimaryColorNamed(row.name), QColor(row.rgb)) << row.name;
    }
    EXPECT_EQ(PrimaryColorNames(), names);

    // Names match exactly: a capital, a trailing blank or another spelling is enough to fall back
    // to blue.
    for (const char* other : {"", "Red", "pink", "blue ", "grey"}) {
        EXPECT_EQ(PrimaryColorNamed(other), QColor(0x296FF6)) << '"' << other << '"';
    }
}

TEST(Theme, LightForegroundBelowTwoThirdsOfFullChannel) {
    // Channels are premultiplied by alpha (c * a / 65535 at 16 bits) before the comparison with
    // 0xAAAA; alpha itself is never compared, so a translucent light colour counts as dark.
    struct Row {
        const char* name;
        quint16 r, g, b, a;
        bool expected;
    };
    // The limit 0xAAAA is 43690, and one channel that reaches it is enough for false. In the last
    // row the alpha of 32768 roughly halves each channel: red becomes 32768 and green about 30198,
    // both under the limit, so the result is true although opaque yellow would give false.
    const Row rows[] = {
        {"each channel just below", 43689, 43689, 43689, 65535, true},
        {"red at the limit", 43690, 0, 0, 65535, false},
        {"green at the limit", 0, 43690, 0, 65535, false},
        {"blue at the limit", 0, 0, 43690, 65535, false},
        {"8-bit AA grey is the limit", 0xAAAA, 0xAAAA, 0xAAAA, 65535, false},
        {"8-bit A9 grey", 0xA9A9, 0xA9A9, 0xA9A9, 65535, true},
        {"black", 0, 0, 0, 65535, true},
        {"white", 65535, 65535, 65535, 65535, false},
        {"white at alpha 0xAAAA premultiplies to the limit", 65535, 65535, 65535, 0xAAAA, false},
        {"white at alpha 0xAAA9 premultiplies below", 65535, 65535, 65535, 0xAAA9, true},
        {"transparent white", 65535, 65535, 65535, 0, true},
        {"half-transparent yellow", 65535, 60395, 15163, 32768, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsLightForeground(QColor::fromRgba64(row.r, row.g, row.b, row.a)), row.expected)
            << row.name;
    }
}

TEST(Theme, PalettesKeepTextReadable) {
    for (const ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        for (const NamedRgb& primary : kPrimaries) {
            const bool dark = variant == ThemeVariant::Dark;
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + primary.name);
            const QPalette palette = MakePalette(variant, QColor(primary.rgb));
            // Without a group the lambda reads the Active colours; the inactive and disabled ones
            // have to be asked for.
            const auto color = [&](QPalette::ColorRole role,
                                   QPalette::ColorGroup group = QPalette::Active) {
                return palette.color(group, role);
            };
            // The variant must be recoverable from the finished palette whatever the primary
            // colour is.
            EXPECT_EQ(VariantOfPalette(palette), variant);
            EXPECT_EQ(color(QPalette::Highlight), QColor(primary.rgb));
            // A selection keeps its colour when its window loses the focus.
            EXPECT_EQ(color(QPalette::Highlight, QPalette::Inactive), QColor(primary.rgb));
            // No single text colour can pass for all primaries: black on purple reaches only about
            // 3.3:1 and white on yellow about 1.2:1, so the text has to be chosen to suit the
            // highlight.
            EXPECT_GE(Contrast(color(QPalette::HighlightedText), color(QPalette::Highlight)), 4.5);
            // Links stand on entries (Base) and on pages (Window).
            EXPECT_GE(Contrast(color(QPalette::Link), color(QPalette::Base)), 4.5);
            EXPECT_GE(Contrast(color(QPalette::Link), color(QPalette::Window)), 4.5);
            EXPECT_GE(Contrast(color(QPalette::Text), color(QPalette::Base)), 7.0);
            EXPECT_GE(Contrast(color(QPalette::WindowText), color(QPalette::Window)), 7.0);
            EXPECT_GE(Contrast(color(QPalette::ButtonText), color(QPalette::Button)), 7.0);
            EXPECT_GE(Contrast(color(QPalette::ToolTipText), color(QPalette::ToolTipBase)), 7.0);
            // Disabled text stays visible but reads weaker than enabled text.
            const double disabled = Contrast(color(QPalette::Text, QPalette::Disabled),
                                             color(QPalette::Base, QPalette::Disabled));
            EXPECT_GT(disabled, 1.5);
            // The upper bound is the enabled text of the same palette, not a fixed number, so it
            // holds for light and dark alike.
            EXPECT_LT(disabled, Contrast(color(QPalette::Text), color(QPalette::Base)));
            EXPECT_GE(Contrast(color(QPalette::HighlightedText, QPalette::Disabled),
                               color(QPalette::Highlight, QPalette::Disabled)),
                      3.0);
        }
    }
}

TEST(Theme, ThemeNamesAndTheDesktopPreference) {
    EXPECT_EQ(VariantOfPalette(MakePalette(ThemeVariant::Dark, Qt::red)), ThemeVariant::Dark);
    // Only the two roles that matter are set, as for a palette that MakePalette did not build; the
    // variant has to follow from window and text colours alone.
    QPalette paperLike;
    paperLike.setColor(QPalette::Window, Qt::white);
    paperLike.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(VariantOfPalette(paperLike), ThemeVariant::Light);
    QPalette night;
    night.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    night.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(VariantOfPalette(night), ThemeVariant::Dark);

    EXPECT_EQ(VariantForThemeName("dark"), ThemeVariant::Dark);
    EXPECT_EQ(VariantForThemeName("light"), ThemeVariant::Light);
    // The offscreen desktop is light; the program's own dark palette must not count as the
    // desktop's preference.
    ApplyAppearance("dark", "red");
    // A name other than the exact "dark" and "light" takes the desktop's variant, and that
    // includes "Dark" with a capital.
    for (const char* other : {"system", "", "Dark"}) {
        EXPECT_EQ(VariantForThemeName(other), ThemeVariant::Light) << '"' << other << '"';
    }
}

TEST(Theme, ApplyAppearanceRedressesOpenWindows) {
    // Opened before any row applies its look, so the window can get the new colours only by being
    // updated.
    QWidget window;
    window.show();
    struct Row {
        const char* theme;
        const char* color;
        ThemeVariant variant;
        QRgb highlight;
    };
    // The highlight differs from row to row, so the wait below cannot succeed on the previous
    // row's colours.
    const Row rows[] = {
        {"dark", "purple", ThemeVariant::Dark, 0x9C27B0},
        {"light", "no such colour", ThemeVariant::Light, 0x296FF6},
        {"system", "yellow", ThemeVariant::Light, 0xFFEB3B},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.theme) + " " + row.color);
        ApplyAppearance(row.theme, row.color);

        // Fusion, under the proxy that sizes its indicators.
        const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
        // The pointer is dereferenced next, so a style without the proxy ends the test here.
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->baseStyle()->name(), "fusion");
        const QPalette app = QApplication::palette();
        EXPECT_EQ(VariantOfPalette(app), row.variant);
        EXPECT_EQ(app.color(QPalette::Highlight), QColor(row.highlight));
        // The application's palette changes at once, but the open window receives it later.
        // Comparing Window as well as Highlight shows that the variant arrived along with the
        // primary colour.
        EXPECT_TRUE(WaitUntil([&] {
            return window.palette().color(QPalette::Highlight) == QColor(row.highlight) &&
                   window.palette().color(QPalette::Window) == app.color(QPalette::Window);
        }));
        const Appearance current = CurrentAppearance();
        // The requested names are kept as given: "no such colour" is still reported while the
        // window shows blue.
        EXPECT_EQ(current.themeName, row.theme);
        EXPECT_EQ(current.primaryColorName, row.color);
    }
}

TEST(Theme, CheckAndRadioIndicatorsGrowWithTheScale) {
    ApplyAppearance("light", "blue");
    QWidget window;
    auto* check = new QCheckBox(QStringLiteral("Write CSV"), &window);
    auto* radio = new QRadioButton(QStringLiteral("Option"), &window);
    window.show();
    // Asks the style for the indicator's rectangle without drawing anything. initFrom copies the
    // button's present state and font metrics, so the option is built anew for each measurement.
    const auto indicator = [](QAbstractButton& button) {
        QStyleOptionButton option;
        option.initFrom(&button);
        const auto element = qobject_cast<QCheckBox*>(&button) != nullptr
                                 ? QStyle::SE_CheckBoxIndicator
                                 : QStyle::SE_RadioButtonIndicator;
        return button.style()->subElementRect(element, &option, &button).size();
    };
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{check, radio}) {
        SCOPED_TRACE(button->text().toStdString());
        ApplyScale(1);
        // The new font reaches the button through events; measuring earlier would give the size
        // for the previous scale.
        ASSERT_TRUE(WaitUntil([&] { return button->font() == QApplication::font(); }));
        const QSize atOne = indicator(*button);

        ApplyScale(1.8f);
        ASSERT_TRUE(WaitUntil([&] { return button->font() == QApplication::font(); }));
        const QSize atLarge = indicator(*button);

        // The scale is 1.8 but 1.6 is enough, which allows for rounding to whole pixels: an
        // indicator of 14 would have to reach 22.4, where exact scaling gives 25.2.
        EXPECT_GE(atLarge.height(), atOne.height() * 1.6) << atOne.height();
        EXPECT_GE(atLarge.width(), atOne.width() * 1.6);
        // The button must also ask for enough height, or the larger indicator would be cut off.
        EXPECT_GE(button->sizeHint().height(), atLarge.height());
    }
    // Scale and theme outlive the window, so both are put back for later tests.
    ApplyScale(1);
    ApplyAppearance(kSystemDefaultTheme.name, "blue");
}

// The box of an unticked check box, as drawn: its outline stands out from the window around it
// and from the box's inside (3:1, as a control's boundary needs).
TEST(Theme, UntickedCheckBoxOutlineStandsOut) {
    for (const ThemeOption& theme : {kDarkTheme, kLightTheme}) {
        SCOPED_TRACE(std::string(theme.name));
        ApplyAppearance(theme.name, "blue");
        QWidget window;
        auto* check = new QCheckBox(QStringLiteral("Write CSV"), &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage drawn = check->grab().toImage();
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect box =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        // The box is in widget coordinates and is used directly as pixel positions, which fits a
        // grab with one pixel per unit. Outside the image pixelColor would give an invalid colour.
        ASSERT_TRUE(drawn.rect().contains(box));
        const QColor around = check->palette().color(QPalette::Window);
        // The box is unticked, so its centre shows the plain fill and no check mark.
        const QColor inside = drawn.pixelColor(box.center());
        // The outline's column on the box's left side, at mid-height.
        double outline = 0;
        // The line may fall on either of the first two columns, so the better one counts. Within a
        // column the weaker contrast decides: a pixel with 5:1 against the window but 2:1 against
        // the inside scores 2 and fails.
        for (int x = box.left(); x <= box.left() + 1; ++x) {
            const QColor pixel = drawn.pixelColor(x, box.center().y());
            outline = std::max(outline, std::min(Contrast(pixel, around), Contrast(pixel, inside)));
        }
        EXPECT_GE(outline, 3.0) << "window " << around.name().toStdString() << ", box "
                                << inside.name().toStdString();
        // The colour the theme computes has to pass by itself too, apart from how the style blends
        // it when drawing.
        EXPECT_GE(std::min(Contrast(CheckBoxOutline(check->palette()), around),
                           Contrast(CheckBoxOutline(check->palette()), inside)),
                  3.0);
    }
    ApplyAppearance(kSystemDefaultTheme.name, "blue");
}

}  // namespace
}  // namespace vendlore
