// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/PathLabel.h"

#include <QResizeEvent>

namespace vendlore {
namespace {

constexpr QChar kWrapPoint(0x200B);  // zero-width space: a line may break here

}  // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // paths come from outside
    setWordWrap(true);
    // An unbreakable run still gets cut rather than pushing the page wider; the height still
    // follows the lines the width gives.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PathLabel::setPath(const QString& lead, const QString& path) {
    QString wrappable = path;
    for (qsizetype at = wrappable.size(); at-- > 0;) {
        if (wrappable[at] == QLatin1Char('/') || wrappable[at] == QLatin1Char('\\')) {
            wrappable.insert(at + 1, kWrapPoint);
        }
    }
    setText(lead + wrappable);
    setAccessibleName(lead + path);
    keepAllLines();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    keepAllLines();
}

void PathLabel::keepAllLines() {
    const int height = heightForWidth(width());
    if (height > 0 && height != minimumHeight()) {
        setMinimumHeight(height);
    }
}

}  // namespace vendlore
