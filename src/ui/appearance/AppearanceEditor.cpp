#include "ui/appearance/AppearanceEditor.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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

namespace vendlore {
namespace {

// A scale of 0 or less (never chosen) reads as 1.0, as the toolkit reads it.
float Effective(float scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The option offered for a stored theme name; none for a name no option stores.
QString OptionFor(std::string_view themeName) {
    for (const ThemeOption& option : kThemeOptions) {
        if (option.name == themeName) {
            return Text(option.label);
        }
    }
    return {};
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
    const QString shown = OptionFor(settings_.sharedSettings.ThemeName);
    themeSelect_->setCurrentIndex(
        shown.isEmpty()
            ? -1
            : themeSelect_->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive));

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

    // The cards and the preview scroll when the window is too small for them, as it is at a
    // large scale; "Apply" stays in view below them.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addWidget(preview_, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editorScroll"));
    scroll->setAccessibleName(QStringLiteral("Appearance choices"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* border = new QVBoxLayout(this);
    border->addWidget(scroll, 1);
    border->addLayout(bottom);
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
