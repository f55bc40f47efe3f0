// A panel's log: its lines and the edit rules, coded once. The run model keeps one for each panel
// (the memo paints it from there) and the scripted context of the procedures' tests keeps one.
// Every Add is one line (an empty one too) and every DeleteLast removes exactly one.
#pragma once

#include <QString>
#include <QStringList>

class TPanelLog {
public:
    // What an edit did to the lines: a painter repeats it, None needs no repaint.
    enum class TEdit { None, Add, ReplaceLast, DeleteLast, Clear };

    const QStringList& Lines() const { return FLines; }

    TEdit Add(const QString& line);
    // On an empty log it adds the line.
    TEdit ReplaceLast(const QString& line);
    // On an empty log it does nothing.
    TEdit DeleteLast();
    TEdit Clear();

private:
    QStringList FLines;
};
