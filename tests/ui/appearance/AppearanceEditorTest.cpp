// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/Settings.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/Theme.h"
#include "support/CaptureStderr.h"
#include "support/SettingsSchemaPrint.h"
#include "support/TempDir.h"
#include "ui/appearance/AppearanceEditor.h"
#include "ui/appearance/ColorSwatch.h"
#include "ui/appearance/ImportanceButton.h"
#include "ui/appearance/Pixels.h"
#include "ui/appearance/PreviewImage.h"

namespace vendlore {
namespace {

using test::CornerIsDark;
using test::CornerIsLight;
using test::CountNear;

// Runs in step with the scales below: index 3 stands for Large and 1.3 in both, so the two arrays
// must change together. The order is also the one in which Highlighted() reports names.
const char* const kPresetNames[] = {"Tiny", "Small", "Normal", "Large", "Huge"};
const float kPresetScales[] = {0.5f, 0.8f, 1.0f, 1.3f, 1.8f};

// An editor in a window of its own, as the File menu opens it, over a settings file in a
// temporary folder.
struct OpenEditor {
    // The window is the parent of the editor and deletes it, so the plain pointer beside it is
    // valid just as long as the window lives.
    std::unique_ptr<QWidget> window;
    AppearanceEditor* editor = nullptr;

    // A miss is recorded as a failure, but the null pointer still comes back. A test that goes on
    // to use the result has to assert on it first if it is not to crash.
    template <typename T>
    T* Find(const QString& name) const {
        T* found = editor->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    ImportanceButton* Button(const char* preset) const {
        return Find<ImportanceButton>(QStringLiteral("scaleButton") + preset);
    }
    QLabel* Letter(const char* preset) const {
        return Find<QLabel>(QStringLiteral("scaleLetter") + preset);
    }
    ColorSwatch* Swatch(const char* color) const {
        return Find<ColorSwatch>(QStringLiteral("swatch-") + color);
    }
    QComboBox* ThemeSelect() const { return Find<QComboBox>(QStringLiteral("themeSelect")); }
    // This is the image the widget holds, not a grab of the widget, so comparisons do not depend
    // on how far the preview was shrunk to fit.
    QImage Preview() const { return Find<PreviewImage>(QStringLiteral("preview"))->image(); }

    // The names of the highlighted scale buttons and of the selected swatches.
    std::vector<std::string> Highlighted() const {
        // Each preset is asked, so comparing the result with a single name also proves that the
        // other four are off.
        std::vector<std::string> names;
        for (const char* preset : kPresetNames) {
            if (Button(preset)->highImportance()) {
                names.emplace_back(preset);
            }
        }
        return names;
    }
    std::vector<std::string> Selected() const {
        std::vector<std::string> names;
        for (const ColorSwatch* swatch : editor->findChildren<ColorSwatch*>()) {
            if (swatch->isSelected()) {
                names.push_back(swatch->name());
            }
        }
        return names;
    }
};

class AppearanceEditorTest : public ::testing::Test {
protected:
    // Theme and scale belong to the whole application, not to one editor, so each test first
    // brings them to known values.
    void SetUp() override {
        ApplyAppearance("light", "blue");
        ApplyScale(1);
        // Read after the scale went to 1, which makes it the unscaled base that the expected
        // letter sizes are computed from.
        textSize_ = QApplication::font().pointSizeF();
    }
    // The test framework runs this after a failed assertion as well, so a test that returns early
    // at a large scale does not pass that scale on to the next.
    void TearDown() override {
        ApplyAppearance(kSystemDefaultTheme.name, "blue");
        ApplyScale(1);
    }

    void WriteFile(const std::string& json) { dir_.Write("toolkit/settings.json", json); }
    std::string ReadFile() const { return dir_.Read("toolkit/settings.json"); }

