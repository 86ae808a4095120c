// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

namespace vendlore {

// A link drawn as underlined text in the palette's link colour, read at paint time, so it
// follows every theme change at once. It takes focus by Tab and shows it; a click, Return,
// Enter or Space reports `activated`. Screen readers see a link with a press action.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vendlore
