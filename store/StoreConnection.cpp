#include "StoreConnection.h"

#include <libpq-fe.h>

#include <QByteArrayList>

namespace {

// libpq's words end with a newline, sometimes two lines: one line for stderr.
QString OneLine(const char* message)
{
    return QString::fromUtf8(message).simplified();
}

} // namespace

QString FaultName(TStoreFault fault)
{
    switch (fault) {
    case TStoreFault::None:
        return {};
    case TStoreFault::Refused:
        return QStringLiteral("refused");
    case TStoreFault::Unreachable:
        return QStringLiteral("unreachable");
    case TStoreFault::Authentication:
        return QStringLiteral("authentication");
    case TStoreFault::Schema:
        return QStringLiteral("schema");
    }
    return {};
}

bool ConnectParams(const QString& conninfo, TConnectParams& params, QString& why)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (options == nullptr) {
        why = error != nullptr ? QStringLiteral("not a connection string or URI: %1").arg(OneLine(error))
                               : QStringLiteral("not a connection string or URI (out of memory)");
        PQfreemem(error);
        return false;
    }
    params = {};
    bool timeout = qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT");
    bool password = false;
    bool application = false;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val == nullptr)
            continue;
        const QByteArray keyword(option->keyword);
        password = password || (keyword == "password" && option->val[0] != '\0');
        timeout = timeout || keyword == "connect_timeout";
        application = application || keyword == "application_name";
        params.Keywords.push_back(keyword);
        params.Values.push_back(QByteArray(option->val));
    }
    PQconninfoFree(options);
    if (password) {
        why = QStringLiteral("the connection string holds a password: any user of this computer can read a command "
                             "line; put it in the password file (~/.pgpass, or PGPASSFILE), a service file or "
                             "PGPASSWORD");
        params = {};
        return false;
    }
    if (!timeout) {
        params.Keywords.push_back("connect_timeout");
        params.Values.push_back(QByteArray::number(DefaultConnectTimeoutSeconds));
    }
    if (!application) {
        params.Keywords.push_back("application_name");
        params.Values.push_back("korvextest");
    }
    return true;
}

TStoreFault ConnectFault(const QString& message, bool needsPassword)
{
    // libpq has no code for a refused login, only its words; the server's own «FATAL» says that
    // it answered at all. A server starting, stopping or recovering answers too, but takes
    // connections again in a moment: it is as good as unreachable, not a refusal to look into.
    if (needsPassword || message.contains(QLatin1String("authentication failed")))
        return TStoreFault::Authentication;
    if (message.contains(QLatin1String("the database system is")))
        return TStoreFault::Unreachable;
    if (message.contains(QLatin1String("FATAL")))
        return TStoreFault::Refused;
    return TStoreFault::Unreachable;
}

void TPgResult::TClear::operator()(pg_result* result) const
{
    PQclear(result);
}

bool TPgResult::Ok() const
{
    const ExecStatusType status = PQresultStatus(FResult.get());
    return FResult != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

int TPgResult::Rows() const
{
    return FResult != nullptr ? PQntuples(FResult.get()) : 0;
}

QString TPgResult::Text(int row, int column) const
{
    const char* value = PQgetvalue(FResult.get(), row, column);
    return QString::fromUtf8(value, PQgetlength(FResult.get(), row, column));
}

bool TPgResult::IsNull(int row, int column) const
{
    return PQgetisnull(FResult.get(), row, column) != 0;
}

QString TPgResult::SqlState() const
{
    const char* state = FResult != nullptr ? PQresultErrorField(FResult.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state != nullptr ? QString::fromLatin1(state) : QString();
}

QString TPgResult::Message() const
{
    return FResult != nullptr ? OneLine(PQresultErrorMessage(FResult.get())) : QString();
}

TStoreConnection::~TStoreConnection()
{
    PQfinish(FConn);
}

bool TStoreConnection::Open(const QString& conninfo, TStoreFault& fault, QString& why)
{
    TConnectParams params;
    if (!ConnectParams(conninfo, params, why)) {
        fault = TStoreFault::Refused;
        return false;
    }
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (size_t i = 0; i < params.Keywords.size(); ++i) {
        keywords.push_back(params.Keywords[i].constData());
        values.push_back(params.Values[i].constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PQfinish(FConn);
    FConn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (FConn != nullptr && PQstatus(FConn) == CONNECTION_OK) {
        // The server's notices («already exists, skipping») are no news to the engineer.
        PQsetNoticeProcessor(
            FConn, [](void*, const char*) {}, nullptr);
        // Times as the records have them, in UTC, whatever the server's zone.
        const TPgResult zone = Exec("SET TIME ZONE 'UTC'");
        if (zone.Ok()) {
            fault = TStoreFault::None;
            return true;
        }
    }
    const QString message = FConn != nullptr ? OneLine(PQerrorMessage(FConn)) : QStringLiteral("out of memory");
    fault = ConnectFault(message, FConn != nullptr && PQconnectionNeedsPassword(FConn) != 0);
    why = message;
    PQfinish(FConn);
    FConn = nullptr;
    return false;
}

bool TStoreConnection::IsOpen() const
{
    return FConn != nullptr;
}

bool TStoreConnection::Lost() const
{
    return FConn == nullptr || PQstatus(FConn) != CONNECTION_OK;
}

TPgResult TStoreConnection::Exec(const char* sql, const std::vector<QString>& parameters)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(parameters.size());
    for (const QString& parameter : parameters)
        bytes.push_back(parameter.isNull() ? QByteArray() : parameter.toUtf8());
    return Exec(sql, bytes);
}

TPgResult TStoreConnection::Exec(const char* sql, const std::vector<QByteArray>& parameters)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const QByteArray& parameter : parameters)
        values.push_back(parameter.isNull() ? nullptr : parameter.constData());
    return TPgResult(PQexecParams(FConn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

TPgResult TStoreConnection::CopyIn(const char* sql, const QByteArray& data)
{
    TPgResult started(PQexec(FConn, sql));
    if (PQresultStatus(started.Get()) != PGRES_COPY_IN)
        return started;
    const bool fed = PQputCopyData(FConn, data.constData(), int(data.size())) == 1;
    PQputCopyEnd(FConn, fed ? nullptr : "the data could not be sent");
    // The last result is the statement's; libpq wants each one taken.
    TPgResult last;
    while (pg_result* next = PQgetResult(FConn))
        last = TPgResult(next);
    return last;
}

TPgResult TStoreConnection::ExecScript(const QByteArray& sql)
{
    return TPgResult(PQexec(FConn, sql.constData()));
}

TStoreFault TStoreConnection::FaultOf(const TPgResult&) const
{
    return Lost() ? TStoreFault::Unreachable : TStoreFault::Refused;
}

QString TStoreConnection::ErrorMessage() const
{
    return FConn != nullptr ? OneLine(PQerrorMessage(FConn)) : QString();
}
