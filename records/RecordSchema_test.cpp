// The committed schema is strict: a record the station wrote conforms, and each kind of damage to
// it is refused.
#include "records/ResultsRecord.h"
#include "testsupport/QStringPrinter.h"
#include "testsupport/RecordSessionFixture.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// A closed session with a measurement with one limit missing, lines read bit by bit, an operator's
// answer and a Test All run.
QJsonObject StationRecord()
{
    // The three go in reverse order of declaration: the record, then the model it was made with,
    // then the folder holding its file. ReadRecord loads the file before any of that happens, so
    // the returned object does not depend on the folder.
    QTemporaryDir temp;
    TRunModel model(RecordTestTitles());
    // Made before the session begins: the calls below speak to the model alone, and the record is
    // expected to have written them to its file by the end.
    TResultsRecord record(model, temp.path(), RecordTestFacts());
    model.BeginSession(QStringLiteral("sim-64"), RecordTestProfile());
    model.BeginTestAll();
    // The damage list below reaches this attempt by position: tests/2, attempts/0, and index 0 of
    // its measurements, bits and answers. The Test All run around it is testAllRuns/0. If a test
    // is run before it or one of these lists is emptied, the paths there must follow.
    RunTest(model, GroundPanel,
            {tsFail,
             {QStringLiteral(" 7: 0.5000 *")},
             {TMeasurement{QStringLiteral("channel 7"), 0.5, QStringLiteral("V"), -0.01, TMeasurement::NoLimit, false}},
             false,
             TStartedBy::TestAll,
             {},
             {TBitCheck{QStringLiteral("user DIO"), 8, 0x83, 0x83, 0x03}},
             {TOperatorAnswer{QStringLiteral("Scope Check"), QStringLiteral("No"), {}}},
             {.Halvecor = true}});
    model.EndTestAll(TOutcome::Fail);
    model.EndSession();
    return ReadRecord(record.FilePath());
}

// One way to spoil a good record. Name also becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores; Fault is text that must occur somewhere in the
// faults reported.
struct TDamage {
    const char* Name;
    std::function<void(QJsonObject&)> Do;
    const char* Fault;
};

// GoogleTest finds this by argument lookup and prints a failing case by its name; without it the
// struct would be shown as raw bytes.
void PrintTo(const TDamage& c, std::ostream* os)
{
    *os << c.Name;
}

// Edits the object at a path of keys and indexes, e.g. {"tests", 2, "attempts", 0}.
void Edit(QJsonObject& root, const std::vector<QJsonValue>& path, const std::function<void(QJsonObject&)>& edit)
{
    // Qt's JSON containers are values, so changing a nested object changes a copy. Each level
    // therefore edits its copy and returns it for the level above to store: for {"tests", 2} the
    // edited object goes back to index 2, the array back under "tests", and the whole replaces
    // root. It is a std::function because a lambda held by auto cannot call itself by name.
    std::function<QJsonValue(QJsonValue, size_t)> down = [&](QJsonValue here, size_t step) -> QJsonValue {
        if (step == path.size()) {
            QJsonObject o = here.toObject();
            edit(o);
            return o;
        }
        // A string in the path is a key and anything else an index. A key must be spelt as in the
        // record, since operator[] on an object adds one that is missing, and an index must lie
        // inside the array.
        if (path[step].isString()) {
            QJsonObject o = here.toObject();
            o[path[step].toString()] = down(o[path[step].toString()], step + 1);
            return o;
        }
        QJsonArray a = here.toArray();
        const qsizetype i = path[step].toInteger();
        a[i] = down(a[i], step + 1);
        return a;
    };
    root = down(root, 0).toObject();
}

std::function<void(QJsonObject&)> At(std::vector<QJsonValue> path, std::function<void(QJsonObject&)> edit)
{
    // Captured by value: the path and the edit are temporaries of the parameter list and are gone
    // by the time the test runs the closure.
    return [=](QJsonObject& r) { Edit(r, path, edit); };
}

class RecordSchema : public testing::TestWithParam<TDamage> { };

// The ground for the damage cases: only if the untouched record has no faults does a fault after
// one edit show that the edit was caught.
TEST(RecordSchemaWhole, StationRecordConforms)
{
    const QJsonObject r = StationRecord();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(RecordSchemaFaults(r), QStringList());
}

TEST_P(RecordSchema, RefusesDamage)
{
    QJsonObject r = StationRecord();
    GetParam().Do(r);
    // A single edit may bring more than one fault, so the list is joined and searched for the
    // expected text instead of being compared whole. The ASSERT stops a case with no faults at all
    // with a plain message.
    const QStringList faults = RecordSchemaFaults(r);
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.join(u'\n').contains(QLatin1String(GetParam().Fault))) << faults.join(u'\n').toStdString();
}

