#include "RecordBuilder.h"

#include "records/RecordDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

QJsonValue OrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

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
        const QString outcome = !t.Outcome.isEmpty() ? t.Outcome
            : t.Attempts.empty()                     ? QStringLiteral("NOT_RUN")
                                                     : t.Attempts.back().Outcome;
        tests.append(QJsonObject{{QStringLiteral("panel"), qint64(i)},
                                 {QStringLiteral("title"), t.Title},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("attempts"), attempts}});
    }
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
