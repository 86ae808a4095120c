// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>

namespace vendlore {

// A button of medium (the style's ordinary look) or high importance. High is filled with the
// primary colour of its palette and lettered in the matching text colour; both are read at
// paint time, so the button follows theme changes.
class ImportanceButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool highImportance READ highImportance WRITE setHighImportance)

public:
    explicit ImportanceButton(const QString& text, QWidget* parent = nullptr);

    bool highImportance() const { return high_; }
    void setHighImportance(bool high);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool high_ = false;
};

}  // namespace vendlore
