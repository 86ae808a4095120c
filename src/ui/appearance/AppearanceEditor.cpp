// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/appearance/AppearanceEditor.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "platform/appearance/Theme.h"
#include "platform/log/ErrorLog.h"
#include "ui/appearance/ColorSwatch.h"
#include "ui/appearance/ImportanceButton.h"
#include "ui/appearance/PreviewImage.h"
#include "ui/appearance/ThemePreview.h"
#include "ui/widgets/Placement.h"

namespace vendlore {
namespace {

// A scale of 0 or less (never chosen) reads as 1.0, as the toolkit reads it.
float Effective(float scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The option text a stored theme name selects: the name itself, or "system default" for the
// empty one. A file that spells out "system default" selects that option too.
QString OptionFor(std::string_view themeName) {
    return themeName.empty() ? Text(kSystemDefaultTheme.label) : Text(themeName);
}

}  // namespace

AppearanceEditor::AppearanceEditor(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("appearanceEditor"));

    preview_ = new PreviewImage;
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAccessibleName(QStringLiteral("Theme preview"));
    preview_->setImage(createPreview(settings_.sharedSettings));

    themeSelect_ = new QComboBox;
    themeSelect_->setObjectName(QStringLiteral("themeSelect"));
    themeSelect_->setAccessibleName(QStringLiteral("Theme"));
    for (const ThemeOption& option : kThemeOptions) {
        themeSelect_->addItem(Text(option.label));
    }
    themeSelect_->setPlaceholderText(QStringLiteral("(Select one)"));
    themeSelect_->setCurrentIndex(-1);
    connect(themeSelect_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            chooseTheme(themeSelect_->itemText(index));
        }
    });
    // Runs chooseTheme once when an option matches; a name matching none keeps the placeholder.
    themeSelect_->setCurrentIndex(
        themeSelect_->findText(OptionFor(settings_.sharedSettings.ThemeName),
                               Qt::MatchFixedString | Qt::MatchCaseSensitive));

    auto* top = new QVBoxLayout;
    top->addWidget(makeScaleGroup(CurrentAppearance().scale));
    top->addWidget(makeAppearanceGroup());

    auto* applyButton = new ImportanceButton(QStringLiteral("Apply"));
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setHighImportance(true);
    connect(applyButton, &QPushButton::clicked, this, &AppearanceEditor::apply);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(applyButton);

    // The preview takes the space the cards leave. Only when the window cannot grow enough
    // for a large scale do the cards and the preview scroll; "Apply" stays in view below them.
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addWidget(preview_, 1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("editorScroll"));
    scroll_->setAccessibleName(QStringLiteral("Appearance choices"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: it only holds the controls, which still scroll into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(content_);

    auto* border = new QVBoxLayout(this);
    border->addWidget(scroll_, 1);
    border->addLayout(bottom);
}

// Grows the window when its content does not fit, as at a large scale, up to the screen's
// free area; the centre stays where it was. Past the screen, the content scrolls.
void AppearanceEditor::fitWindow() {
    QWidget* window = this->window();
    if (window == this || scroll_ == nullptr) {
        return;
    }
    const QSize around = window->size() - scroll_->size();  // margins and the "Apply" bar
    const QSize needed = content_->minimumSizeHint() + around;
    const QRect area = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize grown = window->size().expandedTo(needed.boundedTo(area.size() - frame));
    if (grown == window->size()) {
        return;
    }
    const QPoint centre = window->frameGeometry().center();
    window->resize(grown);
    window->move(CentredInside(grown + frame, centre, area).topLeft());
}

void AppearanceEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitWindow();
}

