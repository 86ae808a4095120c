#include "ui/shell/Startup.h"

#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "ui/FetchNews.h"

namespace vendlore {
void AnnounceNews(QWidget* window, const ReleaseOptions& release) {
    const QPointer<QWidget> alive(window);
    const std::optional<News> update = FetchNews(Check, release);
    const std::optional<News> message = update ? FetchNews(Message, release) : std::nullopt;
    if (!alive || !message) {
        return;  // the client is closing
    }
    if (update->update) {
        ShowInformation(window, QStringLiteral("Update Available"),
                        QStringLiteral("version ") + QString::fromStdString(update->text) +
                            QStringLiteral(" is available\nGo to the Welcome page for details"));
    }
    if (message->update) {
        ShowInformation(window, QStringLiteral("Vendlore Message"), QString::fromStdString(message->text));
    }
}

}  // namespace vendlore
