// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/appearance/Theme.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/appearance/Contrast.h"

namespace vendlore {
namespace {

// Turns a theme name and a primary colour name into a full palette and applies it to the
// application, along with a Fusion-based style and a scaled font. A single mutex-guarded state
// holds the current names and scale, plus the desktop's own palette and font, which each apply
// call captures before replacing anything. ApplyAppearance pushes the result of MakePalette to Qt,
// while CurrentPalette rebuilds a palette from the stored names on request. The mutex is not
// recursive, so name resolution, which may lock it, and the Qt setters run while it is free.
struct NamedColor {
    std::string_view name;
    QRgb rgb;
};

constexpr std::array<NamedColor, 8> kPrimaryColors{{
    {"red", 0xF44336},
    {"orange", 0xFF9800},
    {"yellow", 0xFFEB3B},
    {"green", 0x8BC34A},
    {"blue", 0x296FF6},
    {"purple", 0x9C27B0},
    {"brown", 0x795548},
    {"gray", 0x9E9E9E},
}};

constexpr QRgb kFallbackPrimary = 0x296FF6;

// The theme in force and the desktop's own palette. One per program; a later override of the
// theme for newly built widgets belongs here too.
class ThemeState {
public:
    static ThemeState& Instance() {
        static ThemeState state;
        return state;
    }

    // Guards every field below; functions whose names end in Locked expect the caller to hold it
    // already.
    std::mutex mutex;
    // Empty until an application object exists to ask. Once filled it is never replaced, so later
    // calls cannot mistake the program's own palette for the desktop's.
    std::optional<QPalette> desktopPalette;
    std::optional<QFont> desktopFont;
    Appearance current{std::string(kSystemDefaultTheme.name), "blue"};
    // Becomes true in the first ApplyAppearance that finds a QApplication, so later theme changes
    // replace only the palette.
    bool fusionSet = false;
};

void CaptureDesktopPaletteLocked(ThemeState& state) {
    if (!state.desktopPalette && QCoreApplication::instance() != nullptr) {
        state.desktopPalette = QGuiApplication::palette();
    }
}

// Has to run before the first setFont: ApplyScale multiplies this font, and an already scaled one
// would make the scales compound.
void CaptureDesktopFontLocked(ThemeState& state) {
    if (!state.desktopFont && QCoreApplication::instance() != nullptr) {
        state.desktopFont = QGuiApplication::font();
    }
}

// Linear blend per channel: amount 0 gives `from`, 1 gives `to`. Alpha is not carried over, so the
// result is opaque.
QColor Mix(const QColor& from, const QColor& to, double amount) {
    const auto blend = [amount](float a, float b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()));
}

// `color`, moved toward black or white just far enough to reach `minimum` contrast on both
// backgrounds, which lie on the same side of mid-grey (4.5 is what text needs).
QColor ReadableOn(const QColor& color, const QColor& background, const QColor& other,
                  double minimum = 4.5) {
    constexpr int kSteps = 50;
    // The direction is chosen from `background` alone, which is why `other` must lie on the same
    // side of mid-grey.
    const QColor target = InkOn(background);
    const auto readable = [&](const QColor& text) {
        return std::min(Contrast(text, background), Contrast(text, other)) >= minimum;
    };
    QColor result = color;
    for (int step = 1; step <= kSteps && !readable(result); ++step) {
        // Each step blends from the original colour, not from the last result, so the steps are
        // even 2% moves and step 50 lands on the target itself. A colour that is readable at the
        // start is returned untouched.
        result = Mix(color, target, static_cast<double>(step) / kSteps);
    }
    return result;
}

// Fusion with check and radio indicators that grow with the text: its own indicators keep
// their size at every scale. At the desktop's font size nothing changes.
class ScaledIndicatorStyle : public QProxyStyle {
public:
    // The proxy takes ownership of `fusion`. The height is kept at 1 or more because pixelMetric
    // divides by it.
    ScaledIndicatorStyle(QStyle* fusion, int referenceTextHeight)
        : QProxyStyle(fusion), referenceHeight_(std::max(1, referenceTextHeight)) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight: {
                // The option carries the font of the control being drawn, so it is preferred; the
                // widget's font and then the application's stand in when there is none.
                const int textHeight = option != nullptr ? option->fontMetrics.height()
                                       : widget != nullptr
                                           ? widget->fontMetrics().height()
                                           : QFontMetrics(QApplication::font()).height();
                // With a size of 14 and a reference height of 16, text 24 high gives 21. Text 8
                // high would give 7, but the larger value wins, so indicators never shrink below
                // Fusion's size.
                return std::max(size, static_cast<int>(std::lround(static_cast<double>(size) *
                                                                   textHeight / referenceHeight_)));
            }
            default: return size;
        }
    }

    // Fusion outlines an unticked box in a shade of the window colour that all but vanishes on
    // a dark window: the outline is drawn again where it stands out. A box with keyboard focus
    // keeps Fusion's highlighted outline.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || option == nullptr ||
            (option->state & State_HasFocus && option->state & State_KeyboardFocusChange)) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The half-pixel shift puts a one-pixel pen on pixel centres, which keeps the antialiased
        // lines sharp. With the rectangle shortened by one below, a 14-pixel box is outlined from
        // 0.5 to 13.5 and stays inside its own area.
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(CheckBoxOutline(option->palette)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    int referenceHeight_;  // the desktop font's text height: the scale 1 that `size` fits
};

