// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <array>
#include <vector>

#include "core/appearance/Settings.h"
#include "ui/appearance/ScalePresets.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace vendlore {

class ColorSwatch;
class ImportanceButton;
class PreviewImage;

// The appearance editor: scale presets, main colour and theme over a live preview, and "Apply",
// which writes the record to the settings file. It changes nothing in the running application
// by itself; the appearance watcher applies the saved file. Owns its Settings and its own
// scale letters and buttons, so editors in other windows never touch them.
class AppearanceEditor : public QWidget {
    Q_OBJECT

public:
    explicit AppearanceEditor(Settings settings, QWidget* parent = nullptr);

    const Settings& settings() const { return settings_; }

    // Handlers of the theme select, the scale buttons and "Apply".
    void chooseTheme(const QString& option);
    void chooseScale(float value);
    void apply();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct ScaleRow {
        QLabel* letter = nullptr;
        float textSize = 0;  // in theme units; drawn at the running scale
        ImportanceButton* button = nullptr;
    };

    QWidget* makeScaleGroup(float scale);
    QWidget* makeAppearanceGroup();
    void appliedScale(float scale);
    void refreshScalePreviews();
    void tapSwatch(ColorSwatch* swatch);
    void renderPreview();
    void fitWindow();

    Settings settings_;
    PreviewImage* preview_ = nullptr;
    QWidget* content_ = nullptr;  // the cards and the preview
    QScrollArea* scroll_ = nullptr;
    QComboBox* themeSelect_ = nullptr;
    std::vector<ColorSwatch*> colors_;
    std::array<ScaleRow, kScalePresets.size()> scales_{};
};

// Builds the editor over `settings` as content for `window` (its parent until placed).
AppearanceEditor* LoadAppearanceScreen(Settings settings, QWidget* window);

}  // namespace vendlore
