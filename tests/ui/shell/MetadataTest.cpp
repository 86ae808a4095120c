// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QSettings>

#include "gui_support/QtPrinters.h"
#include "gui_support/WaitUntil.h"
#include "ui/shell/Metadata.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

QString DesktopEntryValue(const QString& path, const QString& key) {
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    return entry.value(key).toString();
}

// Docks and window lists find the installed desktop entry and its icon through the name the
// application reports and the window class the window carries (the X11 plugin takes the class
// from the application name).
TEST(Metadata, ReportsTheInstalledDesktopEntry) {
    RegisterMetadata(*qApp);
    const QString appId = QString::fromLatin1(build::kAppId);
    EXPECT_EQ(QGuiApplication::desktopFileName(), appId);
    EXPECT_EQ(QCoreApplication::applicationName(), appId);
    EXPECT_EQ(QCoreApplication::applicationVersion(), QString::fromLatin1(build::kVersion));

    const QString entry = QStringLiteral(VENDLORE_DESKTOP_ENTRY_DIR "/") +
                          QGuiApplication::desktopFileName() + QStringLiteral(".desktop");
    ASSERT_TRUE(QFile::exists(entry)) << entry.toStdString();
    EXPECT_EQ(DesktopEntryValue(entry, QStringLiteral("StartupWMClass")),
              QCoreApplication::applicationName());
    EXPECT_EQ(DesktopEntryValue(entry, QStringLiteral("Icon")), QGuiApplication::desktopFileName());

    EXPECT_TRUE(test::WaitUntil([] { return !QApplication::windowIcon().isNull(); }))
        << "the emblem never became the window icon";
}

}  // namespace
}  // namespace vendlore
