// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/system/SingleInstance.h"
#include "ui/UiHarness.h"
#include "ui/shell/Startup.h"

namespace vendlore::test {

struct Notification {
    QString title;
    QString text;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;

    // Lets a test compare the recorded list with an expected one in a single `EXPECT_EQ`.
    bool operator==(const Notification&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Icons other
// than `Warning` get no prefix.
inline void PrintTo(const Notification& shown, std::ostream* out) {
    *out << (shown.icon == QSystemTrayIcon::Warning ? "warning " : "") << '"'
         << shown.title.toStdString() << "\": \"" << shown.text.toStdString() << '"';
}

// A client as RunClient builds it, uploading to the loopback service, with the tray's presence
// and its notifications in the test's hands.
class ClientHarness : public UiHarness {
protected:
    // Wraps the fixed answer in a callback and forwards to the overload below, leaving the tray
    // watch empty.
    std::unique_ptr<Client> MakeClient(bool trayAvailable, bool autoUpload, bool background = false,
                                       SingleInstance* instance = nullptr) {
        return MakeClient([trayAvailable] { return trayAvailable; }, autoUpload, background,
                          instance);
    }
    // `trayAvailable` answers each time the client asks whether the desktop has a tray.
    std::unique_ptr<Client> MakeClient(std::function<bool()> trayAvailable, bool autoUpload,
                                       bool background = false, SingleInstance* instance = nullptr,
                                       TrayWatch trayWatch = {}) {
        ClientStart start;
        start.release = release_;
        start.background = background;
        start.trayAvailable = std::move(trayAvailable);
        start.trayWatch = std::move(trayWatch);
        start.instance = instance;
        // Captures the harness itself, so the harness has to outlive any client that can still
        // notify.
        start.notify = [this](const QString& title, const QString& text,
                              QSystemTrayIcon::MessageIcon icon) {
            notifications_.push_back({title, text, icon});
        };
        // Points uploads at the local test server with its own certificate bundle, drops the
        // pacing delay and fixes the machine id, so runs do not depend on the host.
        start.pageServices = [this](PageContext& context) {
            context.upload.endpoint = server_.Url("/receipts");
            context.upload.http.caBundle = server_.caBundle();
            context.pacing = std::chrono::milliseconds(0);
            context.appId = "tray.test";
            context.machineId = [] { return Result<std::string>(std::string("machine")); };
        };
        // Stored before the client is constructed, so the setting is already in place when the
        // constructor runs.
        EXPECT_EQ(preferences_.SetBool(kAutoUploadKey, autoUpload), std::nullopt);
        auto client = std::make_unique<Client>(preferences_, start);
        // The icon shows only once the emblem is decoded, off the GUI thread.
        EXPECT_TRUE(WaitUntil([&] { return !client->tray().icon()->icon().isNull(); }));
        return client;
    }

    // Oldest first. Nothing here clears it, so a second client in the same test appends to the
    // same list.
    std::vector<Notification> notifications_;
};

}  // namespace vendlore::test
