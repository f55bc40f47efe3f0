/*
 * Turns short descriptions of test sessions into the JSON of run records, and fills a folder with
 * generated ones. BuiltRecordObject nests attempts in tests and tests in the record, deriving what
 * the description leaves empty, and BuiltRecordJson serialises the result. WriteTestAllFolder has
 * TestAllRecord make up each session, which goes through the same two functions, and stores it
 * under a folder per day. One random generator is passed through all sessions, so a record's
 * values depend on those made before it.
 */
#include "RecordBuilder.h"

#include "records/RecordDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace {

// A default QJsonValue is JSON null, so an empty text is written as null and not as "".
QJsonValue OrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// A finished attempt ends at its own start time; only a RUNNING one has a null end.
QJsonObject AttemptObject(const TBuiltAttempt& a)
{
    QJsonArray measurements;
    for (const TBuiltMeasurement& m : a.Measurements)
        measurements.append(QJsonObject{{QStringLiteral("name"), m.Name},
                                        {QStringLiteral("value"), m.Value},
                                        {QStringLiteral("unit"), m.Unit},
                                        {QStringLiteral("low"), m.Low},
                                        {QStringLiteral("high"), m.High},
                                        {QStringLiteral("pass"), m.Pass}});
    return {{QStringLiteral("start"), a.Start},
            {QStringLiteral("end"), a.Outcome == u"RUNNING" ? QJsonValue() : QJsonValue(a.Start)},
            {QStringLiteral("startedBy"), a.StartedBy},
            {QStringLiteral("outcome"), a.Outcome},
            {QStringLiteral("lines"), QJsonArray::fromStringList(a.Lines)},
            {QStringLiteral("measurements"), measurements}};
}

} // namespace

QString RunIdFor(const QString& text)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // Lets a test use a short name as run id: the version 5 UUID is computed from the text alone,
    // so the same name gives the same id in each run. The pattern takes lower case only, so an
    // upper-case UUID is hashed like any other text.
    return uuid.match(text).hasMatch() ? text : QUuid::createUuidV5(QUuid(), text).toString(QUuid::WithoutBraces);
}

QJsonObject BuiltRecordObject(const TBuiltRecord& r)
{
    QJsonArray tests;
    for (size_t i = 0; i < r.Tests.size(); ++i) {
        const TBuiltTest& t = r.Tests[i];
        QJsonArray attempts;
        for (const TBuiltAttempt& a : t.Attempts)
            attempts.append(AttemptObject(a));
        // An outcome given for the test wins; otherwise the last attempt decides, so FAIL followed
        // by PASS gives PASS, and a test without attempts is NOT_RUN.
        const QString outcome = !t.Outcome.isEmpty() ? t.Outcome
            : t.Attempts.empty()                     ? QStringLiteral("NOT_RUN")
                                                     : t.Attempts.back().Outcome;
        // The panel number is the test's position in r.Tests, so the order of the tests matters.
        tests.append(QJsonObject{{QStringLiteral("panel"), qint64(i)},
                                 {QStringLiteral("title"), t.Title},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("attempts"), attempts}});
    }
    // Also serves as the end of a complete record, which therefore falls back to the start time
    // too.
    const QString lastUpdate = r.LastUpdate.isEmpty() ? r.Start : r.LastUpdate;
    return {{QStringLiteral("schema"), QLatin1String(RecordSchemaName)},
            {QStringLiteral("schemaVersion"), RecordSchemaVersion},
            {QStringLiteral("runId"), RunIdFor(r.RunId)},
            {QStringLiteral("software"),
             QJsonObject{{QStringLiteral("name"), QStringLiteral("KorvexTest")},
                         {QStringLiteral("version"), QStringLiteral("1.0")}}},
            {QStringLiteral("station"),
             QJsonObject{{QStringLiteral("hostName"), r.Station},
                         {QStringLiteral("login"), QStringLiteral("tech")},
                         {QStringLiteral("library"), QStringLiteral("libKorvexDrv.so")}}},
            {QStringLiteral("board"),
             QJsonObject{{QStringLiteral("host"), r.Host},
                         {QStringLiteral("profile"),
                          QJsonObject{{QStringLiteral("channels"), r.Channels},
                                      {QStringLiteral("submux32"), false},
                                      {QStringLiteral("differentialApplies"), true},
                                      {QStringLiteral("hasDacs"), true},
                                      {QStringLiteral("featuresUnread"), false}}},
                         {QStringLiteral("model"), OrNull(r.Model)},
                         {QStringLiteral("serial"), OrNull(r.Serial)}}},
            {QStringLiteral("start"), r.Start},
            {QStringLiteral("lastUpdate"), lastUpdate},
            {QStringLiteral("end"), r.Complete ? QJsonValue(lastUpdate) : QJsonValue()},
            {QStringLiteral("complete"), r.Complete},
            {QStringLiteral("verdict"), r.Verdict},
            {QStringLiteral("tests"), tests},
            {QStringLiteral("testAllRuns"), QJsonArray()},
            {QStringLiteral("writeErrors"), QJsonArray()}};
}

