#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vendlore {

// An image carried inside the program: a name and the image's bytes.
struct StaticResource {
    QString name;
    QByteArray content;
};

// The emblem, served as "Icon.png" (application icon) and "logo.png" (welcome page); both
// share the same embedded bytes.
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
};

// The welcome page's logo: the emblem in both variants.
const ThemedResource& WelcomeLogo();

// The welcome logo's smallest size. Its image is decoded at kLogoDecodeFactor times that, which
// covers dense screens without holding the full-size emblem; the window icon is made from the
// same decode, so the emblem is decoded once.
inline const QSize kWelcomeLogoMinimum(292, 238);
inline constexpr int kLogoDecodeFactor = 3;

}  // namespace vendlore
