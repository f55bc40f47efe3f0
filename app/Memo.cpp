#include "Memo.h"

#include "station/RunModel.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

void TMemo::Show(const TRunModel& run, size_t panel)
{
    disconnect(FFollowing);
    FRun = &run;
    FPanel = panel;
    FFollowing = connect(&run, &TRunModel::LogChanged, this, [this](int changed, TPanelLog::TEdit edit) {
        if (changed >= 0 && static_cast<size_t>(changed) == FPanel)
            Paint(edit);
    });
    setPlainText(Lines().join(QLatin1Char('\n')));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

const QStringList& TMemo::Lines() const
{
    static const QStringList None;
    return FRun ? FRun->Lines(FPanel) : None;
}

void TMemo::Paint(TPanelLog::TEdit edit)
{
    const QStringList& lines = Lines();
    switch (edit) {
    case TPanelLog::TEdit::None:
        return;
    case TPanelLog::TEdit::Add: {
        // A cursor, not appendPlainText: after one empty line the document is still empty, and
        // appendPlainText would not start a new line there.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        if (lines.size() > 1)
            cursor.insertBlock();
        cursor.insertText(lines.last());
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    case TPanelLog::TEdit::ReplaceLast: {
        QTextCursor cursor(document()->lastBlock());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(lines.last());
        return;
    }
    case TPanelLog::TEdit::DeleteLast: {
        if (lines.isEmpty()) {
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
    case TPanelLog::TEdit::Clear:
        clear();
        return;
    }
}
