// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/WelcomePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/desktop/Browser.h"
#include "platform/log/ErrorLog.h"
#include "ui/pages/FetchNews.h"
#include "ui/resources/Resources.h"
#include "ui/widgets/LinkLabel.h"
#include "ui/widgets/LogoView.h"
#include "ui/widgets/MessageGrid.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Builds the welcome page as a new widget tree, in one of three arrangements chosen by the news
// service's answers. welcomeScreen asks for a message first and for a newer version only when that
// request was answered without one, so a message takes precedence over an update link and a failed
// first request leads to the plain page. The small builders return widgets without a parent;
// Centered and CenteredBox place them in layouts, which gives them an owner. The page returned has
// no parent yet, so the caller must take it over.
enum class Layout { Message, Update, Plain };

QString Headline(Layout layout) {
    const QString site = QString::fromUtf8(build::kSiteName);
    return QStringLiteral("Welcome to the ") + site +
           (layout == Layout::Plain ? QStringLiteral(" client") : QStringLiteral(" Client"));
}

QLabel* MakeHeadline(Layout layout) {
    auto* headline = new QLabel(Headline(layout));
    headline->setObjectName(QStringLiteral("headline"));
    headline->setTextFormat(Qt::PlainText);
    headline->setAlignment(Qt::AlignCenter);
    QFont bold;  // only the weight: the size follows the application's scale
    bold.setBold(true);
    headline->setFont(bold);
    return headline;
}

// A clickable link; without a valid target it shows the same but opens nothing.
LinkLabel* MakeLink(const QString& objectName, const QString& text, const QString& target) {
    // Parsed while the page is built, so a bad target is logged once here and not at each click.
    const std::optional<QUrl> url = parseURL(target);
    auto* link = new LinkLabel(text);
    link->setObjectName(objectName);
    link->setAccessibleName(text);
    if (url) {
        // The URL is captured by value because the local one is gone by the time of a click; with
        // the link as context, the connection ends with the label.
        QObject::connect(link, &LinkLabel::activated, link, [target = *url] {
            if (!OpenInBrowser(target)) {
                LogToolkitError("Failed to open URL", Error{target.toString().toStdString()});
            }
        });
    }
    return link;
}

// The server's message in fixed-width text: one row per line, never wrapped.
MessageGrid* MakeMessageGrid(const std::string& message) {
    auto* grid = new MessageGrid(QString::fromStdString(message));
    grid->setObjectName(QStringLiteral("messageGrid"));
    grid->setAccessibleName(QStringLiteral("Server message"));
    return grid;
}

QLabel* MakeVersionLabel() {
    auto* label =
        new QLabel(QStringLiteral("Version: ") + QString::fromLatin1(build::kClientVersion));
    label->setObjectName(QStringLiteral("versionLabel"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Shows the child at its minimum size in the middle of the row.
QWidget* Centered(QWidget* child) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(child);
    layout->addStretch();
    // Fixed holds the child to its size hint, so spare width goes to the two stretches instead of
    // widening it.
    child->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

// The rows in a box kept at its minimum size, standing in the middle of the page.
QWidget* CenteredBox(const std::vector<QWidget*>& rows) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("welcomeBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // The box's minimum follows that of its rows, so a small window cannot squeeze them into each
    // other.
    boxLayout->setSizeConstraint(QLayout::SetMinimumSize);
    for (QWidget* row : rows) {
        boxLayout->addWidget(row);
    }
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* outer = new QVBoxLayout(page);
    outer->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addStretch();
    middle->addWidget(box);
    middle->addStretch();
    outer->addLayout(middle);
    outer->addStretch();
    return page;
}

}  // namespace

std::optional<QUrl> parseURL(const QString& text) {
    // Strict mode refuses what the default mode would repair, such as the lone percent sign in
    // "100%". An empty text is invalid as well.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        LogToolkitError("Could not parse URL", Error{url.errorString().toStdString()});
        return std::nullopt;
    }
    return url;
}

QWidget* welcomeScreen(const PageContext& context) {
    auto* logo = new LogoView(WelcomeLogo(), kWelcomeLogoMinimum);
    logo->setObjectName(QStringLiteral("logo"));
    QWidget* site =
        Centered(MakeLink(QStringLiteral("siteLink"), QString::fromUtf8(build::kSiteName),
                          QString::fromUtf8(build::kWebsiteUrl)));
    QWidget* version = Centered(MakeVersionLabel());

    const std::optional<News> message = FetchNews(context.window, Message, context.release);
    if (message && message->update) {
        return CenteredBox({MakeHeadline(Layout::Message), Centered(MakeMessageGrid(message->text)),
                            logo, site, version});
    }
    // Without an answer to the first request the second is skipped, so a failing service is asked
    // once per page, not twice.
    const std::optional<News> check =
        message ? FetchNews(context.window, Check, context.release) : std::nullopt;
    if (check && check->update) {
        // The server supplies only the version text shown; the link's target is fixed in the
        // build.
        LinkLabel* update = MakeLink(
            QStringLiteral("updateLink"),
            QStringLiteral("Download Latest Version: ") + QString::fromStdString(check->text),
            QString::fromUtf8(build::kDownloadUrl));
        return CenteredBox({MakeHeadline(Layout::Update), Centered(update), logo, site, version});
    }
    return CenteredBox({MakeHeadline(Layout::Plain), logo, site, version});
}

}  // namespace vendlore
