#include "app/StoreBacklogLine.h"
#include "testsupport/GuiTestHelpers.h"
#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The sender's figures as the test sets them, and every line the window was given.
struct TFakeBacklog {
    TStoreBacklog Now;
    QStringList Shown;
};

struct TLineCase {
    int Waiting;
    qint64 OldestWaitMs;
    QString Line;
};

// Past the threshold alone: a record the sender is still at is no news.
TEST(StoreBacklogLine, ShowsTheCountOnlyOnceARecordHasWaitedPastTheThreshold)
{
    const TLineCase cases[] = {
        {0, 0, {}},
        {3, 60000, {}},
        {3, 60001, QStringLiteral("3 records not yet in the database")},
        {1, 90000, QStringLiteral("1 record not yet in the database")},
        {0, 90000, {}},
    };
    for (const TLineCase& c : cases) {
        TFakeBacklog fake{{c.Waiting, c.OldestWaitMs}, {}};
        TStoreBacklogLine line([&fake] { return fake.Now; }, [&fake](const QString& text) { fake.Shown << text; });
        EXPECT_EQ(fake.Shown, QStringList{c.Line}) << c.Waiting << " waiting, oldest " << c.OldestWaitMs << " ms";
    }
}

// No event comes when a record merely goes on waiting: the timer's reading brings the line, and
// it goes when the backlog drains; each change is shown once.
TEST(StoreBacklogLine, TheTimerBringsTheLineWithoutAnEventAndTakesItAway)
{
    TFakeBacklog fake{{2, 100}, {}};
    TStoreBacklogLine line([&fake] { return fake.Now; }, [&fake](const QString& text) { fake.Shown << text; }, 500ms,
                           20ms);
    EXPECT_EQ(fake.Shown, QStringList{QString()});
    fake.Now.OldestWaitMs = 700;
    ASSERT_TRUE(PumpUntil([&fake] { return fake.Shown.size() == 2; }));
    EXPECT_EQ(fake.Shown.back(), QStringLiteral("2 records not yet in the database"));
    fake.Now = {};
    ASSERT_TRUE(PumpUntil([&fake] { return fake.Shown.size() == 3; }));
    EXPECT_EQ(fake.Shown.back(), QString());
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(fake.Shown.size(), 3);
}

} // namespace
