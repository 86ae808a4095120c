// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/release/ReleaseInfo.h"
#include "platform/preferences/Preferences.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "ui/shell/MainWindow.h"

class QAction;
class QLabel;

namespace vendlore::test {

inline constexpr char kVersionPath[] = "/version.txt";
inline constexpr char kMessagePath[] = "/message.txt";

// A client wired to a loopback release service, with its preferences in a temporary folder.
class UiHarness : public ::testing::Test {
protected:
    UiHarness();

    // What the service answers; nothing means "404 Not Found".
    void Answer(const std::optional<std::string>& version,
                const std::optional<std::string>& message);
    // Sends both release requests to a port where nothing answers, or back to the service.
    void PointAtClosedPort();
    void PointAtService();

    // A main window built over the stored page (none stored: a first start), shown and exposed.
    std::unique_ptr<MainWindow> ShowMainWindow(
        const std::optional<QString>& storedPage = std::nullopt);

    // Targets of the requests the service has seen, in order.
    std::vector<std::string> RequestedPaths() const;
    // The stored page as a fresh reader of the preferences file sees it.
    QString StoredPageOnDisk() const;

    TlsTestServer server_;
    TempDir folder_{"vendlore-ui"};
    Preferences preferences_;
    ReleaseOptions release_;
    std::unique_ptr<ClosedPort> closedPort_;
};

// The menu bar's action `text` in the menu titled `menu`; nullptr when there is none.
QAction* MenuAction(const MainWindow& window, const QString& menu, const QString& text);

// What a label shows a reader: its text as plain text, or the text of its rendered markup.
QString VisibleText(const QLabel& label);

}  // namespace vendlore::test
