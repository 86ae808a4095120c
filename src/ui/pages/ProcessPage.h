#pragma once

#include <QWidget>
#include <string>

#include "ui/pages/Page.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vendlore {

class UploadBatch;

// The upload page: uploads every new or changed mail file of the DiscardMail folder, with
// progress, and keeps the ledger of what went up.
QWidget* processScreen(const PageContext& context);

class ProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPage(PageContext context, QWidget* parent = nullptr);
    ~ProcessPage() override;

private:
    void runBatch();
    void reset();
    void setCsv(bool checked);
    void setAutostart(bool checked);
    void showError(const std::string& text);

    PageContext context_;
    QProgressBar* pbar_;
    QLabel* fileText_;
    QCheckBox* csvCheck_;
    QCheckBox* autostartCheck_;
    bool csv_;
    UploadBatch* batch_ = nullptr;  // the batch under way, if any
};

}  // namespace vendlore
