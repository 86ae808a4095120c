#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui_support/WaitUntil.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/system/SingleInstance.h"
#include "ui/UiHarness.h"
#include "ui/shell/Startup.h"

namespace vendlore::test {

using Notification = std::pair<QString, QString>;  // title, text

// A client as RunClient builds it, uploading to the loopback service, with the tray's presence
// and its notifications in the test's hands.
class ClientHarness : public UiHarness {
protected:
    std::unique_ptr<Client> MakeClient(bool trayAvailable, bool autoUpload, bool background = false,
                                       SingleInstance* instance = nullptr) {
        ClientStart start;
        start.release = release_;
        start.background = background;
        start.trayAvailable = trayAvailable;
        start.instance = instance;
        start.notify = [this](const QString& title, const QString& text) {
            notifications_.emplace_back(title, text);
        };
        start.pageServices = [this](PageContext& context) {
            context.upload.endpoint = server_.Url("/receipts");
            context.upload.http.caBundle = server_.caBundle();
            context.pacing = std::chrono::milliseconds(0);
            context.appId = "tray.test";
            context.machineId = [] { return Result<std::string>(std::string("machine")); };
        };
        EXPECT_EQ(preferences_.SetBool(kAutoUploadKey, autoUpload), std::nullopt);
        auto client = std::make_unique<Client>(preferences_, start);
        // The icon shows only once the emblem is decoded, off the GUI thread.
        EXPECT_TRUE(WaitUntil([&] { return !client->tray().icon()->icon().isNull(); }));
        return client;
    }

    std::vector<Notification> notifications_;
};

}  // namespace vendlore::test
