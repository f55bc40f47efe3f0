// A test panel's log: a list of lines shown in a read-only text box.
#pragma once

#include "station/PanelLog.h"

#include <QPlainTextEdit>
#include <QStringList>

// QPlainTextEdit alone cannot tell "no lines" from "one empty line", and appending an empty line
// to an empty document adds nothing; the memo keeps the lines it paints and edits them by the
// panel log's rules (station/PanelLog.h), so that every append is one line and every delete
// removes exactly one. All test output goes through these four calls.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    const QStringList& Lines() const { return FLines; }
    void Add(const QString& line);
    void ReplaceLast(const QString& line);
    void DeleteLast();
    void ClearLines();

private:
    // Shows an edit of FLines as it took effect (the rules are the log's, not the memo's).
    void Paint(PanelLog::TEdit edit, const QString& line);

    QStringList FLines;
};
