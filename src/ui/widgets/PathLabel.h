// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

namespace vendlore {

// A plain-text line that names a path and wraps at its separators as well as at blanks, so a
// long path (a Wine prefix's, say) never widens the window. Screen readers get the text without
// the wrap points.
class PathLabel : public QLabel {
    Q_OBJECT

public:
    explicit PathLabel(QWidget* parent = nullptr);

    // Shows `lead` followed by `path`.
    void setPath(const QString& lead, const QString& path);
    // The shown text as written, without the wrap points.
    QString plainText() const { return accessibleName(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keeps every line the width gives: a short window would squeeze the label to one line.
    void keepAllLines();
};

}  // namespace vendlore
