// The panel log's edit rules, which every reader of a log (the run model's panels and the memo
// that paints them, the scripted context) relies on.
#include "PanelLog.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills the log through Add alone, so the cases for the other edits also rest on Add appending one
// line per call.
TPanelLog LogOf(const QStringList& lines)
{
    TPanelLog log;
    for (const QString& line : lines)
        log.Add(line);
    return log;
}

TEST(PanelLog, EachEditOnAnEmptyAndAFilledLog)
{
    using TEdit = TPanelLog::TEdit;
    struct TCase {
        const char* Name;
        QStringList Before;
        std::function<TEdit(TPanelLog&)> Edit;
        QStringList After;
        // The edit the call must return, which can differ from the method called: ReplaceLast on
        // an empty log has to return Add, or a painter would replace a line it never drew.
        TEdit Took;
    };
    // {} is a log without lines while {""} holds one empty line, so the first case fails if Add
    // drops empty text.
    const TCase cases[] = {
        {"an empty line is a line", {}, [](TPanelLog& l) { return l.Add(QString()); }, {""}, TEdit::Add},
        {"add", {"a"}, [](TPanelLog& l) { return l.Add("b"); }, {"a", "b"}, TEdit::Add},
        {"replace on an empty log adds", {}, [](TPanelLog& l) { return l.ReplaceLast("x"); }, {"x"}, TEdit::Add},
        {"replace the last",
         {"a", "b"},
         [](TPanelLog& l) { return l.ReplaceLast("x"); },
         {"a", "x"},
         TEdit::ReplaceLast},
        {"delete on an empty log does nothing", {}, [](TPanelLog& l) { return l.DeleteLast(); }, {}, TEdit::None},
        {"delete exactly one, an empty one too",
         {"a", ""},
         [](TPanelLog& l) { return l.DeleteLast(); },
         {"a"},
         TEdit::DeleteLast},
        {"clear", {"a", "b"}, [](TPanelLog& l) { return l.Clear(); }, {}, TEdit::Clear},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPanelLog log = LogOf(c.Before);
        // The edit runs here and changes the log, so the lines are compared only afterwards.
        EXPECT_EQ(c.Edit(log), c.Took);
        EXPECT_EQ(log.Lines(), c.After);
    }
}

} // namespace
