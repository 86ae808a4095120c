#pragma once

#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "core/release/ReleaseInfo.h"

class QWidget;

namespace vendlore {

class Preferences;

// What a page needs from the running client besides its window.
struct PageContext {
    QWidget* window = nullptr;  // always the main window
    Preferences* preferences = nullptr;
    ReleaseOptions release;
};

// A navigation entry. View builds the page's content anew on every selection.
struct Page {
    QString Title;
    QString Intro;
    std::function<QWidget*(const PageContext&)> View;
};

// Page id -> page, and tree node id -> its children's ids (the root is the empty id).
const std::map<QString, Page>& Pages();
const std::map<QString, std::vector<QString>>& PageIndex();

}  // namespace vendlore
