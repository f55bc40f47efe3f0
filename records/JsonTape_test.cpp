/*
 * Checks that records read by the quick path and by the parsed check come out the same.
 * WholeRecord builds one complete record as text, and each case derives its bytes from that,
 * mostly by a single replacement through Edit. The test asks whether the tape and SurelyRecord
 * take the bytes, composes the expected result from CheckRecordBytes and SessionOfRecord, then
 * writes the bytes to a file and has ReadRecords read its directory. Described turns both results
 * into text for comparison.
 */
#include "records/JsonTape.h"
#include "records/RecordReader.h"
#include "records/RecordSummary.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordBuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// A whole record with every part the schema knows, the attempt's optional parts among them, written
// compactly so that each case below can edit its text in one place.
QByteArray WholeRecord()
{
    TBuiltRecord built{QStringLiteral("tape"),          QStringLiteral("2026-03-04T05:06:07.089Z"),
                       QStringLiteral("FAIL"),          QStringLiteral("KX1"),
                       QStringLiteral("Korvex-O16-64"), {}};
    TBuiltAttempt first{QStringLiteral("2026-03-04T05:06:07.089Z"), QStringLiteral("FAIL")};
    // Tab, quotes, backslash and letters beyond ASCII put escapes and multi-byte characters into
    // the record before any edit. The cases RawTabInAString and VeryLongText search for parts of
    // these lines.
    first.Lines = {QStringLiteral("\tStep 1: \"quoted\" \\ back/slash"), QStringLiteral("Prüfung 5 µV")};
    // The 1.25 has to stay as it is: the number cases search for "value":1.25.
    first.Measurements = {{QStringLiteral("AI0"), 1.25, -0.5, 2.5, false}, {QStringLiteral("AI1"), {}, {}, 3, true}};
    TBuiltAttempt second{QStringLiteral("2026-03-04T05:07:07.089Z"), QStringLiteral("PASS")};
    built.Tests = {{QStringLiteral("Barcode"), {{QStringLiteral("2026-03-04T05:06:07.089Z"), QStringLiteral("PASS")}}},
                   {QStringLiteral("DIO Pullup"), {first, second}},
                   {QStringLiteral("A/D SE Ground"), {first}}};
    QJsonObject record = BuiltRecordObject(built);
    // Qt's JSON containers are values, so tests, test, attempts and attempt are all copies. Each
    // changed copy has to be put back into the one around it, innermost first, or the additions
    // would be lost.
    QJsonArray tests = record.value(QStringLiteral("tests")).toArray();
    // Index 1 is DIO Pullup, the test with two attempts; the optional parts go into the first of
    // them.
    QJsonObject test = tests[1].toObject();
    QJsonArray attempts = test.value(QStringLiteral("attempts")).toArray();
    QJsonObject attempt = attempts[0].toObject();
    // A default QJsonValue is null, so this is written as [0,1,null], the text that the bit cases
    // and TrailingComma search for.
    const QJsonArray bits{0, 1, QJsonValue()};
    // The same bits appear twice, and Edited changes the first place only. QJsonObject keeps its
    // names sorted, so that is "expected", not "read".
    attempt.insert(QStringLiteral("bits"),
                   QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("DIO")},
                                          {QStringLiteral("expected"), bits},
                                          {QStringLiteral("read"), bits},
                                          {QStringLiteral("pass"), true}}});
    attempt.insert(QStringLiteral("answers"),
                   QJsonArray{QJsonObject{{QStringLiteral("question"), QStringLiteral("Scope")},
                                          {QStringLiteral("answer"), QStringLiteral("Yes")},
                                          {QStringLiteral("choices"), QJsonArray{QStringLiteral("0-5 V")}}}});
    attempt.insert(QStringLiteral("options"), QJsonObject{{QStringLiteral("halvecor"), false}});
    attempts[0] = attempt;
    test.insert(QStringLiteral("attempts"), attempts);
    tests[1] = test;
    record.insert(QStringLiteral("tests"), tests);
    record.insert(QStringLiteral("testAllRuns"),
                  QJsonArray{QJsonObject{{QStringLiteral("start"), QStringLiteral("2026-03-04T05:06:07.089Z")},
                                         {QStringLiteral("end"), QJsonValue()},
                                         {QStringLiteral("overall"), QStringLiteral("FAIL")}}});
    record.insert(QStringLiteral("writeErrors"),
                  QJsonArray{QJsonObject{{QStringLiteral("time"), QStringLiteral("2026-03-04T05:06:08.000Z")},
                                         {QStringLiteral("message"), QStringLiteral("No space left on device")}}});
    // Compact output has no space after colons and commas, and the search texts of the cases count
    // on that.
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// bytes with the first from replaced: a case whose text is not there would test nothing.
QByteArray Edited(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = bytes.indexOf(from);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. The empty array returned below then stops the test at
    // its own check.
    EXPECT_GE(at, 0) << "no " << from.toStdString() << " in the record";
    return at < 0 ? QByteArray() : bytes.replace(at, from.size(), to);
}

