// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/painter/RasterCache.h"
#include "gui_support/WaitUntil.h"
#include "platform/appearance/AppearanceSettings.h"
#include "platform/appearance/RasterCaches.h"
#include "platform/appearance/Theme.h"
#include "support/CaptureStderr.h"
#include "support/SettingsSchemaPrint.h"

namespace vendlore {
namespace {

// Runs the settings path rule, a failing settings load, the theme override and the raster cache
// reset against real files, the live QApplication and process-wide caches. The path rows are plain
// input and output, while the later tests change shared state and put it back before they end: the
// settings file is removed, the appearance returns to "system" and "blue", and the pixmap cache is
// cleared. The file tests take their location from XDG_CONFIG_HOME, so that variable has to be set
// before they run.
TEST(AppearanceSettingsPath, FollowsTheSystemsConfigurationFolder) {
    using enum SettingsLocation;
    struct Row {
        SettingsLocation rule;
        const char* home;
        const char* xdgConfigHome;
        const char* expected;
    };
    // A trailing slash on a folder must not be doubled, an empty home gives a path relative to the
    // working directory, and a home of "/" keeps its single slash. The XDG value counts only when
    // it is absolute: "relative" is passed over in favour of .config under the home folder.
    const Row rows[] = {
        {MacPreferences, "/Users/ann", "",
         "/Users/ann/Library/Preferences/vendlore-appearance/settings.json"},
        {MacPreferences, "/Users/ann/", "/ignored",
         "/Users/ann/Library/Preferences/vendlore-appearance/settings.json"},
        {MacPreferences, "", "", "Library/Preferences/vendlore-appearance/settings.json"},
        {MacPreferences, "/", "", "/Library/Preferences/vendlore-appearance/settings.json"},
        {XdgConfig, "/home/ann", "", "/home/ann/.config/vendlore-appearance/settings.json"},
        {XdgConfig, "/home/ann", "/xdg/", "/xdg/vendlore-appearance/settings.json"},
        {XdgConfig, "/home/ann", "relative", "/home/ann/.config/vendlore-appearance/settings.json"},
        {XdgConfig, "", "", ".config/vendlore-appearance/settings.json"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AppearanceSettingsPathFor(row.rule, row.home, row.xdgConfigHome), row.expected)
            << row.home << " " << row.xdgConfigHome;
    }
    // The test main points XDG_CONFIG_HOME at a temporary folder.
    EXPECT_EQ(AppearanceSettingsPath(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/vendlore-appearance/settings.json");
}

TEST(AppearanceSettingsPath, NewSettingsReportsToTheToolkitErrorLog) {
    const std::filesystem::path path = AppearanceSettingsPath();
    // An ofstream does not create folders, so the parent has to exist before the file is written.
    std::filesystem::create_directories(path.parent_path());
    { std::ofstream(path) << " "; }
    // Declared outside the block so that the lines outlive the capture.
    std::vector<std::string> lines;
    {
        test::CaptureStderr capture;
        const Settings settings = NewSettings();
        // A file holding one blank is no JSON document, so the load fails: the record stays at its
        // defaults, but the storage path is still set.
        EXPECT_EQ(settings.sharedSettings, SettingsSchema{});
        EXPECT_EQ(settings.storagePath, path.string());
        lines = capture.Lines();
    }
    std::filesystem::remove(path);
    // The indexes below need all three lines, so a different count ends the test here.
    ASSERT_EQ(lines.size(), 3u);
    // The comparison skips the first 20 characters of the line; substr throws if the line is
    // shorter than that.
    EXPECT_EQ(lines[0].substr(20), "Toolkit error: Settings load error:");
    EXPECT_EQ(lines[1].substr(20), "  Cause: EOF");
    EXPECT_NE(lines[2].find("  At: "), std::string::npos) << lines[2];
}

// The colours that tell themes and primary colours apart, readable in a failure message.
QString Colors(const QPalette& palette) {
    QStringList names;
    for (const auto role :
         {QPalette::Window, QPalette::Text, QPalette::Highlight, QPalette::Link}) {
        // name() gives "#rrggbb" without alpha, so palettes that differ only in alpha compare as
        // equal.
        names << palette.color(role).name();
    }
    return names.join(' ');
}

TEST(OverrideTheme, ChangesWhatNewWidgetsReadAndRestoresExactly) {
    // No row below asks for this pair, so an override that did nothing would show up in the first
    // row.
    ApplyAppearance("dark", "purple");
    QWidget open;
    open.show();
    // An open widget gets the new palette through events. Without this wait, openPalette could be
    // a snapshot of the old colours.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return open.palette().color(QPalette::Highlight) == PrimaryColorNamed("purple"); }));
    const Appearance before = CurrentAppearance();
    const QPalette running = QApplication::palette();
    const QPalette openPalette = open.palette();
    const bool fileExisted = std::filesystem::exists(AppearanceSettingsPath());

    struct Row {
        const char* theme;
        const char* color;
        ThemeVariant variant;
        const char* shownColor;
    };
    // "pink" is not a primary colour, so the palette falls back to blue while the reported name
    // stays "pink".
    const Row rows[] = {
        {"light", "red", ThemeVariant::Light, "red"},
        {"dark", "pink", ThemeVariant::Dark, "blue"},
        {"", "gray", ThemeVariant::Light, "gray"},  // the desktop's own variant
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.theme) + "/" + row.color);
        OverrideTheme(row.theme, row.color);
        const Appearance now = CurrentAppearance();
        EXPECT_EQ(now.themeName, row.theme);
        EXPECT_EQ(now.primaryColorName, row.color);
        EXPECT_EQ(now.scale, before.scale);
        EXPECT_EQ(Colors(CurrentPalette()),
                  Colors(MakePalette(row.variant, PrimaryColorNamed(row.shownColor))));

        // A palette change on its way to the open window would arrive in this pass, so the two
        // checks after it would catch an override that leaked.
        QCoreApplication::processEvents();
        EXPECT_EQ(Colors(QApplication::palette()), Colors(running));
        EXPECT_EQ(Colors(open.palette()), Colors(openPalette));
    }
    // The override must not create or delete the settings file.
    EXPECT_EQ(std::filesystem::exists(AppearanceSettingsPath()), fileExisted);

    OverrideTheme(before.themeName, before.primaryColorName);
    const Appearance after = CurrentAppearance();
    EXPECT_EQ(after.themeName, before.themeName);
    EXPECT_EQ(after.primaryColorName, before.primaryColorName);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(Colors(CurrentPalette()), Colors(running));
    ApplyAppearance("system", "blue");
}

TEST(ResetRasterCaches, EmptiesBothCachesOnTheGuiThreadAndOnlyOursElsewhere) {
    const auto fill = [] {
        // One pixel of four bytes, stored under a key of its own in the program's cache; the
        // pixmap below goes to Qt's cache.
        Rasters().Store("icon", rasterInfo{{0, 0, 0, 255}, 1, 1, RasterCache::Clock::now()});
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        QPixmapCache::insert(QStringLiteral("vendlore-test"), pixmap);
    };
    const auto cachedPixmap = [] {
        QPixmap found;
        return QPixmapCache::find(QStringLiteral("vendlore-test"), &found);
    };

    fill();
    ResetRasterCaches();
    EXPECT_EQ(Rasters().Size(), 0u);
    EXPECT_FALSE(cachedPixmap());

    fill();
    // QPixmapCache may be used only from the GUI thread, so a reset on a worker has to leave it
    // alone and empty just the program's own cache. The join comes before the sizes are read.
    std::thread worker(ResetRasterCaches);
    worker.join();
    EXPECT_EQ(Rasters().Size(), 0u);
    EXPECT_TRUE(cachedPixmap());
    // The worker left the pixmap behind, so it is cleared here to keep it out of later tests.
    QPixmapCache::clear();
}

}  // namespace
}  // namespace vendlore
