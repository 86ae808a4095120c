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

// Runs the real scaling program through the shell on images painted for each case, then checks the
// size and colours of the copy, or the exit code when it refuses. The shell splits the argument
// string, so a redirection can be appended to it. A result of -1 means that the shell did not exit
// normally.
int RunScaledCopy(const std::string& args) {
    const int status = std::system((std::string(VENDLORE_SCALED_COPY_PATH) + " " + args).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A red image with a blue left half, so that a copy shows whether it kept the picture.
void WriteImage(const std::string& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width() / 2; ++x) {
            image.setPixelColor(x, y, QColor(30, 30, 200));
        }
    }
    // A failed assertion returns from this helper alone: the failure is recorded, but the calling
    // test goes on.
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

TEST(ScaledCopy, FitsTheImageInsideTheBoxKeepingItsShape) {
    // The smaller of the two ratios decides, and it is capped at 1. For 400x800 in a 300x200 box
    // the ratios are 0.75 and 0.25, which gives 100x200. For 40x80 the smaller one is 2.5, so the
    // image keeps its size.
    const struct {
        const char* name;
        QSize image;
        std::string box;
        QSize copy;
    } rows[] = {
        {"tall, held by the height", {400, 800}, "300 200", {100, 200}},
        {"wide, held by the width", {800, 400}, "200 300", {200, 100}},
        {"fits already: copied at its size", {40, 80}, "300 200", {40, 80}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        WriteImage(dir.Path("in.png"), row.image);

        ASSERT_EQ(RunScaledCopy(dir.Path("in.png") + " " + dir.Path("out.png") + " " + row.box), 0);

        const QImage copy(QString::fromStdString(dir.Path("out.png")));
        ASSERT_EQ(copy.size(), row.copy);
        const int y = copy.height() / 2;
        // Sampled at a quarter and at three quarters of the width, well away from the colour edge
        // in the middle, where smoothing may blend the halves.
        EXPECT_EQ(copy.pixelColor(copy.width() / 4, y), QColor(30, 30, 200));
        EXPECT_EQ(copy.pixelColor(copy.width() * 3 / 4, y), QColor(200, 30, 30));
    }
}

TEST(ScaledCopy, RefusesWhatItCannotMake) {
    test::TempDir dir;
    WriteImage(dir.Path("in.png"), {8, 8});
    const std::string in = dir.Path("in.png");
    const std::string out = dir.Path("out.png");
    // Code 2 is for a box side that is zero, carries a unit or is absent; code 1 is for a missing
    // source or a target placed beneath the input file.
    const struct {
        std::string args;
        int exitCode;
    } rows[] = {
        {in + " " + out + " 0 10", 2},
        {in + " " + out + " 10 10px", 2},
        {in + " " + out + " 10", 2},
        {dir.Path("missing.png") + " " + out + " 10 10", 1},
        {in + " " + dir.Path("in.png/out.png") + " 10 10", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        EXPECT_EQ(RunScaledCopy(row.args + " 2>/dev/null"), row.exitCode);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace vendlore