// The two schemes below fill these by position, and all are of one type, so a changed order here
// would compile and silently swap colours.
struct Scheme {
    QColor window, windowText, base, alternateBase, button, light, midlight, mid, dark, shadow,
        placeholder, toolTipBase, toolTipText, disabledText;
};

const Scheme kLight{QColor(0xEF, 0xEF, 0xEF), QColor(0x1F, 0x1F, 0x1F), QColor(0xFF, 0xFF, 0xFF),
                    QColor(0xF6, 0xF6, 0xF6), QColor(0xEF, 0xEF, 0xEF), QColor(0xFF, 0xFF, 0xFF),
                    QColor(0xCA, 0xCA, 0xCA), QColor(0xB8, 0xB8, 0xB8), QColor(0x9F, 0x9F, 0x9F),
                    QColor(0x76, 0x76, 0x76), QColor(0x76, 0x76, 0x76), QColor(0xFF, 0xFF, 0xDC),
                    QColor(0x00, 0x00, 0x00), QColor(0x9F, 0x9F, 0x9F)};

// Window and base are both dark here, as both are light in the other scheme; ReadableOn relies on
// that when MakePalette passes it the pair.
const Scheme kDark{QColor(0x2D, 0x2D, 0x2D), QColor(0xE8, 0xE8, 0xE8), QColor(0x1E, 0x1E, 0x1E),
                   QColor(0x28, 0x28, 0x28), QColor(0x36, 0x36, 0x36), QColor(0x4A, 0x4A, 0x4A),
                   QColor(0x3E, 0x3E, 0x3E), QColor(0x26, 0x26, 0x26), QColor(0x1A, 0x1A, 0x1A),
                   QColor(0x0A, 0x0A, 0x0A), QColor(0x9A, 0x9A, 0x9A), QColor(0x3C, 0x3C, 0x3C),
                   QColor(0xE8, 0xE8, 0xE8), QColor(0x70, 0x70, 0x70)};

}  // namespace

// Built from the table on the first call and kept for the program's life, so the returned
// reference stays valid.
const std::vector<std::string>& PrimaryColorNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedColor& color : kPrimaryColors) {
            all.emplace_back(color.name);
        }
        return all;
    }();
    return names;
}

// The match is exact and case-sensitive: "red" is found, while "Red" falls back to blue.
QColor PrimaryColorNamed(std::string_view name) {
    const auto found = std::find_if(kPrimaryColors.begin(), kPrimaryColors.end(),
                                    [name](const NamedColor& color) { return color.name == name; });
    return QColor(found == kPrimaryColors.end() ? kFallbackPrimary : found->rgb);
}

