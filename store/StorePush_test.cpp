// A record made ready for the store from its file's bytes, without Qt's parser, is what the parsed
// record makes of it: the same measurement rows, run id and file, and text that reads as the same
// JSON. Where the quick reader is not sure, it leaves the record to the parsed way.
#include "records/JsonTape.h"
#include "records/RecordReader.h"
#include "store/StorePush.h"
#include "testsupport/RecordBuilder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A record as the station writes it: two tests, a few measurements, hostile text in names, units
// and lines.
QByteArray StationRecord()
{
    TBuiltRecord record{.RunId = RunIdFor(QStringLiteral("push-fast")),
                        .Start = QStringLiteral("2026-12-18T09:00:00.000Z"),
                        .Verdict = QStringLiteral("FAIL"),
                        .Serial = QStringLiteral("SN'); DROP TABLE board_session; --"),
                        .Model = QStringLiteral("Korvex-O16-64"),
                        .Tests = {}};
    record.Tests.push_back(
        {QStringLiteral("A/D SE Ground"),
         {{QStringLiteral("2026-12-18T09:00:00.000Z"),
           QStringLiteral("FAIL"),
           {{QStringLiteral("Ch 0\tgnd \"quoted\" back\\slash"), 0.0015, -0.01, 0.01, true},
            {QStringLiteral("Ch 1 gnd é 𝄞"), QJsonValue(), -0.01, QJsonValue(), false, QStringLiteral("m\nV")},
            {QStringLiteral("Ch 2 gnd"), -0.0, QJsonValue(), 1e-30, true},
            {QStringLiteral("Ch 3 gnd"), 123456789.125, -1e20, 6.02e23, true}},
           QStringLiteral("test_all"),
           {QStringLiteral("\tline with a tab"), QStringLiteral("a \\ b / c, a 12\" ruler")}}}});
    record.Tests.push_back({QStringLiteral("DAC Ranges"),
                            {{QStringLiteral("2026-12-18T09:01:00.000Z"),
                              QStringLiteral("PASS"),
                              {{QStringLiteral("DAC 0 range"), 4.5, 4.4, 4.6, true}}},
                             {QStringLiteral("2026-12-18T09:02:00.000Z"),
                              QStringLiteral("PASS"),
                              {{QStringLiteral("DAC 0 range"), 4.5, 4.4, 4.6, true}}}}});
    return BuiltRecordJson(record);
}

// Nothing, which is no record, when from is not there: the case fails rather than test the
// record unchanged.
QByteArray Replaced(QByteArray bytes, const char* from, const char* to)
{
    return bytes.contains(from) ? bytes.replace(from, to) : QByteArray();
}

struct TBytesCase {
    const char* Name;
    QByteArray Bytes;
    bool Quick; // the quick reader is sure of it
};

void PrintTo(const TBytesCase& c, std::ostream* os)
{
    *os << c.Name;
}

class PreparedFromBytes : public ::testing::TestWithParam<TBytesCase> { };

TEST_P(PreparedFromBytes, AsTheParsedRecordMakesIt)
{
    const QByteArray& bytes = GetParam().Bytes;
    QJsonObject parsed;
    QString why;
    ASSERT_TRUE(CheckRecordBytes(bytes, parsed, why)) << why.toStdString();
    const TPreparedRecord expected = PrepareRecord(parsed, QStringLiteral("2026-12-18/a.json"));

    TPreparedRecord quick;
    ASSERT_EQ(PrepareRecordBytes(bytes, QStringLiteral("2026-12-18/a.json"), quick), GetParam().Quick);
    if (!GetParam().Quick)
        return;
    EXPECT_FALSE(expected.Measurements.isEmpty());
    EXPECT_EQ(quick.Measurements, expected.Measurements);
    EXPECT_EQ(quick.RunId, expected.RunId);
    EXPECT_EQ(quick.File, expected.File);
    EXPECT_TRUE(quick.Exact.isNull());
    // The same JSON, every space between its tokens gone.
    EXPECT_EQ(QJsonDocument::fromJson(quick.Stored).object(), parsed);
    EXPECT_FALSE(quick.Stored.contains('\n'));
    EXPECT_FALSE(quick.Stored.contains("\": "));
    TJsonTape tape;
    EXPECT_TRUE(tape.Read(quick.Stored));
}

INSTANTIATE_TEST_SUITE_P(
    Store, PreparedFromBytes,
    ::testing::Values(
        TBytesCase{"AsTheStationWritesIt", StationRecord(), true},
        TBytesCase{"CompactAlready", QJsonDocument::fromJson(StationRecord()).toJson(QJsonDocument::Compact), true},
        // Figures written otherwise than Qt writes them read as the same doubles.
        TBytesCase{"FiguresWrittenOtherwise",
                   Replaced(Replaced(Replaced(StationRecord(), "\"value\": 4.5", "\"value\": 4.50"), "\"low\": 4.4",
                                     "\"low\": 44E-1"),
                            "\"high\": 4.6", "\"high\": 0.46e+1"),
                   true},
        // The quick reader leaves these to the parsed way: an escape of a NUL (which jsonb refuses),
        // any \u escape, a panel written as «0.0», a name twice (the tape would read the first,
        // Qt's parser and jsonb keep the last).
        TBytesCase{"EscapedNul", Replaced(StationRecord(), "line with a tab", "line \\u0000 with a NUL"), false},
        TBytesCase{"UnicodeEscape", Replaced(StationRecord(), "line with a tab", "line \\u00e9"), false},
        TBytesCase{"PanelNotPlainDigits", Replaced(StationRecord(), "\"panel\": 0", "\"panel\": 0.0"), false},
        TBytesCase{"VerdictTwice",
                   Replaced(StationRecord(), "\"verdict\": \"FAIL\"", "\"verdict\": \"PASS\", \"verdict\": \"FAIL\""),
                   false},
        TBytesCase{"MeasuredValueTwice", Replaced(StationRecord(), "\"value\": 4.5", "\"value\": 9, \"value\": 4.5"),
                   false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A record the quick reader leaves alone still goes to the store the parsed way: its NUL kept in
// the exact text, U+FFFD in what jsonb holds.
TEST(PreparedFromParsed, KeepsTheExactTextOfANul)
{
    const QByteArray bytes = Replaced(StationRecord(), "line with a tab", "line \\u0000 with a NUL");
    const TPreparedRecord prepared
        = PrepareRecord(QJsonDocument::fromJson(bytes).object(), QStringLiteral("2026-12-18/a.json"));
    EXPECT_TRUE(prepared.Exact.contains("line \\u0000 with a NUL"));
    EXPECT_FALSE(prepared.Stored.contains("\\u0000"));
    EXPECT_TRUE(prepared.Stored.contains("line \xEF\xBF\xBD with a NUL"));
}

} // namespace
