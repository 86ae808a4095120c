// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QScrollArea>

namespace vendlore {

// Shows `content` at the full width it is given and scrolls it up and down when the window is
// lower than the content needs, so that large text never makes the window taller than the
// screen. It never scrolls sideways: it is as narrow as the content can be, no narrower.
class VerticalScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit VerticalScroll(QWidget* content, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
};

}  // namespace vendlore
