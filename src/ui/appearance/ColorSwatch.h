// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace vendlore {

// One main-colour swatch: a rectangle filled with its colour, outlined in the running primary
// colour while selected. A click, Space or Return reports a tap; the owner decides selection.
class ColorSwatch : public QWidget {
    Q_OBJECT

public:
    ColorSwatch(std::string name, QColor color, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    QColor color() const { return color_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize minimumSizeHint() const override { return {20, 20}; }
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string name_;
    QColor color_;
    bool selected_ = false;
};

}  // namespace vendlore
