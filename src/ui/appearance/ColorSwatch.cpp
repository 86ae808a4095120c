// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/ColorSwatch.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/appearance/Contrast.h"
#include "ui/widgets/Activation.h"

namespace vendlore {
namespace {

// Both widths also place the focus frame: 5 + 2 + 1 puts it 8 pixels in, clear of outline and
// ring.
constexpr int kOutlineWidth = 5;
constexpr int kRingWidth = 2;

// A toggle-like button to screen readers: the colour's name, checked while chosen, and a
// press action that chooses it as a click does.
class AccessibleSwatch : public QAccessibleWidget {
public:
    explicit AccessibleSwatch(ColorSwatch* swatch)
        : QAccessibleWidget(swatch, QAccessible::Button) {}

    // Reads the selection from the swatch on each query, so there is no second copy to keep in
    // step.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = swatch()->isSelected();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Emits the same signal as a click or key, so the owner's one handler serves all three and
    // still decides the selection.
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            emit swatch()->tapped();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return action == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    // The cast holds because the constructor accepts nothing but a ColorSwatch.
    ColorSwatch* swatch() const { return static_cast<ColorSwatch*>(widget()); }
};

// Null for any other class leaves that object to Qt's other accessibility factories.
QAccessibleInterface* SwatchFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(ColorSwatch::staticMetaObject.className())) {
        if (auto* swatch = qobject_cast<ColorSwatch*>(object)) {
            return new AccessibleSwatch(swatch);
        }
    }
    return nullptr;
}

}  // namespace

ColorSwatch::ColorSwatch(std::string name, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(color) {
    // A static's initialiser runs once, so the first swatch installs the factory and later ones
    // skip it.
    static const bool installed = [] {
        QAccessible::installFactory(SwatchFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(name_));
}

QSize ColorSwatch::sizeHint() const {
    // A font 16 pixels high gives 16 + 2 * 5 = 26; one of 8 gives 18, and the minimum of 20 wins.
    const int side = fontMetrics().height() + 2 * kOutlineWidth;
    return minimumSizeHint().expandedTo({side, side});
}

void ColorSwatch::setSelected(bool selected) {
    // Owners may call this on a whole row after each tap; only swatches that really change repaint
    // and notify screen readers.
    if (selected_ != selected) {
        selected_ = selected;
        update();
        QAccessible::State changed;
        // The event's flags name what changed, not the new value. Listeners read that back through
        // state(), so selected_ must be set before this.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    // Black or white, whichever stands out on the fill.
    const QColor ink = InkOn(color_);
    // A pen is centred on its line, so the line runs half a width inside the inset. The extra 1 is
    // there because drawRect reaches one pixel past the rectangle's size: at 30 pixels wide,
    // frame(0, 5) draws lines at 2 and 27, covering 0 to 4 and 25 to 29.
    const auto frame = [&](int inset, int width) {
        const int middle = inset + width / 2;
        return rect().adjusted(middle, middle, -middle - 1, -middle - 1);
    };
    if (selected_) {
        // The running theme's primary colour, not the swatch's: it shows which one is chosen.
        const QColor outline = palette().color(QPalette::Highlight);
        painter.setPen(QPen(outline, kOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(frame(0, kOutlineWidth));
        // The outline vanishes on a swatch of the primary colour itself; the ring inside it
        // always stands out.
        painter.setPen(QPen(ink, kRingWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(frame(kOutlineWidth, kRingWidth));
    }
    if (hasFocus()) {
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.drawRect(frame(kOutlineWidth + kRingWidth + 1, 1));
    }
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Other releases go on to QWidget, which ignores them so that the parent can have them.
    if (IsActivatingClick(*this, *event)) {
        emit tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ColorSwatch::keyPressEvent(QKeyEvent* event) {
    if (IsActivatingKey(*event)) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vendlore
