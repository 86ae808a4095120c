#pragma once

#include <QByteArray>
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

}  // namespace vendlore
