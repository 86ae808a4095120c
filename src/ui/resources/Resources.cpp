// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/resources/Resources.h"

#include <QApplication>
#include <QPalette>
#include <QResource>

#include "platform/appearance/Theme.h"

namespace vendlore {
namespace {

// The bytes where the program carries them, not a copy: the build stores these images
// uncompressed (src/ui/CMakeLists.txt), and pages of them that nothing decodes are never read.
QByteArray Bytes(const QString& path) {
    return QResource(path).uncompressedData();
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
