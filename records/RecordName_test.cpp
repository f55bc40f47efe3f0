#include "records/RecordName.h"
#include "testsupport/QStringPrinter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A start held in another zone is named by its UTC time, so that names from stations in different
// zones (or either side of a clock change) sort together.
TEST(RecordRelativePath, NamesTheStartInUtc)
{
    const QDateTime start(QDate(2026, 12, 18), QTime(1, 55, 2, 123), QTimeZone(3 * 3600));
    EXPECT_EQ(RecordRelativePath(start, QStringLiteral("SN12345"), QStringLiteral("sim-64")),
              QStringLiteral("2026-12-17/225502.123Z_SN12345.json"));
    EXPECT_EQ(RecordRelativePath(start, {}, QStringLiteral("sim-64")),
              QStringLiteral("2026-12-17/225502.123Z_sim-64.json"));
}

} // namespace
