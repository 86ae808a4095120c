// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/Placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vendlore {

QRect CentredInside(QSize size, QPoint centre, const QRect& area) {
    QRect frame(QPoint(), size);
    frame.moveCenter(centre);
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

void CentreOver(QWidget& window, const QWidget& over) {
    // A window not shown yet has no frame: it will get one like that of `over`.
    const QSize frame = window.isVisible()
                            ? window.frameGeometry().size()
                            : window.size() + over.frameGeometry().size() - over.size();
    const QRect area = over.screen()->availableGeometry();
    window.move(CentredInside(frame, over.frameGeometry().center(), area).topLeft());
}

}  // namespace vendlore
