// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/ThemePreview.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <string>

#include "platform/appearance/RasterCaches.h"
#include "platform/appearance/Theme.h"
#include "ui/appearance/FallbackIcons.h"
#include "ui/appearance/ImportanceButton.h"
#include "ui/appearance/PreviewTabs.h"
#include "ui/appearance/ScalePresets.h"

namespace vendlore {
namespace {

constexpr int kCanvasSide = 380;

// The theme's standard spacing: the style's layout margin.
int StandardSpacing(const QStyle& style) {
    return style.pixelMetric(QStyle::PM_LayoutLeftMargin);
}

QColor ShadowColor(ThemeVariant variant) {
    return variant == ThemeVariant::Dark ? QColor(0, 0, 0, 0x66) : QColor(0, 0, 0, 0x40);
}

// Draws one widget in its focused look: the canvas is never shown, so nothing in it can hold
// the real keyboard focus.
class FocusedLook : public QProxyStyle {
public:
    FocusedLook() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void setFocused(const QWidget* widget) { focused_ = widget; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (widget != nullptr && widget == focused_ && frame != nullptr) {
            QStyleOptionFrame focused(*frame);
            focused.state |= State_HasFocus;
            QProxyStyle::drawPrimitive(element, &focused, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    const QWidget* focused_ = nullptr;
};

// setStyle does not reach child widgets: dress the whole tree.
void Dress(QWidget& root, QStyle& style) {
    root.setStyle(&style);
    for (QWidget* child : root.findChildren<QWidget*>()) {
        child->setStyle(&style);
    }
}

class ShadowOverlay : public QWidget {
public:
    ShadowOverlay(QColor shadow, QWidget* parent) : QWidget(parent), shadow_(shadow) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), shadow_); }

private:
    QColor shadow_;
};

// The canvas's content: four tabs on the leading edge, the first selected.
QWidget* makeTabs(QWidget& canvas, QStyle& style) {
    auto* tabs = new PreviewTabs(&canvas);
    auto* home = new QLabel(QStringLiteral("Home"));
    home->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    home->setMargin(StandardSpacing(style) / 2);
    tabs->addTab(home, TabIcon(QStringLiteral("home")), QStringLiteral("Home"));
    // The other tabs share one empty page; a widget has only one parent, so each gets its own
    // (never drawn: the first tab is the current one).
    for (const char* name : {"Browse", "Settings", "Help"}) {
        tabs->addTab(new QLabel, QString::fromLatin1(name));
    }
    tabs->setTabIcon(1, TabIcon(QStringLiteral("computer")));
    tabs->setTabIcon(2, TabIcon(QStringLiteral("settings")));
    tabs->setTabIcon(3, TabIcon(QStringLiteral("help")));
    tabs->setCurrentIndex(0);
    Dress(*tabs, style);
    return tabs;
}

// Adds the "Login demo" panel over a shadow covering the whole canvas; returns it.
QWidget* showOverlay(QWidget& canvas, FocusedLook& style, QColor shadow) {
    auto* over = new ShadowOverlay(shadow, &canvas);
    over->setObjectName(QStringLiteral("over"));
    auto* wrap = new QWidget(over);
    wrap->setObjectName(QStringLiteral("wrap"));
    wrap->setAutoFillBackground(true);  // a panel in the theme's background: the form reads clearly
    auto* content = new QWidget(wrap);

    auto* username = new QLineEdit;
    username->setObjectName(QStringLiteral("username"));
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    auto* title = new QLabel(QStringLiteral("Login demo"));
    QFont bold;  // only the weight: the size comes from the canvas
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    auto* submit = new ImportanceButton(QStringLiteral("Submit"));
    submit->setHighImportance(true);
    buttons->addWidget(submit);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Username"), username);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(buttons);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addLayout(form);
    Dress(*over, style);

    const int spacing = StandardSpacing(style);
    const QSize minimum = content->minimumSizeHint();
    wrap->setFixedSize(minimum + QSize(2 * spacing, 2 * spacing));
    content->setGeometry(QRect(QPoint(spacing, spacing), minimum));
    auto* centring = new QGridLayout(over);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(wrap, 0, 0, Qt::AlignCenter);

    style.setFocused(username);
    return over;
}

QImage renderMock(ThemeVariant variant) {
    const QPalette palette = CurrentPalette();
    FocusedLook style;  // outlives the canvas, which does not own it
    QImage image(kCanvasSide, kCanvasSide, QImage::Format_RGBA8888);
    image.fill(palette.color(QPalette::Window));

    QWidget canvas;
    canvas.setStyle(&style);
    canvas.setPalette(palette);
    QFont font = canvas.font();
    font.setPointSizeF(ThemeTextSize());  // one unit is one pixel, whatever the running scale
    canvas.setFont(font);

    QWidget* tabs = makeTabs(canvas, style);
    QWidget* over = showOverlay(canvas, style, ShadowColor(variant));
    const int spacing = StandardSpacing(style);
    canvas.resize(kCanvasSide, kCanvasSide);
    tabs->setGeometry(spacing, spacing, kCanvasSide - 2 * spacing, kCanvasSide - 2 * spacing);
    over->setGeometry(0, 0, kCanvasSide, kCanvasSide);
    over->raise();
    canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Puts the running theme and colour back however the rendering ends.
class ThemeOverride {
public:
    ThemeOverride(const std::string& themeName, const std::string& colorName)
        : old_(CurrentAppearance()) {
        ResetRasterCaches();
        OverrideTheme(themeName, colorName);
    }
    ~ThemeOverride() {
        ResetRasterCaches();
        OverrideTheme(old_.themeName, old_.primaryColorName);
    }
    ThemeOverride(const ThemeOverride&) = delete;
    ThemeOverride& operator=(const ThemeOverride&) = delete;

private:
    Appearance old_;
};

}  // namespace

QImage createPreview(const SettingsSchema& record) {
    const std::string& name = record.ThemeName;
    const std::string theme =
        name == kLightTheme.name || name == kDarkTheme.name ? name : CurrentAppearance().themeName;
    const ThemeOverride override(theme, record.PrimaryColor);
    return renderMock(VariantForThemeName(theme));
}

}  // namespace vendlore
