// The memo paints its panel's log in the run model: after every kind of edit its text is the log's
// lines, one text line each.
#include "Memo.h"

#include "station/RunModel.h"
#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The fixture shows the memo once, before a test makes its first edit, so everything the tests see
// in it got there through LogChanged and not through the full text that Show sets.
class MemoOfAPanel : public testing::Test {
protected:
    // The memo paints the second of two panels; the first one's edits are not its.
    MemoOfAPanel() { Memo.Show(Run, 1); }

    // Compares the model first, because text and block count alone can't tell a log with no lines
    // from one holding a single empty line: both give empty text and one block.
    void ExpectShows(const QStringList& lines) const
    {
        EXPECT_EQ(Run.Lines(1), lines);
        EXPECT_EQ(Memo.toPlainText(), lines.join(QLatin1Char('\n')));
        // A QTextDocument has at least one block even when empty, so an empty log still counts as
        // 1. The template argument is spelled out because size() and the literal 1 differ in type.
        EXPECT_EQ(Memo.document()->blockCount(), std::max<qsizetype>(lines.size(), 1));
    }

    // Declared before Memo, so the model is built before the constructor shows it and destroyed
    // only after the memo that follows it.
    TRunModel Run{{QStringLiteral("other"), QStringLiteral("painted")}};
    TMemo Memo;
};

TEST_F(MemoOfAPanel, PaintsEachEditAsTheLogTookIt)
{
    struct TCase {
        const char* Name;
        std::function<void(TRunModel&)> Edits;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"an empty line on an empty log is one line", [](TRunModel& r) { r.Add(1, QString()); }, {QString()}},
        {"a line after an empty first one",
         [](TRunModel& r) {
             r.Add(1, QString());
             r.Add(1, QStringLiteral("next"));
         },
         {QString(), QStringLiteral("next")}},
        {"empty lines keep their place between text",
         [](TRunModel& r) {
             r.Add(1, QStringLiteral("a"));
             r.Add(1, QString());
             r.Add(1, QString());
             r.Add(1, QStringLiteral("\tb"));
         },
         {QStringLiteral("a"), QString(), QString(), QStringLiteral("\tb")}},
        {"delete removes exactly one line",
         [](TRunModel& r) {
             // The log goes from three lines to two. The line break before the third must go with
             // its text, leaving "first\n" in two blocks; a break left behind would make three.
             r.Add(1, QStringLiteral("first"));
             r.Add(1, QString());
             r.Add(1, QStringLiteral("Working…"));
             r.DeleteLast(1);
         },
         {QStringLiteral("first"), QString()}},
        {"deleted to empty, past empty, then written again",
         [](TRunModel& r) {
             r.Add(1, QStringLiteral("first"));
             r.DeleteLast(1);
             // This delete meets an empty log. The next Add must then find an empty document and
             // start no new block, or "again" would stand on a second line.
             r.DeleteLast(1);
             r.Add(1, QStringLiteral("again"));
         },
         {QStringLiteral("again")}},
        {"replace changes only the last line, and adds on an empty log",
         [](TRunModel& r) {
             r.ReplaceLast(1, QStringLiteral("only"));
             r.Add(1, QStringLiteral("progress 1"));
             r.ReplaceLast(1, QStringLiteral("progress 2"));
             r.ReplaceLast(1, QString());
         },
         {QStringLiteral("only"), QString()}},
        {"cleared, then an empty line",
         [](TRunModel& r) {
             r.Add(1, QStringLiteral("x"));
             r.Clear(1);
             r.Add(1, QString());
         },
         {QString()}},
        {"the other panel's edits",
         [](TRunModel& r) {
             r.Add(1, QStringLiteral("mine"));
             r.Add(0, QStringLiteral("not mine"));
             r.DeleteLast(0);
             r.Clear(0);
         },
         {QStringLiteral("mine")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one model and one memo, so lines left from the case before would show up
        // in the next one. Show isn't called again: the memo has to follow this clear as well.
        Run.ClearAll();
        c.Edits(Run);
        ExpectShows(c.Lines);
    }
}

TEST_F(MemoOfAPanel, ShownLatePaintsWhatTheLogHoldsAlready)
{
    TMemo late;
    Run.Add(1, QStringLiteral("before"));
    Run.Add(1, QString());
    late.Show(Run, 1);
    // Two lines joined by one break: "before" and the empty line after it. The replacement then
    // fills that empty last block and leaves the first alone.
    EXPECT_EQ(late.toPlainText(), QStringLiteral("before\n"));
    Run.ReplaceLast(1, QStringLiteral("after"));
    EXPECT_EQ(late.toPlainText(), QStringLiteral("before\nafter"));
    EXPECT_EQ(late.Lines(), Run.Lines(1));
}

} // namespace
