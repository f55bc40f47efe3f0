// The panel log's edit rules, which every keeper of a log (the run model, the memo, the scripted
// context) follows.
#include "PanelLog.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(PanelLog, EachEditOnAnEmptyAndAFilledLog)
{
    using PanelLog::TEdit;
    struct TCase {
        const char* Name;
        QStringList Before;
        std::function<TEdit(QStringList&)> Edit;
        QStringList After;
        TEdit Took;
    };
    const TCase cases[] = {
        {"an empty line is a line", {}, [](QStringList& l) { return PanelLog::Add(l, QString()); }, {""}, TEdit::Add},
        {"add", {"a"}, [](QStringList& l) { return PanelLog::Add(l, "b"); }, {"a", "b"}, TEdit::Add},
        {"replace on an empty log adds",
         {},
         [](QStringList& l) { return PanelLog::ReplaceLast(l, "x"); },
         {"x"},
         TEdit::Add},
        {"replace the last",
         {"a", "b"},
         [](QStringList& l) { return PanelLog::ReplaceLast(l, "x"); },
         {"a", "x"},
         TEdit::ReplaceLast},
        {"delete on an empty log does nothing",
         {},
         [](QStringList& l) { return PanelLog::DeleteLast(l); },
         {},
         TEdit::None},
        {"delete exactly one, an empty one too",
         {"a", ""},
         [](QStringList& l) { return PanelLog::DeleteLast(l); },
         {"a"},
         TEdit::DeleteLast},
        {"clear", {"a", "b"}, [](QStringList& l) { return PanelLog::Clear(l); }, {}, TEdit::Clear},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList lines = c.Before;
        EXPECT_EQ(c.Edit(lines), c.Took);
        EXPECT_EQ(lines, c.After);
    }
}

} // namespace
