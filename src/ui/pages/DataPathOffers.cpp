// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/DataPathOffers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AbortSignal.h"
#include "platform/desktop/BackgroundCall.h"
#include "ui/widgets/PathLabel.h"

namespace vendlore {

// Starts a background search for the game's data as soon as it is built, then turns the waiting
// title into a result line and adds one row per path found. A row's button emits chosen with that
// row's path. The widget and the search share an abort signal, which the destructor raises so that
// a search still running learns its answer is no longer wanted.
DataPathOffers::DataPathOffers(std::vector<DataPlace> places, QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(QStringLiteral("Looking for the game's data on this computer\u2026"))),
      rows_(new QVBoxLayout),
      abort_(std::make_shared<AbortSignal>()) {
    setObjectName(QStringLiteral("dataPathOffers"));
    title_->setObjectName(QStringLiteral("dataPathOffersTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(title_);
    stack->addLayout(rows_);

    RunInBackground(
        this,
        [places = std::move(places), abort = abort_] {
            // Works on its own copies of the places and the shared pointer and touches no member,
            // because the widget may be gone while this runs on the worker.
            return FindDataPaths(places, DataPathSearchLimits{}, abort.get());
        },
        [this](const DataPathsFound& found) { showFound(found); });
}

DataPathOffers::~DataPathOffers() {
    abort_->Abort();  // nobody waits for the answer any more
}

void DataPathOffers::showFound(const DataPathsFound& found) {
    // With nothing found the title alone carries the answer, and no rows are added.
    if (found.dataPaths.empty()) {
        title_->setText(
            QStringLiteral("The game's data was not found in the usual places. Use "
                           "\"Browse\u2026\" or the steps behind \"Click Here to "
                           "Find the Folder\"."));
        return;
    }
    title_->setText(QStringLiteral("Found on this computer:"));
    for (const std::string& each : found.dataPaths) {
        const QString dataPath = QDir::toNativeSeparators(QString::fromStdString(each));
        auto* path = new PathLabel;
        path->setObjectName(QStringLiteral("foundDataPath"));
        path->setPath({}, dataPath);
        auto* use = new QPushButton(QStringLiteral("Use this data path"));
        use->setObjectName(QStringLiteral("useDataPathButton"));
        use->setAccessibleName(use->text());
        // The buttons all read the same, so the path is what tells them apart for a screen reader.
        use->setAccessibleDescription(dataPath);
        // The path is captured by value, since the local ends with this pass of the loop.
        connect(use, &QPushButton::clicked, this, [this, dataPath] { emit chosen(dataPath); });
        auto* row = new QHBoxLayout;
        row->addWidget(path, 1);
        row->addWidget(use, 0, Qt::AlignTop);
        rows_->addLayout(row);
    }
}

}  // namespace vendlore
