#include "ui/resources/Resources.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

#include "platform/appearance/Theme.h"

namespace vendlore {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

const StaticResource& IconResource() {
    static const StaticResource icon{QStringLiteral("Icon.png"),
                                     Bytes(QStringLiteral(":/vendlore/emblem.png")),
                                     Bytes(QStringLiteral(":/vendlore/emblem-icon.png"))};
    return icon;
}

const StaticResource& LogoResource() {
    static const StaticResource logo{QStringLiteral("logo.png"), IconResource().content,
                                     Bytes(QStringLiteral(":/vendlore/emblem-logo.png"))};
    return logo;
}

bool isLight() {
    return IsLightForeground(QApplication::palette().color(QPalette::Active, QPalette::WindowText));
}

const ThemedResource& WelcomeLogo() {
    static const ThemedResource logo{LogoResource(), LogoResource()};
    return logo;
}

}  // namespace vendlore
