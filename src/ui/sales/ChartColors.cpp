// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sales/ChartColors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/appearance/Theme.h"

namespace vendlore {
namespace {

constexpr double kLineContrast = 3.0;

// Hues for the buys' line, no two neighbours more than 120 degrees apart: one of them lies at
// least 120 degrees from any hue.
constexpr std::array<int, 5> kBuyHues{30, 150, 210, 270, 330};

int HueDistance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// `color`, moved toward `ink` just far enough to stand out from `background`.
QColor SeenOn(const QColor& color, const QColor& background, const QColor& ink) {
    constexpr int kSteps = 40;
    QColor result = color;
    for (int step = 1; step <= kSteps && ContrastRatio(result, background) < kLineContrast;
         ++step) {
        const double t = static_cast<double>(step) / kSteps;
        const auto blend = [t](float from, float to) { return from + (to - from) * t; };
        result =
            QColor::fromRgbF(blend(color.redF(), ink.redF()), blend(color.greenF(), ink.greenF()),
                             blend(color.blueF(), ink.blueF()));
    }
    return result;
}

// The hue farthest from `sold`'s; for a grey main colour, the first.
int BuyHue(const QColor& sold) {
    const int hue = sold.hsvHue();
    if (hue < 0) {
        return kBuyHues.front();
    }
    return *std::max_element(kBuyHues.begin(), kBuyHues.end(), [hue](int a, int b) {
        return HueDistance(a, hue) < HueDistance(b, hue);
    });
}

}  // namespace

ChartLook ChartLookOf(const QPalette& palette) {
    ChartLook look;
    look.background = palette.color(QPalette::Base);
    look.ink = palette.color(QPalette::Text);
    look.axis = palette.color(QPalette::Mid);
    look.grid = look.ink;
    look.grid.setAlpha(40);
    const bool dark = VariantOfPalette(palette) == ThemeVariant::Dark;
    look.sold = SeenOn(palette.color(QPalette::Highlight), look.background, look.ink);
    // Strong on a light background, lighter on a dark one.
    const QColor buy = dark ? QColor::fromHsv(BuyHue(look.sold), 150, 255)
                            : QColor::fromHsv(BuyHue(look.sold), 255, 190);
    look.bought = SeenOn(buy, look.background, look.ink);
    return look;
}

}  // namespace vendlore
