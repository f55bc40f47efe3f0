/*
 * Edits a list of lines and returns what was really done; the empty checks come first because
 * last() and removeLast() need at least one element.
 */
#include "PanelLog.h"

TPanelLog::TEdit TPanelLog::Add(const QString& line)
{
    FLines.append(line);
    return TEdit::Add;
}

TPanelLog::TEdit TPanelLog::ReplaceLast(const QString& line)
{
    if (FLines.isEmpty())
        return Add(line);
    FLines.last() = line;
    return TEdit::ReplaceLast;
}

TPanelLog::TEdit TPanelLog::DeleteLast()
{
    if (FLines.isEmpty())
        return TEdit::None;
    FLines.removeLast();
    return TEdit::DeleteLast;
}

TPanelLog::TEdit TPanelLog::Clear()
{
    FLines.clear();
    return TEdit::Clear;
}