struct TTapeCase {
    const char* Name;
    // A std::function, as the lambdas made by Edit carry their texts with them and would not fit a
    // plain function pointer.
    std::function<QByteArray(const QByteArray&)> Make; // from WholeRecord
    // False means only that the quick reader declines; the parsed check may still accept the
    // record.
    bool Sure;                                         // the quick reader takes it without Qt's parser
};

void PrintTo(const TTapeCase& c, std::ostream* os)
{
    *os << c.Name;
}

std::function<QByteArray(const QByteArray&)> Edit(const QByteArray& from, const QByteArray& to)
{
    // Captured by value: the lambda runs when the test does, long after the arguments of Edit are
    // gone.
    return [from, to](const QByteArray& bytes) { return Edited(bytes, from, to); };
}

// Warnings come first, then one line for each session with an indented line for each of its tests,
// so a mismatch shows up as a readable difference between two texts.
QString Described(const TRecordSet& records)
{
    QStringList lines = records.Warnings;
    for (const TSessionSummary& s : records.Sessions) {
        lines << QStringList{s.File,       s.RunId,   s.Start,
                             s.LastUpdate, s.Serial,  s.Host,
                             s.Model,      s.Verdict, s.FailedTests.join(u'|')}
                     .join(u',');
        for (const TSessionSummary::TTest& t : s.Tests)
            lines << QStringLiteral("  %1,%2,%3,%4").arg(t.Title, t.First, t.Last).arg(t.Failed);
    }
    return lines.join(u'\n');
}

class RecordQuickReader : public testing::TestWithParam<TTapeCase> { };

// Every record, whole or damaged, is summed up as the parsed check has it, to the byte: the quick
// reader takes only what it is sure of and leaves the rest, warnings and all, to that check.
TEST_P(RecordQuickReader, ReadsAsTheParsedCheck)
{
    const TTapeCase& c = GetParam();
    const QByteArray bytes = c.Make(WholeRecord());
    ASSERT_FALSE(bytes.isEmpty());
    TJsonTape tape;
    // The order matters: SurelyRecord is asked only about a tape that was read to its end.
    const bool sure = tape.Read(bytes) && SurelyRecord(tape);
    // An EXPECT, so that the results are still compared below when the quick reader decides
    // otherwise than the case says.
    EXPECT_EQ(sure, c.Sure);

    TRecordSet expected;
    QJsonObject record;
    QString why;
    // The name given here, and the one in the warning, must equal that of the file written below,
    // since Described prints both.
    if (CheckRecordBytes(bytes, record, why))
        expected.Sessions.push_back(SessionOfRecord(record, QStringLiteral("case.json")));
    else
        expected.Warnings << QStringLiteral("case.json: skipped, ") + why;
    // Guards one direction only. Declining a good record just leads to the parsed check, but
    // taking one that the check refuses would hide its warning.
    EXPECT_TRUE(!sure || expected.Warnings.isEmpty()) << "taken, though the check refuses it: " << why.toStdString();

    // Each case has a directory of its own, removed when dir goes out of scope, so ReadRecords
    // meets this one file.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("case.json")));
    // Comparing the count catches a short write, which would otherwise look like a truncated
    // record.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes what QFile still buffers; ReadRecords could otherwise see only a part of the
    // record.
    file.close();
    const TRecordSet read = ReadRecords(dir.path());
    EXPECT_EQ(Described(read), Described(expected));
    EXPECT_EQ(SummaryText(read), SummaryText(expected));
}

