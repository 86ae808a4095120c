// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace vendlore {
namespace {

// Runs the real icon maker through the shell and reads back the PNG files it leaves, so that exit
// codes and pixels are both checked. The arguments are one string that the shell splits, which is
// why paths go in unquoted and a redirection can be appended. When the shell does not end by a
// normal exit the result is -1, which matches no expected code. The tests build their emblem and
// name their output folder inside a temporary folder of their own.
int RunIconMaker(const std::string& args) {
    const int status = std::system((std::string(VENDLORE_ICONS_PATH) + " " + args).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QImage Load(const std::string& path) {
    return QImage(QString::fromStdString(path));
}

// A tall emblem becomes square icons: scaled to the full height, centred, transparent beside it.
TEST(IconMaker, MakesSquareIconsOfEverySizeFromATallEmblem) {
    test::TempDir dir;
    QImage emblem(40, 80, QImage::Format_ARGB32);
    emblem.fill(QColor(200, 30, 30));
    ASSERT_TRUE(emblem.save(QString::fromStdString(dir.Path("emblem.png"))));

    ASSERT_EQ(RunIconMaker(dir.Path("emblem.png") + " " + dir.Path("icons") + " app.id 16 32"), 0);

    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon = Load(dir.Path("icons/" + name + "/apps/app.id.png"));
        ASSERT_EQ(icon.width(), size);
        ASSERT_EQ(icon.height(), size);
        const int middle = size / 2;
        const int row = size / 2;
        EXPECT_EQ(icon.pixelColor(middle, row), QColor(200, 30, 30));
        // The emblem is half as wide as it is high, so it covers the middle half of the icon: at
        // size 16 it fills columns 4 to 11. Column 4 is therefore opaque, while 3 and 12 are
        // clear.
        EXPECT_EQ(icon.pixelColor(size / 4, row).alpha(), 255) << "the emblem is not full height";
        EXPECT_EQ(icon.pixelColor(size / 4 - 1, row).alpha(), 0) << "left of the emblem";
        EXPECT_EQ(icon.pixelColor(size - size / 4, row).alpha(), 0) << "right of the emblem";
    }
}

TEST(IconMaker, RefusesWhatItCannotMake) {
    test::TempDir dir;
    QImage emblem(8, 8, QImage::Format_ARGB32);
    emblem.fill(Qt::white);
    ASSERT_TRUE(emblem.save(QString::fromStdString(dir.Path("emblem.png"))));
    // Code 2 goes with malformed arguments (a size of 0, a size with a unit, no size), code 1 with
    // well-formed ones whose work fails: a missing source, or an output folder that would lie
    // beneath a regular file.
    const struct {
        std::string args;
        int exitCode;
    } rows[] = {
        {dir.Path("emblem.png") + " " + dir.Path("out") + " id 0", 2},
        {dir.Path("emblem.png") + " " + dir.Path("out") + " id 16px", 2},
        {dir.Path("emblem.png") + " " + dir.Path("out") + " id", 2},
        {dir.Path("missing.png") + " " + dir.Path("out") + " id 16", 1},
        {dir.Path("emblem.png") + " " + dir.Path("emblem.png") + "/out id 16", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        EXPECT_EQ(RunIconMaker(row.args + " 2>/dev/null"), row.exitCode);
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out/16x16/apps/id.png")));
    }
}

}  // namespace
}  // namespace vendlore
