// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <utility>

#include "ui/pages/Page.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

struct UploadBatchOutcome;
class LastUpload;
class UploadQueue;

// The upload page: uploads every new or changed mail file of the DiscardMail folder, with
// progress, and keeps the ledger of what went up.
QWidget* processScreen(const PageContext& context);

class ProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPage(PageContext context, QWidget* parent = nullptr);
    ~ProcessPage() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void runBatch();
    void showOutcome(const UploadBatchOutcome& outcome);
    void reset();
    void setCsv(bool checked);
    void setAutostart(bool checked);
    void showFailure(const UploadBatchOutcome& outcome);
    // The automatic upload box and its status line; nothing without an uploader.
    std::pair<QCheckBox*, QLabel*> makeAutoUpload();
    // The line that tells how the last batch of either kind went.
    QLabel* makeLastUpload();
    void indentAutoUploadStatus();
    UploadQueue& uploads();

    PageContext context_;
    QProgressBar* pbar_;
    QLabel* fileText_;
    QCheckBox* csvCheck_;
    QCheckBox* autostartCheck_;
    QLabel* autoUploadStatus_ = nullptr;
    bool csv_;
    std::unique_ptr<UploadQueue> ownUploads_;    // when the client has no queue to share
    std::unique_ptr<LastUpload> ownLastUpload_;  // when the client keeps none
};

}  // namespace vendlore
