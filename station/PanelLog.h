// The edit rules of a panel's log, coded once: the run model, the memo that paints a panel's log
// and the scripted context of the procedures' tests all edit their lines through these. Every
// Add is one line (an empty one too) and every DeleteLast removes exactly one.
#pragma once

#include <QString>
#include <QStringList>

namespace PanelLog {

// What an edit did to the lines.
enum class TEdit { None, Add, ReplaceLast, DeleteLast, Clear };

inline TEdit Add(QStringList& lines, const QString& line)
{
    lines.append(line);
    return TEdit::Add;
}

// On an empty log it adds the line.
inline TEdit ReplaceLast(QStringList& lines, const QString& line)
{
    if (lines.isEmpty())
        return Add(lines, line);
    lines.last() = line;
    return TEdit::ReplaceLast;
}

// On an empty log it does nothing.
inline TEdit DeleteLast(QStringList& lines)
{
    if (lines.isEmpty())
        return TEdit::None;
    lines.removeLast();
    return TEdit::DeleteLast;
}

inline TEdit Clear(QStringList& lines)
{
    lines.clear();
    return TEdit::Clear;
}

} // namespace PanelLog