// A case changes one thing and says where the fault must appear. A path in the expected text ties
// the refusal to the damaged place, so a fault elsewhere in the record does not satisfy it; where
// a field is missing, the text names that field.
INSTANTIATE_TEST_SUITE_P(
    Damage, RecordSchema,
    testing::Values(
        TDamage{"ForeignSchemaName", [](QJsonObject& r) { r[u"schema"] = QStringLiteral("other"); }, "/schema:"},
        TDamage{"OtherVersion", [](QJsonObject& r) { r[u"schemaVersion"] = 2; }, "/schemaVersion:"},
        TDamage{"ExtraField", [](QJsonObject& r) { r[u"operatorMood"] = 1; }, "/operatorMood: not allowed"},
        TDamage{"NoTests", [](QJsonObject& r) { r.remove(QStringLiteral("tests")); }, "lacks 'tests'"},
        TDamage{"LowerCaseVerdict", [](QJsonObject& r) { r[u"verdict"] = QStringLiteral("pass"); }, "/verdict:"},
        TDamage{"NoVerdictOfRunning", [](QJsonObject& r) { r[u"verdict"] = QStringLiteral("RUNNING"); }, "/verdict:"},
        TDamage{"LocalTime", [](QJsonObject& r) { r[u"start"] = QStringLiteral("2026-12-17T13:55:02.123"); },
                "/start:"},
        TDamage{"TimeWithoutMilliseconds",
                [](QJsonObject& r) { r[u"lastUpdate"] = QStringLiteral("2026-12-17T13:55:02Z"); }, "/lastUpdate:"},
        TDamage{"UnknownOutcome",
                At({QStringLiteral("tests"), 2}, [](QJsonObject& t) { t[u"outcome"] = QStringLiteral("SKIPPED"); }),
                "/tests/2/outcome:"},
        TDamage{"UnknownStartedBy",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0},
                   [](QJsonObject& a) { a[u"startedBy"] = QStringLiteral("monkey"); }),
                "/tests/2/attempts/0/startedBy:"},
        TDamage{"LimitAsText",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0, QStringLiteral("measurements"), 0},
                   [](QJsonObject& m) { m[u"low"] = QStringLiteral("-0.01"); }),
                "/tests/2/attempts/0/measurements/0/low:"},
        TDamage{"MeasurementWithoutVerdict",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0, QStringLiteral("measurements"), 0},
                   [](QJsonObject& m) { m.remove(QStringLiteral("pass")); }),
                "lacks 'pass'"},
        TDamage{"BitNeitherZeroNorOne",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0, QStringLiteral("bits"), 0},
                   [](QJsonObject& b) {
                       // The 1 is a bit and the 2 is not, so the fault has to name the second
                       // element, read/1, and not the array as a whole.
                       b[u"read"] = QJsonArray{1, 2};
                   }),
                "/tests/2/attempts/0/bits/0/read/1:"},
        TDamage{"AnswerNoButtonGives",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0, QStringLiteral("answers"), 0},
                   [](QJsonObject& a) { a[u"answer"] = QStringLiteral("Maybe"); }),
                "/tests/2/attempts/0/answers/0/answer:"},
        TDamage{"OptionUnknown",
                At({QStringLiteral("tests"), 2, QStringLiteral("attempts"), 0, QStringLiteral("options")},
                   [](QJsonObject& o) { o[u"turbo"] = true; }),
                "/tests/2/attempts/0/options/turbo: not allowed"},
        TDamage{"FractionalChannels",
                At({QStringLiteral("board"), QStringLiteral("profile")}, [](QJsonObject& p) { p[u"channels"] = 6.5; }),
                "/board/profile/channels:"},
        TDamage{"SerialAsNumber", At({QStringLiteral("board")}, [](QJsonObject& b) { b[u"serial"] = 12345; }),
                "/board/serial:"},
        TDamage{"TestAllNotApplicable",
                At({QStringLiteral("testAllRuns"), 0},
                   [](QJsonObject& t) { t[u"overall"] = QStringLiteral("NOT_APPLICABLE"); }),
                "/testAllRuns/0/overall:"},
        TDamage{"WriteErrorWithoutTime",
                [](QJsonObject& r) {
                    // The entry carries its message only, and the fault must name the absent time
                    // at index 0.
                    r[u"writeErrors"] = QJsonArray{QJsonObject{{QStringLiteral("message"), QStringLiteral("x")}}};
                },
                "/writeErrors/0: lacks 'time'"}),
    [](const testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

} // namespace
