// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/pages/Page.h"
#include "ui/pages/ProcessPage.h"
#include "ui/pages/SalesPage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/WelcomePage.h"

namespace vendlore {

// Holds the navigation's two fixed tables: one maps page ids to titles and view builders, the
// other gives the tree of ids. Both are built on the first call and then shared by reference, and
// an id has to be spelled alike in both.
const std::map<QString, Page>& Pages() {
    static const std::map<QString, Page> pages = {
        {QStringLiteral("welcome"), Page{QStringLiteral("Welcome"), QString(), welcomeScreen}},
        {QStringLiteral("settings"), Page{QStringLiteral("Settings"), QString(), settingsScreen}},
        {QStringLiteral("process"), Page{QStringLiteral("Process"), QString(), processScreen}},
        {QStringLiteral("sales"), Page{QStringLiteral("Sales"), QString(), salesScreen}},
    };
    return pages;
}

const std::map<QString, std::vector<QString>>& PageIndex() {
    // The vector carries the order; the map above sorts by id and would give process, sales,
    // settings, welcome.
    static const std::map<QString, std::vector<QString>> index = {
        {QString(),
         {QStringLiteral("welcome"), QStringLiteral("settings"), QStringLiteral("process"),
          QStringLiteral("sales")}},
    };
    return index;
}

}  // namespace vendlore