    // An empty path stands for the fixture's own file. The window is created first because the
    // editor needs it as its parent, and on return it is exposed, so clicks and geometry work on a
    // window that is really laid out.
    OpenEditor Open(std::string path = {}) {
        OpenEditor open;
        open.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(open.window.get());
        // Without margins the editor gets the full 480 by 480 of the window, which the tests on
        // fitting and scrolling rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        // Keeps the reason alone and drops the status and the place. Editors opened in the same
        // test add to the same list, so a test that expects noise from loading has to clear it.
        const auto log = [this](std::string_view reason, const Status&, std::source_location) {
            loadLog_.emplace_back(reason);
        };
        Settings settings = NewSettings(path.empty() ? path_ : path, log);
        open.editor = LoadAppearanceScreen(std::move(settings), open.window.get());
        layout->addWidget(open.editor);
        open.window->resize(480, 480);
        open.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(open.window.get()));
        return open;
    }

    test::TempDir dir_{"vendlore-editor"};
    std::string path_ = dir_.Path("toolkit/settings.json");
    std::vector<std::string> loadLog_;
    double textSize_ = 0;
};

TEST_F(AppearanceEditorTest, OpensShowingTheFilesChoices) {
    struct Row {
        const char* name;
        std::optional<std::string> file;
        std::optional<QString> shown;  // nothing: the placeholder
        std::vector<std::string> selected;
        std::vector<std::string> highlighted;
    };
    // A missing file and the spelled-out system default both show that option, while an unknown
    // theme leaves the box without a choice. A scale of 1.25 lies between Normal and Large and
    // highlights neither. Names must match in case, so Dark and Purple count as unknown.
    const Row rows[] = {
        {"no file", std::nullopt, "system default", {}, {}},
        {"dark, purple, large",
         R"({"theme":"dark","scale":1.3,"primary_color":"purple"})",
         "dark",
         {"purple"},
         {"Large"}},
        {"light, red, tiny",
         R"({"theme":"light","scale":0.5,"primary_color":"red"})",
         "light",
         {"red"},
         {"Tiny"}},
        {"system default spelled out", R"({"theme":"system default"})", "system default", {}, {}},
        {"unknown names",
         R"({"theme":"weird","scale":1.25,"primary_color":"pink"})",
         std::nullopt,
         {},
         {}},
        {"names differ in case",
         R"({"theme":"Dark","primary_color":"Purple"})",
         std::nullopt,
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removing a file that is not there is no error, so this also works in the first round.
        // Without it, a row with no file would read the one before it.
        std::filesystem::remove(path_);
        if (row.file) {
            WriteFile(*row.file);
        }

        const OpenEditor open = Open();

        QComboBox* select = open.ThemeSelect();
        ASSERT_NE(select, nullptr);
        if (row.shown) {
            EXPECT_EQ(select->currentText(), *row.shown);
        } else {
            // Index -1 is how Qt says that no item is chosen, and it is in this state that the box
            // shows its placeholder.
            EXPECT_EQ(select->currentIndex(), -1);
            EXPECT_EQ(select->placeholderText(), "(Select one)");
        }
        EXPECT_EQ(open.Selected(), row.selected);
        EXPECT_EQ(open.Highlighted(), row.highlighted);
        // Neither an absent file nor an unknown name counts as a failure to load, so nothing may
        // have been logged.
        EXPECT_TRUE(loadLog_.empty());
    }
}

TEST_F(AppearanceEditorTest, ThemeChoiceSetsTheRecordAndRendersThePreview) {
    struct Row {
        const char* fileTheme;
        const char* option;
        const char* stored;
        bool dark;  // running light
    };
    // Each row starts from a theme other than the one it picks, because the box signals a change
    // only when its index moves. The system default is stored as an empty name, and its preview is
    // light because the fixture runs the application light.
    const Row rows[] = {
        {"light", "dark", "dark", true},
        {"dark", "light", "light", false},
        {"dark", "system default", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        WriteFile(std::string(R"({"theme":")") + row.fileTheme + R"("})");
        const OpenEditor open = Open();
        QComboBox* select = open.ThemeSelect();
        ASSERT_NE(select, nullptr);

        select->setCurrentIndex(select->findText(row.option));

        EXPECT_EQ(open.editor->settings().sharedSettings.ThemeName, row.stored);
        const QImage preview = open.Preview();
        EXPECT_TRUE(row.dark ? CornerIsDark(preview) : CornerIsLight(preview));
    }
}

TEST_F(AppearanceEditorTest, TappingASwatchMovesTheOutlineAndRendersThePreview) {
    struct Row {
        const char* color;
        bool byKeyboard;
    };
    // One row taps with the mouse, the other presses Space on the focused swatch, and both must
    // end in the same state. The file starts at blue, which neither row picks, so the outline has
    // to move.
    for (const Row& row : {Row{"purple", false}, Row{"orange", true}}) {
        SCOPED_TRACE(row.color);
        WriteFile(R"({"primary_color":"blue"})");
        const OpenEditor open = Open();
        ColorSwatch* swatch = open.Swatch(row.color);
        ASSERT_NE(swatch, nullptr);
        const QImage before = open.Preview();

        if (row.byKeyboard) {
            swatch->setFocus();
            QTest::keyClick(swatch, Qt::Key_Space);
        } else {
            QTest::mouseClick(swatch, Qt::LeftButton);
        }

        EXPECT_EQ(open.Selected(), std::vector<std::string>{row.color});
        EXPECT_EQ(open.editor->settings().sharedSettings.PrimaryColor, row.color);
        const QImage after = open.Preview();
        EXPECT_NE(after, before);
        // The preview must be rendered anew in the chosen colour: more than a few stray pixels of
        // it are required, and none of the old blue may remain.
        EXPECT_GT(CountNear(after, PrimaryColorNamed(row.color)), 100);
        EXPECT_EQ(CountNear(after, PrimaryColorNamed("blue")), 0);
    }
}

TEST_F(AppearanceEditorTest, ChoosingAPresetHighlightsOnlyItAndChangesNothingElse) {
    const OpenEditor open = Open();
    // Taken before the first click, because a choice alone may change neither the letters nor the
    // preview. The letters are resized by Apply.
    std::vector<double> lettersBefore;
    for (const char* preset : kPresetNames) {
        lettersBefore.push_back(open.Letter(preset)->font().pointSizeF());
    }
    const QImage previewBefore = open.Preview();

    // The indexes stand for Large, Tiny and Huge. The editor stays open between the clicks, so
    // from the second one on the highlight has to leave the previous choice.
    for (std::size_t i : {3u, 0u, 4u}) {
        SCOPED_TRACE(kPresetNames[i]);
        QTest::mouseClick(open.Button(kPresetNames[i]), Qt::LeftButton);

        EXPECT_EQ(open.Highlighted(), std::vector<std::string>{kPresetNames[i]});
        // Compared without a tolerance, so the record has to hold the very float of the table.
        EXPECT_EQ(open.editor->settings().sharedSettings.Scale, kPresetScales[i]);
        for (std::size_t k = 0; k < std::size(kPresetNames); ++k) {
            EXPECT_EQ(open.Letter(kPresetNames[k])->font().pointSizeF(), lettersBefore[k]);
        }
        EXPECT_EQ(open.Preview(), previewBefore);
    }
}

TEST_F(AppearanceEditorTest, ApplyWritesTheRecordAndResizesTheLetters) {
    struct Row {
        const char* name;
        float running;  // the scale the application runs at
        std::optional<std::string> file;
        const char* preset;  // nullptr: none chosen
        std::string written;
        // The scale that the letters are sized against: the preset chosen, or 1 when the written
        // scale is 0.
        float divisor;
    };
    // The file is compared as a whole, so the order of the members counts. Apply writes the known
    // members and drops others: the cloud values survive, while extra is gone. A scale that was
    // neither stored nor chosen is written as 0, not as 1.
    const Row rows[] = {
        {"nothing chosen, no file: sized as for 1.0", 1.3f, std::nullopt, nullptr,
         R"({"theme":"","scale":0,"primary_color":"",)"
         R"("cloud_name":"","cloud_config":"","no_animations":false})",
         1.0f},
        {"large, other members kept", 1,
         R"({"theme":"dark","primary_color":"purple",)"
         R"("cloud_name":"c","cloud_config":"k","no_animations":true,"extra":1})",
         "Large",
         R"({"theme":"dark","scale":1.3,"primary_color":"purple",)"
         R"("cloud_name":"c","cloud_config":"k","no_animations":true})",
         1.3f},
        {"system default spelled out: stored as the empty name", 1, R"({"theme":"system default"})",
         nullptr,
         R"({"theme":"","scale":0,"primary_color":"",)"
         R"("cloud_name":"","cloud_config":"","no_animations":false})",
         1.0f},
        {"tiny", 1, std::nullopt, "Tiny",
         R"({"theme":"","scale":0.5,"primary_color":"",)"
         R"("cloud_name":"","cloud_config":"","no_animations":false})",
         0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the editor opens, so the letters are built at this scale instead of being
        // changed to it later.
        ApplyScale(row.running);
        std::filesystem::remove(path_);
        if (row.file) {
            WriteFile(*row.file);
        }
        const OpenEditor open = Open();
        if (row.preset != nullptr) {
            QTest::mouseClick(open.Button(row.preset), Qt::LeftButton);
        }

        QTest::mouseClick(open.Find<QPushButton>(QStringLiteral("applyButton")), Qt::LeftButton);

        EXPECT_EQ(ReadFile(), row.written);
        // The letters' sizes are in theme units, drawn at the running scale.
        for (std::size_t k = 0; k < std::size(kPresetNames); ++k) {
            SCOPED_TRACE(kPresetNames[k]);
            // With Large chosen at a running scale of 1, the Huge letter comes to 1.8 / 1.3, about
            // 1.38 times the base size. In the first row the divisor is 1 and the running scale
            // 1.3, so the Normal letter has 1.3 times the base size.
            EXPECT_NEAR(open.Letter(kPresetNames[k])->font().pointSizeF(),
                        textSize_ * kPresetScales[k] / row.divisor * row.running, 1e-4);
        }
    }
}

TEST_F(AppearanceEditorTest, ApplyIntoAnUnwritableFolderLogsAndStillResizesTheLetters) {
    // A regular file stands where a folder is needed, so creating the path fails even for root,
    // whom folder permissions would not stop.
    dir_.Write("blocked", "a file where the settings folder should be");
    const OpenEditor open = Open(dir_.Path("blocked/toolkit/settings.json"));
    loadLog_.clear();  // the load fails too; only the save matters here
    QTest::mouseClick(open.Button("Large"), Qt::LeftButton);

    std::vector<std::string> lines;
    {
        // The capture spans the Apply click alone, and its lines are fetched before it ends with
        // the block, so messages from opening the editor are not among them.
        const test::CaptureStderr capture;
        QTest::mouseClick(open.Find<QPushButton>(QStringLiteral("applyButton")), Qt::LeftButton);
        lines = capture.Lines();
    }

    // An assertion, because the two lines below are read by index. The first carries the reason,
    // the second the cause.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("Failed on saving")) << lines[0];
    EXPECT_NE(lines[1].find("  Cause: "), std::string::npos) << lines[1];
    // Large was chosen, so the Huge letter shrinks to 1.8 / 1.3 of the base size although nothing
    // could be saved.
    EXPECT_NEAR(open.Letter("Huge")->font().pointSizeF(), textSize_ * 1.8f / 1.3f, 1e-4);
}

TEST_F(AppearanceEditorTest, TwoEditorsKeepTheirOwnScaleRows) {
    // Both editors are open before the first click. If they shared state, choosing Tiny in the
    // newer one would take the highlight or the stored scale away from the older one.
    const OpenEditor older = Open();
    const OpenEditor newer = Open();

    QTest::mouseClick(older.Button("Large"), Qt::LeftButton);
    QTest::mouseClick(newer.Button("Tiny"), Qt::LeftButton);
    QTest::mouseClick(newer.Find<QPushButton>(QStringLiteral("applyButton")), Qt::LeftButton);

    EXPECT_EQ(older.Highlighted(), std::vector<std::string>{"Large"});
    EXPECT_EQ(newer.Highlighted(), std::vector<std::string>{"Tiny"});
    EXPECT_EQ(older.editor->settings().sharedSettings.Scale, 1.3f);
    EXPECT_EQ(newer.editor->settings().sharedSettings.Scale, 0.5f);
    // Apply was pressed in the newer editor alone. The older letters keep their opening size of
    // 1.8 times the base, though Large is chosen there, while the newer ones go to 1.8 / 0.5,
    // which is 3.6 times.
    EXPECT_NEAR(older.Letter("Huge")->font().pointSizeF(), textSize_ * 1.8, 1e-4);
    EXPECT_NEAR(newer.Letter("Huge")->font().pointSizeF(), textSize_ * 1.8f / 0.5f, 1e-4);
}

TEST_F(AppearanceEditorTest, LettersFollowTheRunningThemeAndScale) {
    const OpenEditor open = Open();
    QLabel* letter = open.Letter("Normal");
    ASSERT_NE(letter, nullptr);

    // Both change while the editor is already open, so this checks that it follows the application
    // and does not just read the look once when it is built.
    ApplyAppearance("dark", "blue");
    ApplyScale(1.3f);

    // The expected colour comes from the palette function instead of being written out, so a
    // change of shade does not break the test.
    const QColor darkText =
        MakePalette(ThemeVariant::Dark, PrimaryColorNamed("blue")).color(QPalette::WindowText);
    // Polled, so that the update may arrive through the event loop. Colour and size must both be
    // right at the same moment.
    EXPECT_TRUE(test::WaitUntil([&] {
        return letter->palette().color(QPalette::WindowText) == darkText &&
               std::abs(letter->font().pointSizeF() - textSize_ * 1.3) < 1e-4;
    })) << "colour "
        << letter->palette().color(QPalette::WindowText).name().toStdString() << ", size "
        << letter->font().pointSizeF();
}

// The parts of the editor a person sees, each wholly in view: the cards, the preview, "Apply".
void ExpectEveryPartInView(const OpenEditor& open) {
    for (const char* name : {"scaleGroup", "appearanceGroup", "preview", "applyButton"}) {
        SCOPED_TRACE(name);
        const auto* part = open.Find<QWidget>(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr);
        // The visible region leaves out what the window or the scroll area clips, so a part cut
        // off at an edge gives a smaller rectangle than its own.
        EXPECT_EQ(part->visibleRegion().boundingRect(), part->rect());
    }
}

bool Scrolls(const QScrollArea& scroll) {
    return scroll.verticalScrollBar()->isVisible() || scroll.horizontalScrollBar()->isVisible();
}

// At scale 1, and still at the "Huge" preset, the window keeps its size and nothing scrolls.
TEST_F(AppearanceEditorTest, AtThePresetsEverythingFitsWithThePreviewInTheSpaceLeft) {
    for (const float scale : {1.0f, 1.8f}) {
        SCOPED_TRACE(scale);
        ApplyScale(scale);
        const OpenEditor open = Open();
        auto* scroll = open.Find<QScrollArea>(QStringLiteral("editorScroll"));
        auto* preview = open.Find<PreviewImage>(QStringLiteral("preview"));
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(preview, nullptr);
        // The image keeps this size at both scales. That makes 380 the mark for the height check
        // below: a lower widget has been shrunk to the space left.
        ASSERT_EQ(preview->image().size(), QSize(380, 380));

        EXPECT_EQ(open.window->size(), QSize(480, 480));
        EXPECT_FALSE(Scrolls(*scroll));
        ExpectEveryPartInView(open);
        // Fitted: smaller than its image, down to the bottom of the view.
        EXPECT_LT(preview->height(), 380);
        // The bottom left point lies in the last pixel row inside the preview, hence the minus 1:
        // in a view 400 high the rows run from 0 to 399. The position is mapped to the viewport
        // because the preview may sit inside nested widgets.
        EXPECT_EQ(preview->mapTo(scroll->viewport(), preview->rect().bottomLeft()).y(),
                  scroll->viewport()->height() - 1);
    }
}

TEST_F(AppearanceEditorTest, AScaleThatCannotFitGrowsTheWindowUpToTheScreenThenScrolls) {
    struct Row {
        const char* name;
        float scale;
        bool opensAtIt;  // else the scale changes while the editor is open at 1
        bool fillsTheScreen;
    };
    // The rows cover both ways to reach a large scale, opening at it and changing to it, and both
    // outcomes: a window that still fits on the screen and one that has to stop at its edges.
    const Row rows[] = {
        {"three times, at opening", 3.0f, true, false},
        {"four times, while open", 4.0f, false, false},
        {"eight times: more than the screen holds", 8.0f, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplyScale(row.opensAtIt ? row.scale : 1.0f);
        const OpenEditor open = Open();
        if (!row.opensAtIt) {
            ApplyScale(row.scale);
        }
        auto* scroll = open.Find<QScrollArea>(QStringLiteral("editorScroll"));
        ASSERT_NE(scroll, nullptr);
        const QRect screen = open.window->screen()->availableGeometry();

        // The window may grow some time after it is shown or rescaled, so the test waits for the
        // first growth past the 480 it was given.
        EXPECT_TRUE(test::WaitUntil([&] { return open.window->height() > 480; }))
            << open.window->height();
        QTest::qWait(20);  // the layouts settle on the new size
        // The frame is used because it includes the title bar and borders, which must not leave
        // the usable part of the screen either.
        EXPECT_TRUE(screen.contains(open.window->frameGeometry()));
        // Both this check and the next compare a yes or no with the row: scroll bars have to
        // appear when the window has taken the whole screen, and must stay away while there is
        // still room to grow.
        EXPECT_EQ(open.window->frameGeometry().size() == screen.size(), row.fillsTheScreen);
        EXPECT_EQ(Scrolls(*scroll), row.fillsTheScreen);
        const auto* apply = open.Find<QWidget>(QStringLiteral("applyButton"));
        // Checked in each row, the scrolling one included: however large the scale, the button
        // must be in reach without scrolling.
        EXPECT_EQ(apply->visibleRegion().boundingRect(), apply->rect());
        if (!row.fillsTheScreen) {
            ExpectEveryPartInView(open);
        }
        ApplyScale(1);
    }
}

// The Tab key walks every control of the editor and comes round again, never stopping on the
// scroll area that holds them.
TEST_F(AppearanceEditorTest, TabWalksTheControlsAndNeverStopsOnTheScrollArea) {
    const OpenEditor open = Open();
    open.window->activateWindow();
    // Keyboard focus needs an active window; without one there may be no focus widget to send the
    // next Tab to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.window.get()));
    QWidget* first = open.Button("Tiny");
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());

    std::vector<std::string> walked;
    // The test for an empty walk lets the loop start while the focus is still on the first button;
    // after that, coming back to it ends the loop. The limit of 30 is twice the 15 stops expected,
    // so a walk that does not come round ends as a mismatch instead of a hang.
    for (int k = 0; k < 30 && (walked.empty() || QApplication::focusWidget() != first); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        walked.push_back(now->objectName().toStdString());
        EXPECT_NE(now->objectName(), "editorScroll");
        // A control can hold the focus while scrolled out of sight, so each stop must also be at
        // least partly visible.
        EXPECT_FALSE(now->visibleRegion().isEmpty()) << walked.back();
    }
    // The walk starts after Tiny and ends on it: four more presets, eight swatches, the theme box,
    // Apply, and round again. A control added to the editor needs its place in this list.
    const std::vector<std::string> expected = {
        "scaleButtonSmall", "scaleButtonNormal", "scaleButtonLarge", "scaleButtonHuge",
        "swatch-red",       "swatch-orange",     "swatch-yellow",    "swatch-green",
        "swatch-blue",      "swatch-purple",     "swatch-brown",     "swatch-gray",
        "themeSelect",      "applyButton",       "scaleButtonTiny"};
    EXPECT_EQ(walked, expected);
}

TEST_F(AppearanceEditorTest, ScreenReadersPressSwatchesAndPresetsAndHearWhichIsChosen) {
    WriteFile(R"({"scale":1.3,"primary_color":"purple"})");
    const OpenEditor open = Open();
    struct Control {
        QWidget* widget;
        QString name;
        QAccessible::Role role;
        // A reference is enough because Qt returns its action names as references to static
        // strings, which outlive this list.
        const QString& action;
    };
    const QString& press = QAccessibleActionInterface::pressAction();
    std::vector<Control> controls;
    for (const std::string& color : PrimaryColorNames()) {
        controls.push_back({open.Swatch(color.c_str()), QString::fromStdString(color),
                            QAccessible::Button, press});
    }
    for (const char* preset : kPresetNames) {
        // A checkable button, which Qt reports as a check box; its toggle chooses it.
        controls.push_back({open.Button(preset), preset, QAccessible::CheckBox,
                            QAccessibleActionInterface::toggleAction()});
    }
    // Asks the accessibility interface and not the widget, since a highlight that is merely drawn
    // would tell a screen reader nothing. Swatches come before presets in the list, so the answer
    // reads colour first, then scale.
    const auto checked = [&] {
        std::vector<std::string> names;
        for (const Control& control : controls) {
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(control.widget);
            EXPECT_TRUE(accessible->state().checkable) << control.name.toStdString();
            if (accessible->state().checked) {
                names.push_back(control.name.toStdString());
            }
        }
        return names;
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name.toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), control.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), control.name);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(control.action));
    }
    // Before anything is pressed, the state must already match the file: purple, and Large for its
    // scale of 1.3.
    EXPECT_EQ(checked(), (std::vector<std::string>{"purple", "Large"}));

    // Tiny twice: a toggle on the chosen preset leaves it chosen.
    for (QWidget* widget :
         {static_cast<QWidget*>(open.Swatch("orange")), static_cast<QWidget*>(open.Button("Tiny")),
          static_cast<QWidget*>(open.Button("Tiny"))}) {
        for (const Control& control : controls) {
            // Finds the control's own entry, because the action differs: a swatch is pressed, a
            // preset is toggled.
            if (control.widget == widget) {
                QAccessible::queryAccessibleInterface(widget)->actionInterface()->doAction(
                    control.action);
            }
        }
    }

    // One name of each kind remains, so purple and Large must have been unchecked by the new
    // choices.
    EXPECT_EQ(checked(), (std::vector<std::string>{"orange", "Tiny"}));
    // The record and the highlight are checked too, so an action from a screen reader has to do
    // the same work as a click.
    EXPECT_EQ(open.editor->settings().sharedSettings.PrimaryColor, "orange");
    EXPECT_EQ(open.editor->settings().sharedSettings.Scale, 0.5f);
    EXPECT_EQ(open.Highlighted(), std::vector<std::string>{"Tiny"});
}

TEST_F(AppearanceEditorTest, EveryControlHasAnAccessibleName) {
    const OpenEditor open = Open();
    // What a reader reaches: the controls that take focus, the letters and the preview.
    const auto reached = [](const QWidget* widget) {
        // Plain containers that take no focus are passed over, since they need no name. Labels and
        // the preview take part even without focus, because a reader can still come upon them.
        return widget->isVisible() && (widget->focusPolicy() != Qt::NoFocus ||
                                       qobject_cast<const QLabel*>(widget) != nullptr ||
                                       qobject_cast<const PreviewImage*>(widget) != nullptr);
    };
    for (QWidget* widget : open.editor->findChildren<QWidget*>()) {
        if (!reached(widget)) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        if (label != nullptr && label->buddy() != nullptr) {
            continue;  // a form label names its field
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        // The class and object name go into the message because the missing accessible name cannot
        // tell which widget failed.
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    std::vector<std::string> swatchNames;
    for (const ColorSwatch* swatch : open.editor->findChildren<ColorSwatch*>()) {
        swatchNames.push_back(swatch->accessibleName().toStdString());
    }
    // Compares order as well as names, so the swatches must be created in the order of the colour
    // list, and none may be absent or doubled.
    EXPECT_EQ(swatchNames, PrimaryColorNames());
}

}  // namespace
}  // namespace vendlore
