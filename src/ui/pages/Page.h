// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/receipts/ProcessFile.h"
#include "core/release/ReleaseInfo.h"
#include "platform/system/Autostart.h"
#include "ui/sales/SalesChoices.h"

class QWidget;

namespace vendlore {

class AutoUploader;
class LastUpload;
class Preferences;
class SalesHistoryService;
class UploadQueue;

// What a page needs from the running client besides its window. Tests point the services at
// loopback servers and shorten the pacing.
struct PageContext {
    QWidget* window = nullptr;  // always the main window
    Preferences* preferences = nullptr;
    ReleaseOptions release = ReleaseOptions::FromBuild();
    UploadOptions upload = UploadOptions::FromBuild();
    std::chrono::milliseconds pacing{1000};  // the pause before each mail file of a batch
    std::string appId;                       // keys the client identifier
    std::function<Result<std::string>()> machineId;
    std::string clientVersion;
    // The process's one runner of upload batches; nullptr: the page runs its batches itself.
    UploadQueue* uploads = nullptr;
    // Automatic upload; nullptr: the page offers no automatic upload.
    AutoUploader* autoUpload = nullptr;
    // How the last batch of either kind went; nullptr: the page keeps it for its own lifetime.
    const LastUpload* lastUpload = nullptr;
    AutostartFile autostart;               // starts the client with the desktop session
    SalesHistoryService* sales = nullptr;  // the receipt archive; none in tests that need none
    // What the Sales page was last asked to show; shared by every copy of this context.
    std::shared_ptr<SalesChoices> salesChoices = std::make_shared<SalesChoices>();
    // Shows another page as if its navigation row were chosen; the main window sets it.
    std::function<void(const QString& pageId)> showPage;

    // The services of the real client.
    static PageContext FromBuild(Preferences& preferences);
};

// A navigation entry. View builds the page's content anew on every selection.
struct Page {
    QString Title;
    QString Intro;
    std::function<QWidget*(const PageContext&)> View;
};

// Page id -> page, and tree node id -> its children's ids (the root is the empty id).
const std::map<QString, Page>& Pages();
const std::map<QString, std::vector<QString>>& PageIndex();

}  // namespace vendlore
