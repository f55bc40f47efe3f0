// A test panel's log: the lines of its panel in the run model, shown in a read-only text box.
#pragma once

#include "station/PanelLog.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <cstddef>

class TRunModel;

// The memo keeps no lines of its own: it paints its panel's log in the run model, edit by edit as
// the model tells them. QPlainTextEdit alone cannot tell "no lines" from "one empty line", and
// appending an empty line to an empty document adds nothing; the painting reads the log's lines
// after each edit, so that every added line is one line and every deleted one removes exactly one.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // From now on paints panel's log in run: the lines it holds now, then every edit.
    void Show(const TRunModel& run, size_t panel);
    // The lines it paints: its panel's in the run model (none before Show).
    const QStringList& Lines() const;

private:
    // Repeats on the document an edit that took effect in the log.
    void Paint(TPanelLog::TEdit edit);

    QPointer<const TRunModel> FRun;
    size_t FPanel = 0;
    QMetaObject::Connection FFollowing;
};
