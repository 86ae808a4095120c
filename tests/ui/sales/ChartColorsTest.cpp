// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_support/Contrast.h"
#include "gui_support/QtPrinters.h"
#include "platform/appearance/Theme.h"
#include "ui/sales/ChartColors.h"

namespace vendlore {
namespace {

int HueDistance(const QColor& a, const QColor& b) {
    const int d = std::abs(a.hsvHue() - b.hsvHue()) % 360;
    return std::min(d, 360 - d);
}

bool Grey(const QColor& color) {
    return color.hsvSaturationF() < 0.15f;
}

// Two lines are told apart when their hues lie a third of the wheel apart, or when one is grey
// and the other clearly coloured; each stands out from the background as a graphic must (3:1).
void ExpectDistinctAndSeen(const ChartLook& look, const QColor& main) {
    EXPECT_GE(test::Contrast(look.sold, look.background), 3.0) << look.sold.name().toStdString();
    EXPECT_GE(test::Contrast(look.bought, look.background), 3.0)
        << look.bought.name().toStdString();
    if (Grey(look.sold) || Grey(look.bought)) {
        EXPECT_NE(Grey(look.sold), Grey(look.bought));
        EXPECT_GE(std::max(look.sold.hsvSaturationF(), look.bought.hsvSaturationF()), 0.4f);
    } else {
        EXPECT_GE(HueDistance(look.sold, look.bought), 120)
            << look.sold.name().toStdString() << " " << look.bought.name().toStdString();
    }
    // Sales keep the main colour's hue.
    if (!Grey(main)) {
        EXPECT_LE(HueDistance(look.sold, main), 15) << look.sold.name().toStdString();
    }
}

TEST(ChartColors, LinesStayDistinctWhateverTheMainColour) {
    std::vector<std::pair<std::string, QColor>> mains;
    for (const std::string& name : PrimaryColorNames()) {
        mains.emplace_back(name, PrimaryColorNamed(name));
    }
    for (int hue = 0; hue < 360; hue += 10) {  // and round the whole wheel
        mains.emplace_back("hue " + std::to_string(hue), QColor::fromHsv(hue, 230, 230));
    }
    for (const ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
        for (const auto& [name, main] : mains) {
            SCOPED_TRACE(name + (variant == ThemeVariant::Dark ? " dark" : " light"));
            const QPalette palette = MakePalette(variant, main);
            const ChartLook look = ChartLookOf(palette);
            EXPECT_EQ(look.background, palette.color(QPalette::Base));
            EXPECT_EQ(look.ink, palette.color(QPalette::Text));
            ExpectDistinctAndSeen(look, palette.color(QPalette::Highlight));
        }
    }
}

}  // namespace
}  // namespace vendlore
