// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPlainTextEdit>

namespace vendlore {

// A multi-line entry whose text reads back exactly as it was typed or pasted. A QPlainTextEdit
// does not: its plain text turns no-break spaces into spaces and line separators into line
// feeds, and its document keeps line feeds, carriage returns and paragraph separators alike as
// block breaks. Here a block break is a line feed, and the other characters that would become
// one are kept as a line separator marked with the character it stands for.
class ExactTextEdit : public QPlainTextEdit {
public:
    explicit ExactTextEdit(QWidget* parent = nullptr);

    QString exactText() const;
    void setExactText(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void insertExact(const QString& text);
};

}  // namespace vendlore
