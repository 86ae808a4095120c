// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/Navigation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>

#include "platform/log/ErrorLog.h"
#include "platform/preferences/PreferenceKeys.h"
#include "platform/preferences/Preferences.h"

namespace vendlore {
namespace {

constexpr int kIdRole = Qt::UserRole;

// A row label; its template text sets the minimum width of every row.
QTreeWidgetItem* CreateRow(const QString& id) {
    auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("Collection Widgets")});
    row->setData(0, kIdRole, id);
    const auto page = Pages().find(id);
    if (page == Pages().end()) {
        LogToolkitError(("Missing page panel: " + id).toStdString());
        return row;
    }
    row->setText(0, page->second.Title);
    return row;
}

int TemplateRowWidth(const QTreeWidget& tree) {
    QLabel sample(QStringLiteral("Collection Widgets"));
    sample.setFont(tree.font());
    return sample.sizeHint().width() + tree.indentation() + 2 * tree.frameWidth() + 8;
}

// Keeps the template row's width at every text size: the scale arrives as a font change.
// Shows a focus frame in the primary colour while it has the focus, which Fusion does not draw
// for item views: a keyboard user sees where the arrows act.
class NavigationTree : public QTreeWidget {
protected:
    void changeEvent(QEvent* event) override {
        QTreeWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            setFixedWidth(TemplateRowWidth(*this));
        }
    }

    void paintEvent(QPaintEvent* event) override {
        QTreeWidget::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(viewport());
            painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
            painter.setBrush(Qt::NoBrush);
            const qreal inset = kFocusFrameWidth / 2.0;  // the pen straddles the line
            painter.drawRect(QRectF(viewport()->rect()).adjusted(inset, inset, -inset, -inset));
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        QTreeWidget::focusInEvent(event);
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QTreeWidget::focusOutEvent(event);
        viewport()->update();
    }

    // Scrolling moves what is drawn, the frame with it: draw it anew.
    void scrollContentsBy(int dx, int dy) override {
        QTreeWidget::scrollContentsBy(dx, dy);
        viewport()->update();
    }

private:
    static constexpr int kFocusFrameWidth = 2;
};

QTreeWidget* MakeTree() {
    auto* tree = new NavigationTree;
    tree->setObjectName(QStringLiteral("navigationTree"));
    tree->setAccessibleName(QStringLiteral("Pages"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setColumnCount(1);
    tree->header()->setStretchLastSection(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto children = PageIndex().find(QString());
    if (children != PageIndex().end()) {
        for (const QString& id : children->second) {
            tree->addTopLevelItem(CreateRow(id));
        }
    }
    tree->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    tree->setFixedWidth(TemplateRowWidth(*tree));
    return tree;
}

}  // namespace

QWidget* makeNav(std::function<void(const Page&)> setPage, bool loadPrevious,
                 Preferences& preferences) {
    QTreeWidget* tree = MakeTree();
    // A row chosen again reports nothing, so its page is not rebuilt.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [setPage = std::move(setPage), &preferences](QTreeWidgetItem* current) {
                         if (current == nullptr) {
                             return;
                         }
                         const QString id = current->data(0, kIdRole).toString();
                         const auto page = Pages().find(id);
                         if (page == Pages().end()) {
                             return;
                         }
                         preferences.SetString(kCurrentPageKey, id);
                         setPage(page->second);
                     });
    // Marks "no row" as chosen, so that the tree does not pick its first row on gaining focus
    // when the stored page is unknown.
    tree->setCurrentItem(nullptr);
    // As wide as the tree: a larger window widens the page, never an empty strip beside the tree.
    auto* navigation = new QWidget;
    navigation->setObjectName(QStringLiteral("navigation"));
    navigation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(navigation);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    if (loadPrevious) {
        SelectStoredPage(navigation, preferences);
    }
    return navigation;
}

void SelectStoredPage(QWidget* navigation, Preferences& preferences) {
    SelectPage(navigation, preferences.String(kCurrentPageKey, QStringLiteral("welcome")));
}

void SelectPage(QWidget* navigation, const QString& pageId) {
    auto* tree = navigation->findChild<QTreeWidget*>(QStringLiteral("navigationTree"));
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        if (tree->topLevelItem(k)->data(0, kIdRole).toString() == pageId) {
            tree->setCurrentItem(tree->topLevelItem(k));
            return;
        }
    }
}

}  // namespace vendlore