// The declined cases fail at two stages. Read refuses what breaks its plain form, such as 1e400,
// whose exponent 400 is above the limit of 200, or bytes that are no whole UTF-8. It does take
// 64.0, a name given twice or an array around the record, so there SurelyRecord has to decline.
// NulInAString gives its length of 10 outright, because a literal would be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordQuickReader,
    testing::Values(
        TTapeCase{"Whole", [](const QByteArray& b) { return b; }, true},
        TTapeCase{"Indented",
                  [](const QByteArray& b) { return QJsonDocument::fromJson(b).toJson(QJsonDocument::Indented); }, true},
        TTapeCase{"OpenSessionWithoutSerial",
                  [](const QByteArray& b) {
                      // Two places change here, so Edited is nested: the inner call opens the
                      // session, the outer one takes its serial away.
                      return Edited(Edited(b, R"("complete":true)", R"("complete":false)"), R"("serial":"KX1")",
                                    R"("serial":null)");
                  },
                  true},
        TTapeCase{"EscapesAndUtf8InATitle", Edit(R"("title":"DIO Pullup")", R"("title":"DIO \"Pull\/up\"\n Prüf€ 😀")"),
                  true},
        TTapeCase{"VeryLongText", Edit("Prüfung 5", QByteArray(2 * 1024 * 1024, 'x')), true},
        TTapeCase{"NumberWithExponent", Edit(R"("value":1.25)", R"("value":-1.5E+2)"), true},
        TTapeCase{"FractionWithExponent", Edit(R"("value":1.25)", R"("value":0.000125e-3)"), true},
        TTapeCase{"NegativeZero", Edit(R"("value":1.25)", R"("value":-0)"), true},
        // PCRE's $ also matches before a final line break: the schema's time pattern takes it.
        TTapeCase{"TimeEndingInALineBreak",
                  Edit(R"("start":"2026-03-04T05:06:07.089Z")", R"("start":"2026-03-04T05:06:07.089Z\n")"), true},
        TTapeCase{"WrongType", Edit(R"("channels":64)", R"("channels":"64")"), false},
        TTapeCase{"WholeNumberAsFraction", Edit(R"("channels":64)", R"("channels":64.0)"), false},
        TTapeCase{"BelowTheMinimum", Edit(R"("channels":64)", R"("channels":-1)"), false},
        TTapeCase{"MissingField", Edit(R"("verdict":"FAIL",)", ""), false},
        TTapeCase{"ExtraField", Edit(R"({"board")", R"({"extra":1,"board")"), false},
        TTapeCase{"ExtraFieldInAMeasurement", Edit(R"("unit":"V")", R"("unit":"V","extra":{})"), false},
        TTapeCase{"BadEnum", Edit(R"("outcome":"PASS")", R"("outcome":"MAYBE")"), false},
        TTapeCase{"BadAnswer", Edit(R"("answer":"Yes")", R"("answer":"yes")"), false},
        TTapeCase{"BitOutOfRange", Edit("[0,1,null]", "[0,2,null]"), false},
        TTapeCase{"BitAsFraction", Edit("[0,1,null]", "[0,1.0,null]"), false},
        TTapeCase{"ForeignRecord", Edit(R"("schema":"korvextest-record")", R"("schema":"other-record")"), false},
        TTapeCase{"LaterSchemaVersion", Edit(R"("schemaVersion":1)", R"("schemaVersion":2)"), false},
        TTapeCase{"SchemaVersionAsFraction", Edit(R"("schemaVersion":1)", R"("schemaVersion":1.0)"), false},
        TTapeCase{"BadRunId", Edit(R"("runId":")", R"("runId":"X)"), false},
        TTapeCase{"EmptySoftwareName", Edit(R"("name":"KorvexTest")", R"("name":"")"), false},
        TTapeCase{"Truncated", [](const QByteArray& b) { return b.left(b.size() / 2); }, false},
        TTapeCase{"NulInAString", Edit("DIO Pullup", QByteArray("DIO\0Pullup", 10)), false},
        TTapeCase{"NulAfterTheDocument", [](const QByteArray& b) { return b + QByteArray(1, '\0'); }, false},
        TTapeCase{"NotUtf8", Edit("DIO Pullup", "DIO Pull\xFFup"), false},
        TTapeCase{"OverlongUtf8", Edit("DIO Pullup", "DIO Pull\xC0\xAFup"), false},
        TTapeCase{"EncodedSurrogate", Edit("DIO Pullup", "DIO Pull\xED\xA0\x80up"), false},
        TTapeCase{"Noncharacter", Edit("DIO Pullup", "DIO Pull\xEF\xBF\xBFup"), false},
        TTapeCase{"UnicodeEscape", Edit("DIO Pullup", R"(DIO Pull\u00fcup)"), false},
        TTapeCase{"LoneSurrogateEscape", Edit("DIO Pullup", R"(DIO Pull\ud800up)"), false},
        TTapeCase{"RawTabInAString", Edit(R"(\tStep)", "\tStep"), false},
        TTapeCase{"DuplicateName", Edit(R"("verdict":"FAIL")", R"("verdict":"PASS","verdict":"FAIL")"), false},
        TTapeCase{"EscapedName", Edit(R"("verdict")", R"("verd\u0069ct")"), false},
        TTapeCase{"ByteOrderMark", [](const QByteArray& b) { return "\xEF\xBB\xBF" + b; }, false},
        TTapeCase{"TrailingComma", Edit("[0,1,null]", "[0,1,null,]"), false},
        TTapeCase{"NotAnObject", [](const QByteArray& b) { return '[' + b + ']'; }, false},
        TTapeCase{"HugeNumber", Edit(R"("value":1.25)", R"("value":1e400)"), false},
        TTapeCase{"TinyNumber", Edit(R"("value":1.25)", R"("value":1e-400)"), false}),
    [](const testing::TestParamInfo<TTapeCase>& info) { return info.param.Name; });

} // namespace
