/*
 * Builds the JSON document of a board session from the run model, the station's facts and the
 * write errors so far. RecordDocument walks the session panel by panel and leaves each attempt to
 * AttemptObject, which in turn uses the small builders for measurements, bit checks and answers.
 * Unknown texts, numbers and times become null through TextOrNull, NumberOrNull and RecordTime, so
 * their keys are present even without a value. Nothing is written to disk here; the caller gets
 * the object.
 */
#include "RecordDocument.h"

#include <QJsonArray>
#include <QSysInfo>
#include <QtNumeric>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// For texts where empty means not known, so that a reader can tell this by null alone.
QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// JSON has no NaN or infinity: a missing limit or an unreadable value is null.
QJsonValue NumberOrNull(double value)
{
    return qIsFinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QString StartedByName(TStartedBy startedBy)
{
    return startedBy == TStartedBy::TestAll ? QStringLiteral("test_all") : QStringLiteral("single");
}

QJsonObject MeasurementObject(const TMeasurement& m)
{
    return QJsonObject{{QStringLiteral("name"), m.Name},
                       {QStringLiteral("value"), NumberOrNull(m.Value)},
                       {QStringLiteral("unit"), m.Unit},
                       {QStringLiteral("low"), NumberOrNull(m.Low)},
                       {QStringLiteral("high"), NumberOrNull(m.High)},
                       {QStringLiteral("pass"), m.Pass}};
}

// Bit 0 first; a bit the test did not judge is null.
QJsonArray BitsArray(const TBitCheck& check, uint32_t levels)
{
    QJsonArray bits;
    // The limit of 32 keeps the shift within the width of the mask, whatever Bits says. With Bits
    // 4, Examined 0b0101 and levels 0b0001 the result is [1, null, 0, null].
    for (int bit = 0; bit < check.Bits && bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        bits.append((check.Examined & mask) == 0 ? QJsonValue(QJsonValue::Null)
                                                 : QJsonValue((levels & mask) != 0 ? 1 : 0));
    }
    return bits;
}

// Both arrays use the same Examined mask and length, so their nulls line up and a reader can
// compare them index by index.
QJsonObject BitCheckObject(const TBitCheck& check)
{
    return QJsonObject{{QStringLiteral("name"), check.Name},
                       {QStringLiteral("expected"), BitsArray(check, check.Expected)},
                       {QStringLiteral("read"), BitsArray(check, check.Read)},
                       {QStringLiteral("pass"), check.Pass()}};
}

QJsonObject AnswerObject(const TOperatorAnswer& answer)
{
    return QJsonObject{{QStringLiteral("question"), answer.Question},
                       {QStringLiteral("answer"), answer.Answer},
                       {QStringLiteral("choices"), QJsonArray::fromStringList(answer.Choices)}};
}

// A running attempt has no lines yet: it is written as it starts, when the panel may still show
// the attempt before it.
QJsonObject AttemptObject(const TAttempt& attempt)
{
    QJsonArray measurements;
    for (const TMeasurement& m : attempt.Measurements)
        measurements.append(MeasurementObject(m));
    QJsonArray bits;
    for (const TBitCheck& check : attempt.BitChecks)
        bits.append(BitCheckObject(check));
    QJsonArray answers;
    for (const TOperatorAnswer& answer : attempt.Answers)
        answers.append(AnswerObject(answer));
    // An end time that isn't valid yet is written as null. Attempts without measurements, bit
    // checks or answers carry empty arrays rather than lacking the keys.
    QJsonObject object{{QStringLiteral("start"), RecordTime(attempt.Start)},
                       {QStringLiteral("end"), RecordTime(attempt.End)},
                       {QStringLiteral("startedBy"), StartedByName(attempt.StartedBy)},
                       {QStringLiteral("options"), QJsonObject{{QStringLiteral("halvecor"), attempt.Options.Halvecor}}},
                       {QStringLiteral("outcome"), OutcomeName(attempt.Outcome)},
                       {QStringLiteral("lines"), QJsonArray::fromStringList(attempt.Lines)},
                       {QStringLiteral("measurements"), measurements},
                       {QStringLiteral("bits"), bits},
                       {QStringLiteral("answers"), answers}};
    // The one key that depends on the outcome: readers must expect it to be absent for other
    // outcomes.
    if (attempt.Outcome == TOutcome::NotApplicable)
        object.insert(QStringLiteral("notApplicableReason"), attempt.NotApplicableReason);
    return object;
}

} // namespace

