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
    DecodeEmblemIcon(&app, [](const QIcon& icon) { QApplication::setWindowIcon(icon); });
}

void DecodeEmblemIcon(QObject* context, std::function<void(const QIcon&)> use) {
    // The welcome logo's decode of the same bytes, shared, then made icon-sized.
    DecodeImageAsync(IconResource().content, kWelcomeLogoMinimum * kLogoDecodeFactor, context,
                     [use = std::move(use)](const QImage& emblem) {
                         const QImage icon =
                             emblem.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                         use(QIcon(QPixmap::fromImage(icon)));
                     });
}

}  // namespace vendlore
