// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTabWidget>

namespace vendlore {

// Tabs on the leading edge whose buttons show the icon above the text, as the toolkit's tabs
// do; Qt's own draw the icon beside the text and turn West text sideways. The icons are drawn
// as silhouettes in the tab's text colour, the current tab's in the primary colour.
class PreviewTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit PreviewTabs(QWidget* parent = nullptr);
};

}  // namespace vendlore
