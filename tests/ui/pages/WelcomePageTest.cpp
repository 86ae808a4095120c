// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"
#include "support/CaptureStderr.h"
#include "ui/UiHarness.h"
#include "ui/pages/WelcomePage.h"
#include "ui/resources/Resources.h"
#include "ui/widgets/LinkLabel.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

using WelcomePage = test::UiHarness;
using test::kMessagePath;
using test::kVersionPath;
using test::VisibleText;

// Checks the welcome screen: which widgets it builds from the service's two answers, how they
// follow theme and scale, and what keyboard and screen reader users reach. The first test gives
// each row its own local TLS server, points the release addresses at it, builds the page and reads
// the widgets and the recorded requests without waiting, so the answers have to be in when the
// page is built. The WelcomeLook tests show the page in an active window instead. Appearance,
// scale and palette belong to the whole application, so tests that change them set them back.
TEST_F(WelcomePage, LayoutFollowsTheNewsAndShowsOutsideTextLiterally) {
    const QString site = QString::fromUtf8(build::kSiteName);
    // The optional fields keep a missing widget apart from one with empty text: nullopt means the
    // page must not contain it.
    struct Row {
        const char* name;
        std::optional<std::string> version;  // nothing: 404
        std::optional<std::string> message;
        QString headline;
        std::optional<QString> grid;  // the message grid's visible text
        // Not looked at when `grid` is nullopt.
        int gridRows;
        std::optional<QString> updateLink;  // the update link's visible text
        // Items in the box's layout: 4 without news and 5 with either the message or the update
        // link. The two are not shown together.
        int boxRows;
        // Paths in the order they were asked for. The message comes first, and the version is
        // requested only if there is no message.
        std::vector<std::string> requests;
    };
    const QString client = "Welcome to the " + site + " Client";
    // A message wins over a newer version, which is then not even requested. An empty body
    // answered with 200 still counts as a message, unlike a 404. The line feed after "v0.7.0" does
    // not reach the link, and tags from the server appear as typed. The "no news" row relies on
    // v0.6.2 counting as current.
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
        // A copy, so only the two addresses and the certificates change. The client needs the test
        // server's CA bundle to accept its certificate.
        ReleaseOptions release = release_;
        release.versionUrl = server.Url(kVersionPath);
        release.messageUrl = server.Url(kMessagePath);
        release.http.caBundle = server.caBundle();
        QWidget host;
        PageContext context;
        context.window = &host;
        context.preferences = &preferences_;
        context.release = release;
        // The page comes without a parent, so the pointer owns it. It is declared after `host` and
        // `context` and is therefore destroyed before them.
        const std::unique_ptr<QWidget> page(welcomeScreen(context));
        ASSERT_NE(page, nullptr);
        page->show();

        const auto* headline = page->findChild<QLabel*>("headline");
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(VisibleText(*headline), row.headline);

        const auto* grid = page->findChild<QPlainTextEdit*>("messageGrid");
        // Checks both directions: the grid has to be there when expected and absent otherwise.
        ASSERT_EQ(grid != nullptr, row.grid.has_value());
        if (grid != nullptr) {
            EXPECT_EQ(grid->toPlainText(), *row.grid);
            // Laid out as many text rows as the message has lines: no wrapping, no joining.
            const int lineSpacing = QFontMetrics(grid->font()).lineSpacing();
            // Leaves room for margins of less than one row. For two rows and a line spacing of 20,
            // the height must lie between 20 and 60; a message joined into one line or wrapped
            // into more would tend to leave that range.
            EXPECT_GT(grid->sizeHint().height(), (row.gridRows - 1) * lineSpacing);
            EXPECT_LT(grid->sizeHint().height(), (row.gridRows + 1) * lineSpacing);
        }

        const auto* update = page->findChild<QLabel*>("updateLink");
        ASSERT_EQ(update != nullptr, row.updateLink.has_value());
        if (update != nullptr) {
            EXPECT_EQ(VisibleText(*update), *row.updateLink);
            // A screen reader gets the same words as the eye, without the markup that makes the
            // link.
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

// A page in a window of its own, built over what the service answers.
class WelcomeLook : public test::UiHarness {
protected:
    // Starts each test from a known look, whatever the test before it left behind.
    void SetUp() override {
        ApplyAppearance("light", "blue");
        ApplyScale(1);
    }
    void TearDown() override {
        ApplyAppearance(kSystemDefaultTheme.name, "blue");
        ApplyScale(1);
    }

    // Returns the page, which the window owns once the layout has taken it in. A second call needs
    // the old layout deleted first, because a widget keeps the layout it has and would not take
    // the new one.
    QWidget* Show(const std::optional<std::string>& version,
                  const std::optional<std::string>& message) {
        // The answers have to be set before welcomeScreen, which asks for them while it builds the
        // page.
        Answer(version, message);
        PageContext context;
        context.window = &window_;
        context.preferences = &preferences_;
        context.release = release_;
        QWidget* page = welcomeScreen(context);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(page);
        window_.show();
        window_.activateWindow();
        // Focus and Tab work only in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
        return page;
    }

    QWidget window_;
};

// Whether `widget` as drawn now shows `color` (within a small tolerance) anywhere.
bool Shows(QWidget& widget, QColor color) {
    // Grabbing draws the widget afresh, so this looks at real pixels and not at what the palette
    // claims. The conversion gives 8-bit channels to compare.
    const QImage look = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x) {
            const QRgb pixel = look.pixel(x, y);
            // Each channel may be off by 2, so a red of 100 matches 98 to 102. One matching pixel
            // is enough, since smoothed letter edges blend with the background and only the core
            // of a stroke has the full colour.
            if (std::abs(qRed(pixel) - color.red()) <= 2 &&
                std::abs(qGreen(pixel) - color.green()) <= 2 &&
                std::abs(qBlue(pixel) - color.blue()) <= 2) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(WelcomeLook, EveryTextFollowsTheThemeAndTheScaleAtOnce) {
    struct Row {
        const char* name;
        std::optional<std::string> message;
        const char* link;  // the link besides the site link
    };
    const Row rows[] = {
        {"newer version", std::nullopt, "updateLink"},
        {"message", "Servers down\nat noon", nullptr},
    };
    // Worked out from the palette itself, so the test holds if the theme's colours are changed.
    const QColor lightLink =
        MakePalette(ThemeVariant::Light, PrimaryColorNamed("blue")).color(QPalette::Link);
    const QPalette dark = MakePalette(ThemeVariant::Dark, PrimaryColorNamed("purple"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyAppearance("light", "blue");
        ApplyScale(1);
        // The page is built in the light look and switched afterwards, which tests an open page
        // and not one made for the dark look. The message row gets no update link even for v9.9.9,
        // because the message hides it.
        QWidget* page = Show("v9.9.9", row.message);
        std::vector<LinkLabel*> links{page->findChild<LinkLabel*>("siteLink")};
        if (row.link != nullptr) {
            links.push_back(page->findChild<LinkLabel*>(row.link));
        }
        for (LinkLabel* link : links) {
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(Shows(*link, lightLink));
        }

        ApplyAppearance("dark", "purple");
        ApplyScale(1.8f);

        // Read after ApplyScale, so it is the enlarged size that each text has to take over.
        const double size = QApplication::font().pointSizeF();
        std::vector<QWidget*> texts;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            texts.push_back(label);
        }
        for (QPlainTextEdit* grid : page->findChildren<QPlainTextEdit*>()) {
            texts.push_back(grid);
        }
        for (QWidget* text : texts) {
            SCOPED_TRACE(text->objectName().toStdString());
            // Laid out again at the new size, not only given the new font.
            EXPECT_TRUE(test::WaitUntil([&] {
                return text->font().pointSizeF() == size &&
                       text->height() >= QFontMetrics(text->font()).height();
            })) << text->font().pointSizeF()
                << " against " << size << ", height " << text->height();
        }
        for (LinkLabel* link : links) {
            SCOPED_TRACE(link->objectName().toStdString());
            EXPECT_TRUE(Shows(*link, dark.color(QPalette::Link)));
            // The new colour alone is not enough: a leftover of the old link colour would mean
            // that part of the text kept its former look.
            EXPECT_FALSE(Shows(*link, lightLink));
        }
        if (auto* grid = page->findChild<QPlainTextEdit*>("messageGrid")) {
            EXPECT_TRUE(Shows(*grid, dark.color(QPalette::Window)));
            EXPECT_TRUE(Shows(*grid, dark.color(QPalette::Text)));
        }
        // Deleting a layout leaves its widgets alone, so the page is deleted separately. Both have
        // to go before the next row calls Show on the same window.
        delete window_.layout();
        delete page;
    }
}

TEST_F(WelcomeLook, ScreenReadersReachTheMessageAndTheLinks) {
    const std::string message = "Servers down\nat noon";
    QWidget* page = Show("v0.6.2", message);
    auto* grid = page->findChild<QPlainTextEdit*>("messageGrid");
    auto* site = page->findChild<LinkLabel*>("siteLink");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(site, nullptr);

    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(QAccessible::Name), "Server message");
    // Focusable and read-only together: the message can be reached and read by keyboard but not
    // edited.
    EXPECT_TRUE(text->state().focusable);
    EXPECT_TRUE(text->state().readOnly);
    QAccessibleTextInterface* content = text->textInterface();
    ASSERT_NE(content, nullptr);
    // The text interface must give the message with its line break, as the grid shows it.
    EXPECT_EQ(content->text(0, content->characterCount()), QString::fromStdString(message));

    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(site);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QString::fromUtf8(build::kSiteName));
    EXPECT_TRUE(link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    {
        // The offscreen platform opens no browser; the refusal shows the press reached it.
        const test::CaptureStderr capture;
        // Presses the link the way assistive software does, without mouse or key. The capture is
        // already in place and ends with this block.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_NE(capture.Text().find("Failed to open URL"), std::string::npos);
        EXPECT_NE(capture.Text().find(build::kWebsiteUrl), std::string::npos);
    }

    // Tab walks the page in reading order; each stop shows that it holds the focus.
    if (QApplication::focusWidget() != nullptr) {
        QApplication::focusWidget()->clearFocus();
    }
    // Taken before the first Tab, while neither widget has the focus, to compare with the focused
    // look below.
    const QImage gridUnfocused = grid->grab().toImage();
    const QImage siteUnfocused = site->grab().toImage();
    QTest::keyClick(&window_, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), grid)
        << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
    // Any difference in the picture will do, so the style is free in how it marks the focus.
    EXPECT_NE(grid->grab().toImage(), gridUnfocused);
    // Tab must move on from the grid, although it is a text widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), site);
    EXPECT_TRUE(link->state().focused);
    EXPECT_NE(site->grab().toImage(), siteUnfocused);
}

TEST(UiResources, IsLightFollowsTheApplicationForeground) {
    struct Row {
        quint16 channel;
        bool light;
    };
    const QPalette saved = QApplication::palette();
    // Two neighbouring 16-bit greys pin the limit to a single step: a foreground of 43689 still
    // means a light look, 43690 no longer does.
    for (const Row row : {Row{43689, true}, Row{43690, false}}) {
        SCOPED_TRACE(row.channel);
        QPalette palette = saved;
        palette.setColor(QPalette::Active, QPalette::WindowText,
                         QColor::fromRgba64(row.channel, row.channel, row.channel));
        QApplication::setPalette(palette);
        EXPECT_EQ(isLight(), row.light);
    }
    // The palette is shared by the whole application, so later tests would otherwise run with the
    // grey text.
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace vendlore
