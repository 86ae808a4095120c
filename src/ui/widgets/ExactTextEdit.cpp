// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/ExactTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vendlore {
namespace {

// The character a marked line separator stands for.
constexpr int kStandsFor = QTextFormat::UserProperty + 1;

// Characters the document would store as a block break; a line feed is one on purpose.
bool BreaksBlock(QChar c) {
    // A line separator (U+2028) is not among them: the document keeps it inside a block, so it is
    // inserted unmarked and reads back as itself.
    return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0 ||
           c.unicode() == 0xfdd1;  // the document's frame marks
}

// The exact text of the document between two positions.
QString ExactRange(const QTextDocument& document, int from, int to) {
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range: one at 10 with length 5, asked for 12 to 20, gives
            // 12 to 15, thus mid(2, 3).
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end) {
                continue;
            }
            const QString part = fragment.text().mid(start - fragment.position(), end - start);
            const QVariant standsFor = fragment.charFormat().property(kStandsFor);
            for (const QChar c : part) {
                // Decided for each character, since equal marks side by side share a fragment: two
                // carriage returns come back as two. An unmarked separator is kept as it is.
                text += c == QChar::LineSeparator && standsFor.isValid() ? standsFor.toString()
                                                                         : QString(c);
            }
        }
        // A block's length counts its break, which takes the last position. In "ab", line feed,
        // "cd", the first block has length 3 and its break is at 2; the last block's break is not
        // part of the text and is left out.
        const int blockBreak = block.position() + block.length() - 1;
        if (blockBreak >= from && blockBreak < to && block.next().isValid()) {
            text += QLatin1Char('\n');
        }
    }
    return text;
}

}  // namespace

ExactTextEdit::ExactTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString ExactTextEdit::exactText() const {
    return ExactRange(*document(), 0, document()->characterCount());
}

void ExactTextEdit::setExactText(const QString& text) {
    clear();
    insertExact(text);
    // Otherwise undo could take away the text set by the program.
    document()->clearUndoRedoStacks();
}

void ExactTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertExact(source->text());
    ensureCursorVisible();
}

// Replaces the base class's version so that copied text keeps its exact characters too. The caller
// takes ownership of the result.
QMimeData* ExactTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(ExactRange(*document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void ExactTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Return and Enter can carry a carriage return as their text, as can Ctrl combinations such as
    // Ctrl+M. They go to the base class, or they would be inserted as marked characters.
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                          event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter;
    if (plainKey && !isReadOnly() && std::any_of(typed.begin(), typed.end(), BreaksBlock)) {
        insertExact(typed);
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Text typed right after a marked separator would take over its mark.
    QTextCharFormat format = currentCharFormat();
    // With the mark left on, a line separator typed next, as by Shift+Return, would read back as
    // the marked character.
    if (format.hasProperty(kStandsFor)) {
        format.clearProperty(kStandsFor);
        setCurrentCharFormat(format);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ExactTextEdit::insertExact(const QString& text) {
    QTextCursor cursor = textCursor();
    // Removing the selection and inserting the pieces become a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(kStandsFor);
    QString run;
    const auto flush = [&] {
        cursor.insertText(run, plain);
        run.clear();
    };
    // Ordinary characters gather in `run`, which is flushed before each break to keep the order.
    // "a", carriage return, line feed, "b" becomes "a", a marked separator, a new block and "b".
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            flush();
            cursor.insertBlock();
        } else if (BreaksBlock(c)) {
            flush();
            QTextCharFormat marked = plain;
            marked.setProperty(kStandsFor, QString(c));
            cursor.insertText(QString(QChar::LineSeparator), marked);
        } else {
            run += c;
        }
    }
    flush();
    cursor.endEditBlock();
    // textCursor() gave a copy, so the widget's own cursor has to be set to the end of the
    // insertion.
    setTextCursor(cursor);
}

}  // namespace vendlore
