// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <memory>

#include "core/upload/DataPathSearch.h"

class QLabel;
class QVBoxLayout;

namespace vendlore {

class AbortSignal;

// The game data paths found on this computer, each with a button that offers it to the mail
// folder page's entry. The search runs off the GUI thread as soon as the widget is made.
class DataPathOffers : public QWidget {
    Q_OBJECT

public:
    explicit DataPathOffers(std::vector<DataPlace> places, QWidget* parent = nullptr);
    ~DataPathOffers() override;

signals:
    // "Use this data path" was pressed beside `dataPath` (in the system's separators).
    void chosen(const QString& dataPath);

private:
    void showFound(const DataPathsFound& found);

    QLabel* title_;
    QVBoxLayout* rows_;
    std::shared_ptr<AbortSignal> abort_;  // shared with the search, which may outlive the page
};

}  // namespace vendlore
