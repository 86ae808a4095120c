#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPalette>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "ui/UiHarness.h"
#include "ui/pages/WelcomePage.h"
#include "ui/resources/Resources.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

using WelcomePage = test::UiHarness;
using test::kMessagePath;
using test::kVersionPath;
using test::VisibleText;

TEST_F(WelcomePage, LayoutFollowsTheNewsAndShowsOutsideTextLiterally) {
    const QString site = QString::fromUtf8(build::kSiteName);
    struct Row {
        const char* name;
        std::optional<std::string> version;  // nothing: 404
        std::optional<std::string> message;
        QString headline;
        std::optional<QString> grid;  // the message grid's visible text
        int gridRows;
        std::optional<QString> updateLink;  // the update link's visible text
        int boxRows;
        std::vector<std::string> requests;
    };
    const QString client = "Welcome to the " + site + " Client";
    const Row rows[] = {
        {"message, newer version too",
         "v0.7.0",
         "Servers down\nat noon",
         client,
         "Servers down\nat noon",
         2,
         std::nullopt,
         5,
         {kMessagePath}},
        {"newer version",
         "v0.7.0\n",
         std::nullopt,
         client,
         std::nullopt,
         0,
         "Download Latest Version: v0.7.0",
         5,
         {kMessagePath, kVersionPath}},
        {"no news",
         "v0.6.2",
         std::nullopt,
         "Welcome to the " + site + " client",
         std::nullopt,
         0,
         std::nullopt,
         4,
         {kMessagePath, kVersionPath}},
        {"markup in the message",
         "v0.6.2",
         "<b>x</b>",
         client,
         "<b>x</b>",
         1,
         std::nullopt,
         5,
         {kMessagePath}},
        {"markup in the version",
         "<i>v</i>",
         std::nullopt,
         client,
         std::nullopt,
         0,
         "Download Latest Version: <i>v</i>",
         5,
         {kMessagePath, kVersionPath}},
        {"empty message answered with 200",
         "v0.7.0",
         "",
         client,
         "",
         1,  // one empty row
         std::nullopt,
         5,
         {kMessagePath}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TlsTestServer server;
        if (row.version) {
            server.Respond(kVersionPath, test::CannedResponse{.body = *row.version});
        }
        if (row.message) {
            server.Respond(kMessagePath, test::CannedResponse{.body = *row.message});
        }
        ReleaseOptions release = release_;
        release.versionUrl = server.Url(kVersionPath);
        release.messageUrl = server.Url(kMessagePath);
        release.http.caBundle = server.caBundle();
        QWidget host;
        PageContext context;
        context.window = &host;
        context.preferences = &preferences_;
        context.release = release;
        const std::unique_ptr<QWidget> page(welcomeScreen(context));
        ASSERT_NE(page, nullptr);
        page->show();

        const auto* headline = page->findChild<QLabel*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(VisibleText(*headline), row.headline);

        const auto* grid = page->findChild<QLabel*>("messageGrid");
        ASSERT_EQ(grid != nullptr, row.grid.has_value());
        if (grid != nullptr) {
            EXPECT_EQ(VisibleText(*grid), *row.grid);
            // Laid out as many text rows as the message has lines: no wrapping, no joining.
            const int lineSpacing = QFontMetrics(grid->font()).lineSpacing();
            EXPECT_GT(grid->sizeHint().height(), (row.gridRows - 1) * lineSpacing);
            EXPECT_LT(grid->sizeHint().height(), (row.gridRows + 1) * lineSpacing);
        }

        const auto* update = page->findChild<QLabel*>("updateLink");
        ASSERT_EQ(update != nullptr, row.updateLink.has_value());
        if (update != nullptr) {
            EXPECT_EQ(VisibleText(*update), *row.updateLink);
            EXPECT_EQ(update->accessibleName(), *row.updateLink);
        }

        const auto* siteLink = page->findChild<QLabel*>("siteLink");
        ASSERT_NE(siteLink, nullptr);
        EXPECT_EQ(VisibleText(*siteLink), site);
        const auto* version = page->findChild<QLabel*>("versionLabel");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(VisibleText(*version),
                  QStringLiteral("Version: ") + QString::fromLatin1(build::kClientVersion));
        EXPECT_NE(page->findChild<QWidget*>("logo"), nullptr);

        const auto* box = page->findChild<QWidget*>("welcomeBox");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->layout(), nullptr);
        EXPECT_EQ(box->layout()->count(), row.boxRows);

        std::vector<std::string> requests;
        for (const test::RecordedRequest& request : server.Requests()) {
            requests.push_back(request.target);
        }
        EXPECT_EQ(requests, row.requests);
    }
}

TEST(UiResources, IsLightFollowsTheApplicationForeground) {
    struct Row {
        quint16 channel;
        bool light;
    };
    const QPalette saved = QApplication::palette();
    for (const Row row : {Row{43689, true}, Row{43690, false}}) {
        SCOPED_TRACE(row.channel);
        QPalette palette = saved;
        palette.setColor(QPalette::Active, QPalette::WindowText,
                         QColor::fromRgba64(row.channel, row.channel, row.channel));
        QApplication::setPalette(palette);
        EXPECT_EQ(isLight(), row.light);
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace vendlore