QWidget* AppearanceEditor::makeScaleGroup(float scale) {
    auto* letters = new QGridLayout;
    auto* buttons = new QGridLayout;
    for (std::size_t i = 0; i < kScalePresets.size(); ++i) {
        const ScalePreset& preset = kScalePresets[i];
        const QString name = Text(preset.name);
        const int column = static_cast<int>(i);
        ScaleRow& row = scales_[i];

        row.letter = new QLabel(QStringLiteral("A"));
        row.letter->setObjectName(QStringLiteral("scaleLetter") + name);
        row.letter->setAccessibleName(name);
        row.letter->setAlignment(Qt::AlignCenter);
        row.textSize = ThemeTextSize() * preset.scale / Effective(scale);
        letters->addWidget(row.letter, 0, column);

        row.button = new ImportanceButton(name);
        row.button->setObjectName(QStringLiteral("scaleButton") + name);
        // Checked as well: screen readers hear which preset is chosen. Not auto-exclusive,
        // which would take all but one preset out of the Tab order.
        row.button->setCheckable(true);
        const bool chosen = settings_.sharedSettings.Scale == preset.scale;
        row.button->setHighImportance(chosen);
        row.button->setChecked(chosen);
        // A click, a key or a screen reader's toggle checks a preset, which chooses it. The
        // chosen one cannot be unchecked: pressed again, it is chosen again.
        connect(row.button, &QPushButton::toggled, this,
                [this, button = row.button, value = preset.scale](bool on) {
                    if (on) {
                        chooseScale(value);
                    } else if (settings_.sharedSettings.Scale == value) {
                        button->setChecked(true);
                    }
                });
        buttons->addWidget(row.button, 0, column);
    }
    refreshScalePreviews();

    auto* group = new QGroupBox(QStringLiteral("Scale"));
    group->setObjectName(QStringLiteral("scaleGroup"));
    auto* column = new QVBoxLayout(group);
    column->addLayout(letters);
    column->addLayout(buttons);
    return group;
}

QWidget* AppearanceEditor::makeAppearanceGroup() {
    auto* swatches = new QWidget;
    swatches->setObjectName(QStringLiteral("swatches"));
    auto* row = new QGridLayout(swatches);
    row->setContentsMargins(0, 0, 0, 0);
    for (const std::string& name : PrimaryColorNames()) {
        auto* swatch = new ColorSwatch(name, PrimaryColorNamed(name));
        swatch->setObjectName(QStringLiteral("swatch-") + QString::fromStdString(name));
        swatch->setSelected(name == settings_.sharedSettings.PrimaryColor);
        connect(swatch, &ColorSwatch::tapped, this, [this, swatch] { tapSwatch(swatch); });
        row->addWidget(swatch, 0, static_cast<int>(colors_.size()));
        colors_.push_back(swatch);
    }

    auto* group = new QGroupBox(QStringLiteral("Appearance"));
    group->setObjectName(QStringLiteral("appearanceGroup"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Main Color"), swatches);
    form->addRow(QStringLiteral("Theme"), themeSelect_);
    return group;
}

void AppearanceEditor::chooseTheme(const QString& option) {
    settings_.sharedSettings.ThemeName = option == Text(kSystemDefaultTheme.label)
                                             ? std::string(kSystemDefaultTheme.name)
                                             : option.toStdString();
    renderPreview();
}

void AppearanceEditor::chooseScale(float value) {
    settings_.sharedSettings.Scale = value;
    for (std::size_t i = 0; i < kScalePresets.size(); ++i) {
        const bool chosen = kScalePresets[i].scale == value;
        scales_[i].button->setHighImportance(chosen);
        scales_[i].button->setChecked(chosen);
    }
}

void AppearanceEditor::apply() {
    if (Status error = settings_.save()) {
        LogToolkitError("Failed on saving", error);
    }
    appliedScale(settings_.sharedSettings.Scale);
}

void AppearanceEditor::appliedScale(float scale) {
    for (std::size_t i = 0; i < kScalePresets.size(); ++i) {
        scales_[i].textSize = ThemeTextSize() * kScalePresets[i].scale / Effective(scale);
    }
    refreshScalePreviews();
}

// The letters' colour follows the palette by itself; their sizes are in theme units and need
// the running scale, which arrives as a font change.
void AppearanceEditor::refreshScalePreviews() {
    const float running = CurrentAppearance().scale;
    for (const ScaleRow& row : scales_) {
        const double points = static_cast<double>(row.textSize) * running;
        if (points > 0 && std::isfinite(points)) {
            QFont font;  // only the size: family and the rest follow the application
            font.setPointSizeF(points);
            row.letter->setFont(font);
        }
    }
}

void AppearanceEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && scales_.front().letter != nullptr) {
        refreshScalePreviews();
        // Queued: the layouts take the new text size first.
        QMetaObject::invokeMethod(this, &AppearanceEditor::fitWindow, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void AppearanceEditor::tapSwatch(ColorSwatch* tapped) {
    settings_.sharedSettings.PrimaryColor = tapped->name();
    for (ColorSwatch* swatch : colors_) {
        swatch->setSelected(swatch->name() == settings_.sharedSettings.PrimaryColor);
    }
    renderPreview();
}

void AppearanceEditor::renderPreview() {
    preview_->setImage(createPreview(settings_.sharedSettings));
}

AppearanceEditor* LoadAppearanceScreen(Settings settings, QWidget* window) {
    return new AppearanceEditor(std::move(settings), window);
}

}  // namespace vendlore