QByteArray BuiltRecordJson(const TBuiltRecord& record)
{
    return QJsonDocument(BuiltRecordObject(record)).toJson();
}

namespace {

// Twelve tests; four input tests of 64 channels, calibration figures: about 330 measurements.
QByteArray TestAllRecord(int index, const QString& serial, const QDateTime& start, bool fail, QRandomGenerator& random)
{
    const QString time = start.toString(Qt::ISODateWithMs);
    static const char* titles[] = {"Barcode",       "DIO Pullup",      "DIO Loopback",   "Calibration Voltages",
                                   "A/D SE Ground", "A/D SE Unipolar", "A/D SE Bipolar", "A/D Differential",
                                   "A/D Calibrate", "D/A Ranges",      "D/A Ramp",       "D/A Calibrate"};
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("\tStep %1: reading within limits").arg(i);
    TBuiltRecord record{QUuid::createUuid().toString(QUuid::WithoutBraces),
                        time,
                        fail ? QStringLiteral("FAIL") : QStringLiteral("PASS"),
                        serial,
                        QStringLiteral("Korvex-O16-64"),
                        {}};
    record.Station = QStringLiteral("bench-%1").arg(index % 3);
    for (int t = 0; t < 12; ++t) {
        // Tests 4 to 7 get 64 measurements each and tests 3, 8 and 11 get 24 each: 256 + 72 = 328.
        const int count = t >= 4 && t <= 7 ? 64 : t == 3 || t == 8 || t == 11 ? 24 : 0;
        // A failing session fails in one test only, A/D SE Ground.
        const bool testFails = fail && t == 4;
        TBuiltAttempt attempt{time, testFails ? QStringLiteral("FAIL") : QStringLiteral("PASS")};
        attempt.Lines = lines;
        for (int m = 0; m < count; ++m) {
            // The random part runs from -0.001 to 0.000999, well within the limits of ±0.01. In
            // the failing test, channel 5 is raised by 0.5 to about 0.5, so it alone misses them.
            const double value = random.bounded(2000) / 1e6 - 0.001 + (testFails && m == 5 ? 0.5 : 0);
            attempt.Measurements.push_back(
                {QStringLiteral("channel %1").arg(m), value, -0.01, 0.01, value >= -0.01 && value <= 0.01});
        }
        record.Tests.push_back({QLatin1String(titles[t]), {attempt}});
    }
    return BuiltRecordJson(record);
}

} // namespace

// One in twenty boards fails its first session and passes the retest.
qint64 WriteTestAllFolder(const QString& dir, int sessions, const QString& serialPrefix)
{
    // The fixed seed repeats the same readings for the same arguments; the run ids are random and
    // differ each time.
    QRandomGenerator random(20261217);
    QDateTime time(QDate(2026, 1, 5), QTime(7, 0), Qt::UTC);
    qint64 bytes = 0;
    // i counts sessions and is advanced by the inner loop, while board advances once per pass
    // here, because a retested board takes two sessions.
    for (int i = 0, board = 0; i < sessions; ++board) {
        // The board number is padded to six digits: prefix S and board 7 give S000007.
        const QString serial = (serialPrefix + QStringLiteral("%1")).arg(board, 6, 10, QLatin1Char('0'));
        // Picks boards 7, 27, 47 and so on, but only if a second session still fits, so the total
        // never exceeds sessions. With 8 sessions, board 7 comes at i = 7, 8 < 8 is false, and it
        // gets a single passing session.
        const bool retest = board % 20 == 7 && i + 1 < sessions;
        for (int s = 0; s < (retest ? 2 : 1); ++s, ++i) {
            // Each session starts 150 seconds after the one before, so file names do not collide
            // and a new day folder begins after midnight UTC. The first session is at 07:02:30,
            // named 070230.000Z_S000000.json for prefix S.
            time = time.addSecs(150);
            const QString day = time.toString(QStringLiteral("yyyy-MM-dd"));
            QDir().mkpath(dir + u'/' + day);
            QFile f(QStringLiteral("%1/%2/%3_%4.json")
                        .arg(dir, day, time.toString(QStringLiteral("HHmmss.zzz'Z'")), serial));
            // A file that cannot be opened is passed over without a message and adds nothing to
            // the returned byte count.
            if (f.open(QIODevice::WriteOnly))
                bytes += f.write(TestAllRecord(i, serial, time, retest && s == 0, random));
        }
    }
    return bytes;
}
