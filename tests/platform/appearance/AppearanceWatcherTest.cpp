// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/appearance/Settings.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/AppearanceWatcher.h"
#include "platform/appearance/Theme.h"
#include "support/CaptureStderr.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

using test::WaitUntil;

// Drives AppearanceWatcher with a settings file in a temporary folder and checks what open
// windows, the application font and CurrentAppearance show after each write. The fixture opens a
// main window with a label and a dialog under a known appearance; a test then creates the watcher,
// writes the file and usually polls with Dressed and Scaled, since changes reach the widgets
// through the event loop. Files are written both through Settings and directly, because the
// watcher has to notice either. Theme and scale belong to the whole process, so the fixture resets
// them before and after each test.
enum class Write { Atomic, InPlace };

class AppearanceWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplyAppearance("light", "blue");
        ApplyScale(1);
        // Read after the scale is set to 1, because every expected font size is a multiple of this
        // value.
        basePointSize = QApplication::font().pointSizeF();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        label = new QLabel(QStringLiteral("Scaled text"));
        layout->addWidget(label);
        // The main window takes ownership of the content, and with it of the layout and label, so
        // nothing here is deleted by hand.
        window.setCentralWidget(content);
        window.show();
        dialog.show();
    }
    void TearDown() override {
        ApplyAppearance("system", "blue");
        ApplyScale(1);
    }

    void Save(const SettingsSchema& record, Write how = Write::Atomic) {
        if (how == Write::InPlace) {
            dir.Write("toolkit/settings.json", *EncodeSettingsSchema(record));
            return;
        }
        Settings settings;
        settings.sharedSettings = record;
        // saveToFile returns something that tests true on failure. A failed ASSERT leaves only
        // this helper; the calling test runs on.
        ASSERT_FALSE(settings.saveToFile(path));
    }

    // Whether both windows wear the palette of `theme` and `color`.
    bool Dressed(ThemeVariant variant, const char* color) const {
        const QPalette expected = MakePalette(variant, PrimaryColorNamed(color));
        // The main window, a widget nested inside it and a separate dialog are all checked, so a
        // change that reached only top-level windows would fail.
        const QWidget* const widgets[] = {&window, label, &dialog};
        for (const QWidget* widget : widgets) {
            const QPalette actual = widget->palette();
            // The Window colour tells light from dark and Highlight tells the primary colour;
            // other roles are not compared.
            if (actual.color(QPalette::Window) != expected.color(QPalette::Window) ||
                actual.color(QPalette::Highlight) != expected.color(QPalette::Highlight)) {
                return false;
            }
        }
        return true;
    }

    bool Scaled(double factor) const {
        // Both the application's font and the label's must have arrived. The tolerance absorbs
        // rounding in the point sizes.
        return std::abs(QApplication::font().pointSizeF() - basePointSize * factor) < 0.01 &&
               std::abs(label->font().pointSizeF() - basePointSize * factor) < 0.01;
    }

    // Members are initialised in this order: path is built from dir, and dialog needs window as
    // its parent. Destruction runs backwards, so the dialog leaves its parent before the window
    // deletes its remaining children; the other order would delete a member object.
    test::TempDir dir{"vendlore-watch"};
    const std::string path = dir.Path("toolkit/settings.json");
    double basePointSize = 0;
    QMainWindow window;
    QLabel* label = nullptr;
    QDialog dialog{&window};
};

TEST_F(AppearanceWatcherTest, OpenWindowsFollowEachSave) {
    // The watcher starts before the first save, so the first row covers a file that appears later.
    AppearanceWatcher watcher(path);
    struct Row {
        const char* theme;
        const char* color;
        Write how;
        ThemeVariant variant;
        const char* shownColor;
    };
    // Each row shows a different look from the one before it, so the wait cannot pass on leftover
    // colours. "Dark" with a capital is not a known theme and takes the desktop's variant; "pink"
    // and the empty colour both show blue.
    const Row rows[] = {
        {"dark", "purple", Write::Atomic, ThemeVariant::Dark, "purple"},
        {"light", "pink", Write::Atomic, ThemeVariant::Light, "blue"},
        {"dark", "red", Write::InPlace, ThemeVariant::Dark, "red"},
        {"", "green", Write::Atomic, ThemeVariant::Light,
         "green"},  // the offscreen desktop is light
        {"Dark", "", Write::InPlace, ThemeVariant::Light, "blue"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.theme) + "/" + row.color);
        Save({row.theme, 0, row.color}, row.how);
        EXPECT_TRUE(WaitUntil([&] { return Dressed(row.variant, row.shownColor); }));
        // The names are reported as the file gave them, even where the palette shows a fallback.
        const Appearance current = CurrentAppearance();
        EXPECT_EQ(current.themeName, row.theme);
        EXPECT_EQ(current.primaryColorName, row.color);
    }
    // Dressed compares against MakePalette itself, so this check anchors the dark variant to a
    // colour that really is dark.
    const QColor dark = MakePalette(ThemeVariant::Dark, Qt::red).color(QPalette::Window);
    EXPECT_LT(dark.lightness(), 100);  // what "dark" means above
}

