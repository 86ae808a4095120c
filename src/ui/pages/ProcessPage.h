#pragma once

#include <QWidget>

#include "ui/pages/Page.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

// The upload page: uploads every new or changed mail file of the DiscardMail folder, with
// progress, and keeps the ledger of what went up.
QWidget* processScreen(const PageContext& context);

class ProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPage(PageContext context, QWidget* parent = nullptr);

private:
    void runBatch();
    void reset();
    void setCsv(bool checked);

    // One batch; false when it stopped on an error (already shown) or the client is closing.
    bool uploadFolder();
    void finishBatch();
    void showError(const std::string& text);

    PageContext context_;
    QProgressBar* pbar_;
    QLabel* fileText_;
    QCheckBox* csvCheck_;
    bool csv_;
    double fileCount_ = 0;
    double totalFiles_ = 0;
    bool success_ = true;
};

}  // namespace vendlore
