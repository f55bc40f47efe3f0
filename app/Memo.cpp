#include "Memo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

void TMemo::Add(const QString& line)
{
    // A cursor, not appendPlainText: after one empty line the document is still empty, and
    // appendPlainText would not start a new line there.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!FLines.isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    FLines.append(line);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::ReplaceLast(const QString& line)
{
    if (FLines.isEmpty()) {
        Add(line);
        return;
    }
    FLines.last() = line;
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

void TMemo::DeleteLast()
{
    if (FLines.isEmpty())
        return;
    FLines.removeLast();
    if (FLines.isEmpty()) {
        clear();
        return;
    }
    // Select from the end of the line before the last to the end of the document.
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::PreviousCharacter);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TMemo::ClearLines()
{
    FLines.clear();
    clear();
}
