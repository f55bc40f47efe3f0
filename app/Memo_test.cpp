#include "Memo.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// The memo's list of lines and what it shows must agree after every kind of edit.
void ExpectShows(const TMemo& memo, const QStringList& lines)
{
    EXPECT_EQ(memo.Lines(), lines);
    EXPECT_EQ(memo.toPlainText(), lines.join(QLatin1Char('\n')));
}

TEST(Memo, EmptyLineOnEmptyMemoIsOneLine)
{
    TMemo memo;
    memo.Add(QString());
    ExpectShows(memo, {QString()});
    memo.Add(QStringLiteral("next"));
    ExpectShows(memo, {QString(), QStringLiteral("next")});
}

TEST(Memo, EmptyLinesKeepTheirPlaceBetweenText)
{
    TMemo memo;
    memo.Add(QStringLiteral("a"));
    memo.Add(QString());
    memo.Add(QString());
    memo.Add(QStringLiteral("\tb"));
    ExpectShows(memo, {QStringLiteral("a"), QString(), QString(), QStringLiteral("\tb")});
}

TEST(Memo, DeleteLastRemovesExactlyOneLine)
{
    TMemo memo;
    memo.Add(QStringLiteral("first"));
    memo.Add(QString());
    memo.Add(QStringLiteral("Working…"));
    memo.DeleteLast();
    ExpectShows(memo, {QStringLiteral("first"), QString()});
    memo.DeleteLast();
    ExpectShows(memo, {QStringLiteral("first")});
    memo.DeleteLast();
    ExpectShows(memo, {});
    memo.DeleteLast(); // nothing left: no effect
    ExpectShows(memo, {});
    memo.Add(QStringLiteral("again"));
    ExpectShows(memo, {QStringLiteral("again")});
}

TEST(Memo, ReplaceLastChangesOnlyTheLastLine)
{
    TMemo memo;
    memo.ReplaceLast(QStringLiteral("only")); // on an empty memo it adds
    memo.Add(QStringLiteral("progress 1"));
    memo.ReplaceLast(QStringLiteral("progress 2"));
    memo.ReplaceLast(QString());
    ExpectShows(memo, {QStringLiteral("only"), QString()});
}

TEST(Memo, ClearLeavesNoLines)
{
    TMemo memo;
    memo.Add(QStringLiteral("x"));
    memo.ClearLines();
    ExpectShows(memo, {});
    memo.Add(QString());
    ExpectShows(memo, {QString()});
}

} // namespace
