// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/pages/Page.h"

class QLabel;
class QStackedLayout;

namespace vendlore {

// The page's title above a separator, and below them the current page's content.
class PageArea : public QWidget {
    Q_OBJECT

public:
    explicit PageArea(PageContext context, QWidget* parent = nullptr);

    // Shows a page: the title first, then the page is built and replaces the previous one.
    void setPage(const Page& page);

    QWidget* currentContent() const { return current_; }

private:
    PageContext context_;
    QLabel* title_;
    QStackedLayout* content_;
    QPointer<QWidget> current_;
};

}  // namespace vendlore
