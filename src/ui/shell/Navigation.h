// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <functional>

#include "ui/pages/Page.h"

class QTreeWidget;

namespace vendlore {

class Preferences;

// The page tree at the right edge of the navigation side. Selecting a row stores its id in
// `currentPage` and shows the page; with loadPrevious the stored page is selected at once.
QWidget* makeNav(std::function<void(const Page&)> setPage, bool loadPrevious,
                 Preferences& preferences);

// Selects the page stored in `currentPage` ("welcome" when absent) in a navigation made by
// makeNav, which shows it; an unknown id selects nothing.
void SelectStoredPage(QWidget* navigation, Preferences& preferences);

// Selects the row of `pageId`, which shows its page and stores it; an unknown id selects nothing.
void SelectPage(QWidget* navigation, const QString& pageId);

}  // namespace vendlore