bool IsLightForeground(QColor color) {
    const QRgba64 rgba = color.rgba64();
    // Scales a 16-bit channel by alpha, so transparency counts as darkness: opaque white keeps
    // 65535 and fails the limit, while fully transparent white gives 0 and passes.
    const auto premultiplied = [alpha = std::uint64_t{rgba.alpha()}](std::uint64_t channel) {
        return channel * alpha / 65535;
    };
    constexpr std::uint64_t kLimit = 0xAAAA;
    return premultiplied(rgba.red()) < kLimit && premultiplied(rgba.green()) < kLimit &&
           premultiplied(rgba.blue()) < kLimit;
}

QColor CheckBoxOutline(const QPalette& palette) {
    // Fusion's own outline, made just strong enough for a control's boundary (3:1).
    const QColor window = palette.color(QPalette::Window);
    // Divides the brightness by 1.4, then multiplies it by 1.1. A dark window at 45 gives about
    // 35, too close to its surroundings, so ReadableOn moves it further.
    const QColor fusion = window.darker(140).lighter(110);
    return ReadableOn(fusion, palette.color(QPalette::Base), window, 3.0);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    return Contrast(a, b);
}

// Equal luminances count as light, since the comparison is strict.
ThemeVariant VariantOfPalette(const QPalette& palette) {
    return RelativeLuminance(palette.color(QPalette::Window)) <
                   RelativeLuminance(palette.color(QPalette::WindowText))
               ? ThemeVariant::Dark
               : ThemeVariant::Light;
}

void CaptureDesktopPalette() {
    ThemeState& state = ThemeState::Instance();
    const std::lock_guard lock(state.mutex);
    CaptureDesktopPaletteLocked(state);
}

// Judges the captured palette rather than the application's present one, which may already be the
// program's own. Without an application nothing can be captured and the answer is light.
ThemeVariant DesktopThemeVariant() {
    ThemeState& state = ThemeState::Instance();
    const std::lock_guard lock(state.mutex);
    CaptureDesktopPaletteLocked(state);
    return state.desktopPalette ? VariantOfPalette(*state.desktopPalette) : ThemeVariant::Light;
}

ThemeVariant VariantForThemeName(std::string_view themeName) {
    if (themeName == kDarkTheme.name) {
        return ThemeVariant::Dark;
    }
    if (themeName == kLightTheme.name) {
        return ThemeVariant::Light;
    }
    // Takes the state's mutex, so this function must not be called with it held.
    return DesktopThemeVariant();
}

QPalette MakePalette(ThemeVariant variant, QColor primary) {
    const Scheme& s = variant == ThemeVariant::Dark ? kDark : kLight;
    // Links stand on entries and on pages alike.
    const QColor link = ReadableOn(primary, s.base, s.window);
    // Halfway to the window colour: for red in the light scheme, green channels of 67 and 239 give
    // 153.
    const QColor disabledHighlight = Mix(primary, s.window, 0.5);

    QPalette palette;
    // Active and inactive groups get the same colours, so a selection does not change when its
    // window loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool enabled = group != QPalette::Disabled;
        const QColor foreground = enabled ? s.windowText : s.disabledText;
        const QColor highlight = enabled ? primary : disabledHighlight;
        const std::pair<QPalette::ColorRole, QColor> roles[] = {
            {QPalette::Window, s.window},
            {QPalette::WindowText, foreground},
            {QPalette::Base, enabled ? s.base : s.window},
            {QPalette::AlternateBase, s.alternateBase},
            {QPalette::Text, foreground},
            {QPalette::Button, s.button},
            {QPalette::ButtonText, foreground},
            {QPalette::BrightText, Qt::white},
            {QPalette::Light, s.light},
            {QPalette::Midlight, s.midlight},
            {QPalette::Mid, s.mid},
            {QPalette::Dark, s.dark},
            {QPalette::Shadow, s.shadow},
            {QPalette::Highlight, highlight},
            {QPalette::HighlightedText, InkOn(highlight)},
            {QPalette::Link, enabled ? link : s.disabledText},
            {QPalette::LinkVisited, enabled ? link : s.disabledText},
            {QPalette::PlaceholderText, enabled ? s.placeholder : s.disabledText},
            {QPalette::ToolTipBase, s.toolTipBase},
            {QPalette::ToolTipText, s.toolTipText},
        };
        for (const auto& [role, color] : roles) {
            palette.setColor(group, role, color);
        }
    }
    return palette;
}

