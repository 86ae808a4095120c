// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "gui_support/WaitUntil.h"
#include "platform/desktop/Dialogs.h"

namespace vendlore {
namespace {

using test::WaitUntil;

// Closes whatever modal box is up if a faulty dialog blocked the caller, so the test fails
// instead of hanging.
class ModalRescue {
public:
    // The timer fires from whatever event loop is running, including the nested one of a box that
    // blocks its caller. Closing that box ends its loop, and the call under test returns. A rescue
    // that goes out of scope takes its timer with it, so it can't close the box of a later row.
    ModalRescue() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        timer_.start(10000);
    }

private:
    QTimer timer_;
};

// Runs the same checks on both notices. Their texts hold tags and an ampersand, so a box that took
// them for rich text would show something other than the row's text.
TEST(Dialogs, ShowWindowModalPlainTextAndReturnAtOnce) {
    struct Row {
        const char* name;
        std::function<QMessageBox*(QWidget*)> show;
        QString objectName;
        QString title;
        QString text;
    };
    const Row rows[] = {
        {"information",
         [](QWidget* parent) {
             return ShowInformation(parent, "Update", "version <b>2.0</b> & <a href=x>more</a>");
         },
         "informationDialog", "Update", "version <b>2.0</b> & <a href=x>more</a>"},
        {"error", [](QWidget* parent) { return ShowError(parent, Error{"server said <b>x</b>"}); },
         "errorDialog", "Error", "Server said <b>x</b>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget parent;
        parent.show();
        // Made before the call under test, because a blocking call would not come back to start
        // the timer.
        const ModalRescue rescue;

        // QPointer turns null when the box is destroyed, so the checks below can ask whether it
        // still exists without touching freed memory.
        const QPointer<QMessageBox> box = row.show(&parent);

        ASSERT_FALSE(box.isNull()) << "the box was gone when the call returned";
        EXPECT_FALSE(box->isVisible()) << "opened from the event queue, after held input";
        // The wait also ends when the box is gone, so an early deletion fails at the next line and
        // not by running out of time.
        ASSERT_TRUE(test::WaitUntil([&] { return box.isNull() || box->isVisible(); }));
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(box->parentWidget(), &parent);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->objectName(), row.objectName);
        EXPECT_EQ(box->windowTitle(), row.title);
        EXPECT_EQ(box->accessibleName(), row.title);
        EXPECT_EQ(box->text(), row.text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // This is the object name Qt gives the label inside a message box. Checking the label
        // shows that the format reached the widget that draws the text.
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), row.text);
        ASSERT_EQ(box->buttons().size(), 1);
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);

        // The click closes the box, but its deletion may need another turn of the event loop,
        // hence the wait.
        box->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(WaitUntil([&] { return box.isNull(); })) << "a closed box must delete itself";
    }
}

// Only the first character may change. The accented row starts with a two-byte UTF-8 letter, so
// raising a single byte would not do; a digit, a space or an empty text comes through as it was.
TEST(Dialogs, ErrorTextStartsWithCapital) {
    struct Row {
        const char* text;
        QString shown;
    };
    const Row rows[] = {
        {"cannot reach the server", "Cannot reach the server"},
        {"Already upper", "Already upper"},
        {"élan is not ASCII", "Élan is not ASCII"},
        {"3 files failed", "3 files failed"},
        {" leading space", " leading space"},
        {"x", "X"},
        {"", ""},
    };
    QWidget parent;
    parent.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ModalRescue rescue;
        const QPointer<QMessageBox> box = ShowError(&parent, Error{row.text});
        ASSERT_FALSE(box.isNull());
        // Read without waiting for the box to show: the text has to be set by the time the call
        // returns.
        EXPECT_EQ(box->text(), row.shown);
        box->close();
    }
}

// Room for the window manager's title bar: the title in bold beside an icon and three buttons,
// each at least a line high.
int TitleBarWidth(const QString& title, QFont font) {
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * metrics.height();
}

TEST(Dialogs, NoticesAreWideEnoughForTheirTitle) {
    const QFont applicationFont = QApplication::font();
    QWidget parent;
    parent.show();
    for (const char* title : {"Update Available", "Vendlore Message", "Error"}) {
        SCOPED_TRACE(title);
        const ModalRescue rescue;
        const QPointer<QMessageBox> box = ShowInformation(&parent, title, "x");
        // Looks at the box afresh on each call, because it can resize or go away while the test
        // waits. A box that is gone counts as too narrow.
        const auto wideEnough = [&](const QFont& font) {
            return !box.isNull() && box->width() >= TitleBarWidth(title, font);
        };
        ASSERT_TRUE(WaitUntil([&] { return box.isNull() || box->isVisible(); }));
        EXPECT_TRUE(wideEnough(applicationFont));

        // A larger scale arrives as a new application font while the notice is open.
        QFont larger = applicationFont;
        // Doubling works on a font sized in points; for one sized in pixels pointSizeF() is -1.
        larger.setPointSizeF(applicationFont.pointSizeF() * 2);
        QApplication::setFont(larger);
        // EXPECT, not ASSERT: a failure must still reach the next line, or the doubled font would
        // stay set for the tests that follow in this process.
        EXPECT_TRUE(WaitUntil([&] { return wideEnough(larger); }));
        QApplication::setFont(applicationFont);
        if (box) {
            box->close();
        }
    }
}

}  // namespace
}  // namespace vendlore