TStationFacts SystemStationFacts(const QString& software, const QString& version, const QString& libraryFile)
{
    // Login starts empty, which the fallback below relies on. On Unix the name comes from the
    // effective user id, and is copied at once because getpwuid returns storage that a later call
    // may overwrite.
    TStationFacts facts{software, version, QSysInfo::machineHostName(), {}, libraryFile};
#ifdef Q_OS_UNIX
    // The account the station runs under, not what the environment claims.
    if (const passwd* account = getpwuid(geteuid()))
        facts.Login = QString::fromLocal8Bit(account->pw_name);
#endif
    // Reached with an empty login on other platforms, or when the account has no entry. USERNAME
    // is used only if USER is not set at all; with neither, the login stays empty.
    if (facts.Login.isEmpty())
        facts.Login = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return facts;
}

// Converted to UTC with milliseconds, so that times from different zones have one form and sort as
// text: 10:00 at +02:00 becomes 08:00:00.000Z on the same day. An invalid time, such as the end of
// something still running, is null.
QJsonValue RecordTime(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

QJsonObject RecordDocument(const TRunModel& model, const QUuid& runId, const TStationFacts& facts,
                           const std::vector<TWriteError>& writeErrors)
{
    const TBoardSession& session = model.Session();
    QJsonArray tests;
    // The index ties together the attempts, title and outcome of a test. A panel without attempts
    // still gets its entry, with an empty list, so positions in the array match panel numbers.
    for (size_t panel = 0; panel < session.Attempts.size(); ++panel) {
        QJsonArray attempts;
        for (const TAttempt& attempt : session.Attempts[panel])
            attempts.append(AttemptObject(attempt));
        // value() gives an empty title rather than reading out of range if there are fewer titles
        // than panels.
        tests.append(QJsonObject{{QStringLiteral("panel"), static_cast<qint64>(panel)},
                                 {QStringLiteral("title"), model.Titles().value(static_cast<qsizetype>(panel))},
                                 {QStringLiteral("outcome"), OutcomeName(session.Outcome(panel))},
                                 {QStringLiteral("attempts"), attempts}});
    }
    QJsonArray testAllRuns;
    for (const TTestAllRun& run : session.TestAllRuns)
        testAllRuns.append(QJsonObject{{QStringLiteral("start"), RecordTime(run.Start)},
                                       {QStringLiteral("end"), RecordTime(run.End)},
                                       {QStringLiteral("overall"), OutcomeName(run.Overall)}});
    // Errors of earlier writes travel inside the document, so a later successful write still tells
    // of them.
    QJsonArray errors;
    for (const TWriteError& error : writeErrors)
        errors.append(
            QJsonObject{{QStringLiteral("time"), RecordTime(error.Time)}, {QStringLiteral("message"), error.Message}});
    const TBoardProfile& p = session.Profile;
    const QJsonObject profile{{QStringLiteral("channels"), p.ChannelCount},
                              {QStringLiteral("submux32"), p.Mux32Board},
                              {QStringLiteral("differentialApplies"), p.DifferentialApplies},
                              {QStringLiteral("hasDacs"), p.BoardHasDacs},
                              {QStringLiteral("featuresUnread"), p.FeaturesUnread}};
    // QJsonObject keeps its keys sorted, so the order here is for the reader of the code and does
    // not set the order in the output. Model and serial may be null, while the host is written as
    // it stands, even when empty.
    return QJsonObject{
        {QStringLiteral("schema"), QLatin1String(RecordSchemaName)},
        {QStringLiteral("schemaVersion"), RecordSchemaVersion},
        {QStringLiteral("runId"), runId.toString(QUuid::WithoutBraces)},
        {QStringLiteral("software"),
         QJsonObject{{QStringLiteral("name"), facts.Software}, {QStringLiteral("version"), facts.Version}}},
        {QStringLiteral("station"),
         QJsonObject{{QStringLiteral("hostName"), facts.HostName},
                     {QStringLiteral("login"), facts.Login},
                     {QStringLiteral("library"), facts.LibraryFile}}},
        {QStringLiteral("board"),
         QJsonObject{{QStringLiteral("host"), session.Host},
                     {QStringLiteral("profile"), profile},
                     {QStringLiteral("model"), TextOrNull(session.Model)},
                     {QStringLiteral("serial"), TextOrNull(session.Serial)}}},
        {QStringLiteral("start"), RecordTime(session.Start)},
        {QStringLiteral("lastUpdate"), RecordTime(session.LastUpdate)},
        {QStringLiteral("end"), RecordTime(session.End)},
        {QStringLiteral("complete"), session.Complete()},
        {QStringLiteral("verdict"), session.Verdict()},
        {QStringLiteral("tests"), tests},
        {QStringLiteral("testAllRuns"), testAllRuns},
        {QStringLiteral("writeErrors"), errors}};
}