TEST_F(AppearanceWatcherTest, ScaleResizesTextAndWidgetsOfOpenWindows) {
    AppearanceWatcher watcher(path);
    const QSize normal = label->sizeHint();
    Save({"light", 1.8f, "blue"});
    ASSERT_TRUE(WaitUntil([&] { return Scaled(1.8); }));
    // The text grows by 1.8, but 1.5 is enough here, which leaves room for size hints that do not
    // scale exactly.
    EXPECT_GT(label->sizeHint().width(), normal.width() * 3 / 2);
    EXPECT_GT(label->sizeHint().height(), normal.height());
    EXPECT_FLOAT_EQ(CurrentAppearance().scale, 1.8f);

    // Zero and negative scales both mean a factor of 1. Saving 1.3 first makes the return to
    // normal visible in each pass.
    for (const float automatic : {0.0f, -2.0f}) {
        Save({"light", 1.3f, "blue"});
        ASSERT_TRUE(WaitUntil([&] { return Scaled(1.3); }));
        Save({"light", automatic, "blue"});
        EXPECT_TRUE(WaitUntil([&] { return Scaled(1.0) && label->sizeHint() == normal; }))
            << automatic;
        EXPECT_FLOAT_EQ(CurrentAppearance().scale, 1.0f);
    }
}

TEST_F(AppearanceWatcherTest, AnUnusableFileLeavesTheAppearanceAlone) {
    AppearanceWatcher watcher(path);
    // The rows that carry readable members say "light", and scale 1 where it is a number, so
    // applying even part of such a file would disturb this look.
    Save({"dark", 1.3f, "purple"});
    ASSERT_TRUE(WaitUntil([&] { return Dressed(ThemeVariant::Dark, "purple") && Scaled(1.3); }));

    const struct {
        const char* name;
        const char* content;  // nullptr: the file is removed, or made a FIFO
        const char* reason;   // in the one log line; nullptr: no line
        bool fifo = false;
    } rows[] = {
        {"empty", "", "the file is empty"},
        {"white space", " \n", "the file is empty"},
        {"cut short", R"({"theme":"light","scale":1,)", "unexpected end of input"},
        {"a member of the wrong type", R"({"theme":"light","scale":"1"})",
         R"(member "scale": expected a 32-bit float, found string)"},
        {"not an object", R"(["light"])", "expected an object, found array"},
        {"removed", nullptr, nullptr},
        {"a FIFO", nullptr, ": not a regular file", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Created before the file is touched, so no signal is missed, and anew for each row, so an
        // earlier reload cannot end the wait.
        QSignalSpy reloaded(&watcher, &AppearanceWatcher::reloaded);
        std::vector<std::string> logged;
        {
            const test::CaptureStderr capture;
            if (row.content != nullptr) {
                dir.Write("toolkit/settings.json", row.content);
            } else {
                std::filesystem::remove(path);
            }
            if (row.fifo) {
                // mkfifo fails if the name is taken, which is why the removal comes first. A plain
                // open of a FIFO for reading blocks until a writer comes, so this row also shows
                // that the watcher does not hang on one.
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            }
            // Nothing visible changes for these files, so the signal is the only sign that the
            // watcher has dealt with them.
            ASSERT_TRUE(WaitUntil([&] { return !reloaded.isEmpty(); }));
            for (const std::string& line : capture.Lines()) {
                if (line.find("Appearance settings not applied: ") != std::string::npos) {
                    logged.push_back(line);
                }
            }
        }
        if (row.reason == nullptr) {
            // The streamed part is evaluated only when the check fails, and then logged has a
            // first element.
            EXPECT_TRUE(logged.empty()) << logged.front();
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(path + ": "), std::string::npos) << logged[0];
            EXPECT_NE(logged[0].find(row.reason), std::string::npos) << logged[0];
        }
        EXPECT_FALSE(reloaded.last().at(0).toBool());
        EXPECT_TRUE(Dressed(ThemeVariant::Dark, "purple"));
        EXPECT_TRUE(Scaled(1.3));
        EXPECT_EQ(CurrentAppearance().themeName, "dark");
    }

    // The next good file still arrives, although the old one was removed.
    std::filesystem::remove(path);
    // The last row left a FIFO at this path; with it gone, the save produces a regular file again.
    Save({"light", 1, "orange"});
    EXPECT_TRUE(WaitUntil([&] { return Dressed(ThemeVariant::Light, "orange") && Scaled(1); }));
}

TEST_F(AppearanceWatcherTest, ApplyNowDressesTheApplicationAtOnce) {
    AppearanceWatcher watcher(path);
    EXPECT_TRUE(watcher.ApplyNow());  // no file yet: nothing changes
    EXPECT_EQ(CurrentAppearance().themeName, "light");
    // Nothing has been saved yet, but the folder meant for the file must already exist.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("toolkit")));

    Save({"dark", 1.8f, "yellow"});
    EXPECT_FALSE(watcher.ApplyNow());
    // No events run between ApplyNow and these checks, so they read the application's palette and
    // font, which change at once, and not those of the widgets.
    const QPalette app = QApplication::palette();
    // The Window colour depends on the variant and not on the primary colour, so black serves here
    // although yellow was applied.
    EXPECT_EQ(app.color(QPalette::Window),
              MakePalette(ThemeVariant::Dark, Qt::black).color(QPalette::Window));
    EXPECT_EQ(app.color(QPalette::Highlight), PrimaryColorNamed("yellow"));
    EXPECT_NEAR(QApplication::font().pointSizeF(), basePointSize * 1.8, 0.01);
}

}  // namespace
}  // namespace vendlore
