// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/PageArea.h"

#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vendlore {

// Shows one page at a time under its title. The constructor lays out the title, a separator and an
// empty stack; setPage then has the page's View build a widget from the stored context and swaps
// it in for the previous one.
PageArea::PageArea(PageContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      title_(new QLabel(QStringLiteral("Component name"))) {
    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* contentHolder = new QWidget;
    contentHolder->setObjectName(QStringLiteral("pageContent"));
    content_ = new QStackedLayout(contentHolder);
    // StackAll leaves every widget in the stack visible, so setPage takes the old page out instead
    // of only switching to the new one.
    content_->setStackingMode(QStackedLayout::StackAll);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(separator);
    layout->addWidget(contentHolder, 1);
}

void PageArea::setPage(const Page& page) {
    title_->setText(page.Title);
    // Tells after the build whether this object still exists; once it is gone, no member may be
    // touched.
    QPointer<PageArea> alive(this);
    QWidget* built = page.View(context_);
    if (!alive) {
        delete built;  // the window went away while the page was being built
        return;
    }
    if (current_) {
        content_->removeWidget(current_);
        current_->deleteLater();  // its handlers may still be on the stack
    }
    current_ = built;
    content_->addWidget(built);
    content_->setCurrentWidget(built);
}

}  // namespace vendlore