// Returns a copy made under the lock, so the caller can use the strings while another thread
// changes the theme.
Appearance CurrentAppearance() {
    ThemeState& state = ThemeState::Instance();
    const std::lock_guard lock(state.mutex);
    return state.current;
}

QPalette CurrentPalette() {
    // The lock is released again once this copy is made, which lets VariantForThemeName take it
    // for the desktop's variant.
    const Appearance current = CurrentAppearance();
    return MakePalette(VariantForThemeName(current.themeName),
                       PrimaryColorNamed(current.primaryColorName));
}

// The views are copied into the state's own strings, so the caller's buffers may go afterwards.
// The scale stays as it was.
void OverrideTheme(std::string_view themeName, std::string_view primaryColorName) {
    ThemeState& state = ThemeState::Instance();
    const std::lock_guard lock(state.mutex);
    state.current.themeName = themeName;
    state.current.primaryColorName = primaryColorName;
}

void ApplyScale(float scale) {
    // The cast gives null both without an application and with one that has no widgets; the stored
    // scale is then left unchanged too.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    // Zero, negative, NaN and infinite scales all become 1.0 here, before anything is stored.
    const float effective = scale > 0 && std::isfinite(scale) ? scale : 1.0f;
    ThemeState& state = ThemeState::Instance();
    QFont font;
    {
        const std::lock_guard lock(state.mutex);
        CaptureDesktopFontLocked(state);
        state.current.scale = effective;
        // Starting from the desktop font keeps calls independent: for 10 points, a scale of 1.5
        // gives 15 and a following 2.0 gives 20, not 30.
        font = *state.desktopFont;
    }
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * effective);
    } else if (font.pixelSize() > 0) {
        // A font set in pixels reports a point size of -1 and is scaled here instead. Sizes are
        // whole pixels, so 13 at 1.25 becomes 16, and never less than 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * effective))));
    }
    QApplication::setFont(font);  // outside the lock, like setPalette
}

void ApplyAppearance(std::string_view themeName, std::string_view primaryColorName) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;  // nothing on screen to dress
    }
    // Resolved before the lock below, because a name that follows the desktop locks the same
    // mutex.
    const ThemeVariant variant = VariantForThemeName(themeName);
    ThemeState& state = ThemeState::Instance();
    bool setFusion = false;
    QFont desktopFont;
    {
        const std::lock_guard lock(state.mutex);
        CaptureDesktopPaletteLocked(state);
        CaptureDesktopFontLocked(state);
        desktopFont = *state.desktopFont;
        state.current.themeName = themeName;
        state.current.primaryColorName = primaryColorName;
        // The exchange returns the old flag while setting it, so only one call gets true, even if
        // two threads were to race here.
        setFusion = !std::exchange(state.fusionSet, true);
    }
    // Outside the lock: both send events to every widget, whose handlers may ask for the theme.
    if (setFusion) {
        // Measured on the desktop font, not the application's, because ApplyScale may already have
        // enlarged the latter and that size would then count as scale 1.
        QApplication::setStyle(new ScaledIndicatorStyle(
            QStyleFactory::create(QStringLiteral("Fusion")), QFontMetrics(desktopFont).height()));
    }
    // Set after the style, so the palette is in place last, whatever the style change does to
    // colours.
    QApplication::setPalette(MakePalette(variant, PrimaryColorNamed(primaryColorName)));
}

}  // namespace vendlore
