// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPalette>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vendlore {

enum class ThemeVariant { Light, Dark };

// A theme as the appearance editor offers it (`label`) and as the settings file stores it.
struct ThemeOption {
    std::string_view label;
    std::string_view name;
};
inline constexpr ThemeOption kDarkTheme{"dark", "dark"};
inline constexpr ThemeOption kLightTheme{"light", "light"};
// Stored as the empty name; it follows the desktop's light or dark preference, as every name
// other than "dark" and "light" does.
inline constexpr ThemeOption kSystemDefaultTheme{"system default", ""};
// In the order they are offered.
inline constexpr std::array<ThemeOption, 3> kThemeOptions{kDarkTheme, kLightTheme,
                                                          kSystemDefaultTheme};

// The eight named primary colours, in the order they are offered.
const std::vector<std::string>& PrimaryColorNames();
// The colour of a name from PrimaryColorNames(); any other name gives blue.
QColor PrimaryColorNamed(std::string_view name);

// True when the colour's red, green and blue, premultiplied by its alpha at 16 bits, are each
// below 0xAAAA: a dark colour that wants a light foreground. Alpha itself is not compared.
bool IsLightForeground(QColor color);

// The outline of a check box's box: at least 3:1 against the box (Base) and the window around it.
QColor CheckBoxOutline(const QPalette& palette);

// The WCAG contrast ratio of two colours, from 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Dark when the palette's window colour is darker than its text colour.
ThemeVariant VariantOfPalette(const QPalette& palette);
// Keeps the platform's own palette for the system default theme; call before anything sets the
// application palette (ApplyAppearance does it too). Only the first call counts.
void CaptureDesktopPalette();
// The desktop's light/dark preference, as its palette shows it.
ThemeVariant DesktopThemeVariant();
// "dark" and "light" name themselves; any other name, the system default's included, follows
// the desktop.
ThemeVariant VariantForThemeName(std::string_view themeName);

// A Fusion palette of the variant; `primary` drives selection, links and focus frames.
QPalette MakePalette(ThemeVariant variant, QColor primary);

struct Appearance {
    std::string themeName;
    std::string primaryColorName;
    float scale = 1.0f;  // 0 or less is never stored: it reads as 1.0
};
// What the last ApplyAppearance, ApplyScale or OverrideTheme set (before any: the system
// default theme, "blue", 1.0).
Appearance CurrentAppearance();
// The palette for widgets built now: the current theme and primary colour, overridden or not.
QPalette CurrentPalette();

// Replaces, under the appearance lock, the theme and primary colour that CurrentAppearance()
// and CurrentPalette() report from now on. Open windows keep their look; nothing is written.
void OverrideTheme(std::string_view themeName, std::string_view primaryColorName);

// Sets the Fusion style (once) and the application palette, so every open window follows.
// GUI thread only.
void ApplyAppearance(std::string_view themeName, std::string_view primaryColorName);
// Sets the application font to the desktop's default size times `scale` (0 or less: 1.0), so
// text and widgets of every open window resize. GUI thread only.
void ApplyScale(float scale);

}  // namespace vendlore
