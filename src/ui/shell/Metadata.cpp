// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/Metadata.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/desktop/AppName.h"
#include "ui/resources/DecodeImage.h"
#include "ui/resources/Resources.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

// Describes the application to the desktop. Metadata() builds its record on the first call and
// returns the same one from then on; RegisterMetadata copies parts of it into the QApplication and
// asks DecodeEmblemIcon for the icon, which arrives later through a callback.
const AppMetadata& Metadata() {
    static const AppMetadata metadata{
        .id = QStringLiteral("vendlore"),
        .name = QStringLiteral("Vendlore"),
        .version = QString::fromLatin1(build::kVersion),
        .build = build::kBuildNumber,
        .iconName = IconResource().name,
        .release = false,
        .custom = {},
    };
    return metadata;
}

void RegisterMetadata(QApplication& app) {
    const AppMetadata& metadata = Metadata();
    app.setApplicationName(QString::fromLatin1(build::kAppId));
    NameApplication(metadata.name);  // not Qt's display name: that would end every title
    app.setApplicationVersion(metadata.version);
    app.setDesktopFileName(QString::fromLatin1(build::kAppId));
    // The call does not wait for the icon; windows without one of their own take it on once it is
    // set.
    DecodeEmblemIcon(&app, [](const QIcon& icon) { QApplication::setWindowIcon(icon); });
}

// The decode delivers a QImage, which becomes a QPixmap only in the callback, as pixmaps belong to
// the GUI thread.
void DecodeEmblemIcon(QObject* context, std::function<void(const QIcon&)> use) {
    // The icon's own copy, already icon-sized.
    DecodeImageAsync(
        IconResource().drawn, QSize(kEmblemIconSide, kEmblemIconSide), context,
        [use = std::move(use)](const QImage& icon) { use(QIcon(QPixmap::fromImage(icon))); });
}

}  // namespace vendlore
