#include "Memo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

void TMemo::Add(const QString& line)
{
    Paint(PanelLog::Add(FLines, line), line);
}

void TMemo::ReplaceLast(const QString& line)
{
    Paint(PanelLog::ReplaceLast(FLines, line), line);
}

void TMemo::DeleteLast()
{
    Paint(PanelLog::DeleteLast(FLines), QString());
}

void TMemo::ClearLines()
{
    Paint(PanelLog::Clear(FLines), QString());
}

void TMemo::Paint(PanelLog::TEdit edit, const QString& line)
{
    switch (edit) {
    case PanelLog::TEdit::None:
        return;
    case PanelLog::TEdit::Add: {
        // A cursor, not appendPlainText: after one empty line the document is still empty, and
        // appendPlainText would not start a new line there.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        if (FLines.size() > 1)
            cursor.insertBlock();
        cursor.insertText(line);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    case PanelLog::TEdit::ReplaceLast: {
        QTextCursor cursor(document()->lastBlock());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(line);
        return;
    }
    case PanelLog::TEdit::DeleteLast: {
        if (FLines.isEmpty()) {
            clear();
            return;
        }
        // Select from the end of the line before the last to the end of the document.
        QTextCursor cursor(document()->lastBlock());
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    case PanelLog::TEdit::Clear:
        clear();
        return;
    }
}
