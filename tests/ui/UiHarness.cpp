// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/UiHarness.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextDocument>

#include <chrono>

#include "platform/preferences/PreferenceKeys.h"

namespace vendlore::test {

// Wires a main window to a loopback release service and lets tests script that service and see
// what reached it. The addresses sit in one options object that the window is built with, so a
// test chooses answers and target before it shows the window. The folder and the server are
// declared ahead of the members that take their paths and addresses from them, and that order must
// stay.
UiHarness::UiHarness()
    : preferences_(PreferencesFile{QString::fromStdString(folder_.Path("preferences.json"))}),
      release_(ReleaseOptions::FromBuild()) {
    PointAtService();
    release_.http.caBundle = server_.caBundle();
    release_.http.timeout =
        std::chrono::seconds(20);  // loopback answers at once; only a fault waits
}

void UiHarness::Answer(const std::optional<std::string>& version,
                       const std::optional<std::string>& message) {
    // Without a value nothing is sent to the server, so an answer set by an earlier call stays in
    // place.
    if (version) {
        server_.Respond(kVersionPath, CannedResponse{.body = *version});
    }
    if (message) {
        server_.Respond(kMessagePath, CannedResponse{.body = *message});
    }
}

void UiHarness::PointAtClosedPort() {
    // Held in a member so that the port object outlives this call; a further call replaces it.
    closedPort_ = std::make_unique<ClosedPort>();
    const std::string base = "https://127.0.0.1:" + std::to_string(closedPort_->port());
    release_.versionUrl = base + kVersionPath;
    release_.messageUrl = base + kMessagePath;
}

void UiHarness::PointAtService() {
    release_.versionUrl = server_.Url(kVersionPath);
    release_.messageUrl = server_.Url(kMessagePath);
}

std::unique_ptr<MainWindow> UiHarness::ShowMainWindow(const std::optional<QString>& storedPage) {
    if (storedPage) {
        // An empty result means success. The page is stored before the window is built, because
        // the window is to open over it.
        EXPECT_FALSE(preferences_.SetString(kCurrentPageKey, *storedPage).has_value());
    }
    auto window = std::make_unique<MainWindow>(preferences_, release_);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

std::vector<std::string> UiHarness::RequestedPaths() const {
    std::vector<std::string> paths;
    for (const RecordedRequest& request : server_.Requests()) {
        paths.push_back(request.target);
    }
    return paths;
}

QString UiHarness::StoredPageOnDisk() const {
    // A second object on the same path cannot see a value held only in the memory of the first.
    const Preferences reader(PreferencesFile{preferences_.path()});
    return reader.String(kCurrentPageKey);
}

QAction* MenuAction(const MainWindow& window, const QString& menu, const QString& text) {
    for (QAction* top : window.menuBar()->actions()) {
        // Texts are compared with their mnemonic ampersands, so a caller must spell those too.
        if (top->text() != menu || top->menu() == nullptr) {
            continue;
        }
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == text) {
                return item;
            }
        }
    }
    return nullptr;
}

QString VisibleText(const QLabel& label) {
    // For AutoText this is the guess that Qt makes when it draws the label, so markup is taken out
    // just where it would be rendered. A plain-text label that holds a tag gives the tag back as
    // it stands.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) {
        return label.text();
    }
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

}  // namespace vendlore::test
