// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/PreviewTabs.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>

namespace vendlore {
namespace {

// Draws a tab bar whose tabs stack a recoloured icon over upright text, and installs it on the
// west side of the tab widget. tabSizeHint reserves the room, and paintEvent then places icon and
// text inside it using the same padding and font metrics, so the two have to change together.
// Icons are tinted at each paint from the current palette, so no coloured copy is kept that could
// go stale.
QPixmap Tinted(const QIcon& icon, QSize size, const QColor& ink) {
    QPixmap pixmap = icon.pixmap(size);
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        // SourceIn keeps the icon's alpha and takes the colour from the fill, so transparent
        // pixels stay transparent and the shape turns into a silhouette.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), ink);
    }
    return pixmap;
}

class StackedTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        const int pad = padding();
        const QFontMetrics metrics = fontMetrics();
        const int textWidth = metrics.horizontalAdvance(tabText(index));
        // With padding 6, a 20 pixel icon and text 40 wide and 16 high, this gives 40 + 24 = 64 by
        // 20 + 16 + 18 = 54.
        return {std::max(iconSize().width(), textWidth) + 4 * pad,
                iconSize().height() + metrics.height() + 3 * pad};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        const int pad = padding();
        const int lineHeight = fontMetrics().height();
        for (int index = 0; index < count(); ++index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            // Emptied so that the style contributes the tab's shape alone; icon and text are
            // painted below.
            option.text.clear();
            option.icon = QIcon();
            painter.drawControl(QStyle::CE_TabBarTabShape, option);

            // The current tab in the primary colour; its text in the shade of it that reads.
            const bool current = index == currentIndex();
            const QColor ink =
                palette().color(current ? QPalette::Highlight : QPalette::WindowText);
            const QColor textInk = current ? palette().color(QPalette::Link) : ink;
            const QRect area = option.rect;
            const QSize icon = iconSize();
            // QRect::center rounds down, hence the 1: a tab 64 wide at 0 has its centre at 31, and
            // 31 - 10 + 1 = 22 leaves 22 pixels on both sides of a 20 pixel icon.
            const QPoint iconAt(area.center().x() - icon.width() / 2 + 1, area.top() + pad);
            painter.drawPixmap(iconAt, Tinted(tabIcon(index), icon, ink));
            const QRect textArea(area.left(), iconAt.y() + icon.height() + pad / 2, area.width(),
                                 lineHeight);
            painter.setPen(textInk);
            painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop, tabText(index));
        }
    }

private:
    int padding() const {
        return style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    }
};

}  // namespace

PreviewTabs::PreviewTabs(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new StackedTabBar(this);
    bar->setIconSize({20, 20});  // the toolkit's inline icon size
    // QTabWidget wants its bar replaced before any tab is added, so this belongs in the
    // constructor.
    setTabBar(bar);
    setTabPosition(QTabWidget::West);
}

}  // namespace vendlore
