// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vendlore {

// An image carried inside the program: a name, the image's bytes, and the bytes of a copy
// scaled at build time to the largest size this use draws it at, which is what gets decoded.
struct StaticResource {
    QString name;
    QByteArray content;
    QByteArray drawn;
};

// The emblem, served as "Icon.png" (application icon) and "logo.png" (welcome page); both
// share the same embedded bytes, full size; each decodes its own copy.
const StaticResource& IconResource();
const StaticResource& LogoResource();

// True when the current theme is a light one, judged by its foreground colour.
bool isLight();

// An image with a variant per theme; name and content each follow the theme at the moment
// they are asked for.
struct ThemedResource {
    StaticResource dark;
    StaticResource light;

    QString Name() const { return isLight() ? light.name : dark.name; }
    QByteArray Content() const { return isLight() ? light.content : dark.content; }
    QByteArray Drawn() const { return isLight() ? light.drawn : dark.drawn; }
};

// The welcome page's logo: the emblem in both variants.
const ThemedResource& WelcomeLogo();

// The welcome logo's smallest size. The build makes the logo's copy of the emblem to fit
// kLogoDecodeFactor times that, which covers dense screens without the full-size emblem, and
// the icon's at kEmblemIconSide (src/ui/CMakeLists.txt); the logo decodes its copy at the
// size it is drawn.
inline const QSize kWelcomeLogoMinimum(292, 238);
inline constexpr int kLogoDecodeFactor = 3;
inline constexpr int kEmblemIconSide = 256;

}  // namespace vendlore
