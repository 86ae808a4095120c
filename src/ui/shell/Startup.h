#pragma once

#include <functional>

#include "core/release/ReleaseInfo.h"
#include "platform/UploadBatch.h"
#include "ui/pages/Page.h"

class QApplication;
class QWidget;

namespace vendlore {

class Preferences;
class SingleInstance;

// Asks the service for a newer version and for its message, and shows a notice over the
// window for each that brings news; the message notice comes last, on top.
void AnnounceNews(QWidget* window, const ReleaseOptions& release);

// Shows an error dialog over the window when the preferences file was found damaged at start,
// saying where it was kept; nothing otherwise.
void ReportDamagedPreferences(QWidget* window, const Preferences& preferences);

// Shows the window, hidden or minimised, as it was before, above the others and with focus.
void BringToFront(QWidget& window);

// What every automatic batch uses: the pages' services, without a window.
UploadBatchSetup AutoUploadSetup(const PageContext& context);

struct ClientStart {
    ReleaseOptions release = ReleaseOptions::FromBuild();
    UploadOptions upload = UploadOptions::FromBuild();    // lets a benchmark serve the uploads
    std::function<void(QWidget& mainWindow)> beforeShow;  // lets a benchmark watch the window
    SingleInstance* instance = nullptr;  // later starts bring the main window to the front
};

// The client from the application's creation on: identity, appearance (applied before the main
// window is first shown, then followed as the settings file changes), preferences, the main
// window and the start-up notices; then the event loop until the main window closes.
int RunClient(QApplication& app, const ClientStart& start = {});

}  // namespace vendlore
