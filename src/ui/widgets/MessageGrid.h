// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPlainTextEdit>

namespace vendlore {

// Text in a fixed-width font, one row per line, never wrapped, sized to show all of it. Read
// only, yet it takes focus by Tab and offers its text to screen readers and the clipboard.
// Its font sets only the family, so the size follows the application's scale.
class MessageGrid : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MessageGrid(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vendlore
