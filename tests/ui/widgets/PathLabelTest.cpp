// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "gui_support/WaitUntil.h"
#include "ui/widgets/PathLabel.h"

namespace vendlore {
namespace {

// Checks that a long path wraps inside a narrow window instead of widening it, and that the label
// still gets the full height its wrapped lines need when the window is asked to be 10 pixels tall.
const QString kLongPath = QStringLiteral(
    "/home/player/.local/share/Steam/steamapps/compatdata/2001/pfx/drive_c/users/steamuser/"
    "AppData/LocalLow/Portalarium/Shroud of the Avatar/DiscardedMail");

TEST(PathLabel, WrapsALongPathAtItsSeparatorsAndKeepsEveryLineInAShortWindow) {
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    auto* label = new PathLabel;
    stack->addWidget(label);
    // Takes up any spare height, so the label's height comes from its text.
    stack->addStretch();
    label->setPath(QStringLiteral("Mail folder: "), kLongPath);
    window.resize(240, 10);  // narrower than the path, and too short for it
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::ProcessPendingEvents();

    EXPECT_EQ(label->plainText(), "Mail folder: " + kLongPath);
    EXPECT_EQ(label->accessibleName(), "Mail folder: " + kLongPath);
    EXPECT_LE(label->width(), 240) << "the path does not widen the window";
    // Whole lines that fit: the division rounds down, so a partly shown line does not count.
    const int lines = label->height() / label->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 3) << "wrapped at the separators, every line shown";
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

}  // namespace
}  // namespace vendlore
