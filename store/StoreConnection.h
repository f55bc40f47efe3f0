// A connection to the line's store, through libpq: the connection string checked before it is
// used, and each failure said with its kind, so that the engineer knows whether to look at the
// network, the password file, the database or the program's version.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

// Why the store could not be used.
enum class TStoreFault {
    None,
    Refused,        // the server answered no (no such database, no permission), or refused a record
    Unreachable,    // no server answered: not running, the network, a name that does not resolve
    Authentication, // the server did not take the login: no password, a wrong one
    Schema,         // the database holds no schema of this program's version
};

// The fault's word on a line of stderr.
QString FaultName(TStoreFault fault);

// A seconds' limit on connecting, used when neither the connection string nor PGCONNECT_TIMEOUT
// sets one: a server that does not answer is unreachable, never a hang.
inline constexpr int DefaultConnectTimeoutSeconds = 10;

// The keywords and values libpq is given for conninfo (a connection string or a URI), with the
// connect timeout added when none is set. False, and why, for text libpq cannot read and for one
// that holds a password: passwords come from the password file, a service file or the
// environment, never from a command line that any user of the computer may list.
struct TConnectParams {
    std::vector<QByteArray> Keywords;
    std::vector<QByteArray> Values;
};
bool ConnectParams(const QString& conninfo, TConnectParams& params, QString& why);

// The fault of a connection that failed with libpq's message; needsPassword: libpq asked for one.
TStoreFault ConnectFault(const QString& message, bool needsPassword);

class TPgResult {
public:
    explicit TPgResult(pg_result* result = nullptr) : FResult(result) { }
    pg_result* Get() const { return FResult.get(); }
    bool Ok() const;
    int Rows() const;
    QString Text(int row, int column) const;
    bool IsNull(int row, int column) const;
    QString SqlState() const;
    QString Message() const;

private:
    struct TClear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, TClear> FResult;
};

class TStoreConnection {
public:
    TStoreConnection() = default;
    ~TStoreConnection();
    TStoreConnection(const TStoreConnection&) = delete;
    TStoreConnection& operator=(const TStoreConnection&) = delete;

    // Connects; on failure the fault and libpq's words for it.
    bool Open(const QString& conninfo, TStoreFault& fault, QString& why);
    bool IsOpen() const;
    // Lost since it was opened (the server stopped, the network gone).
    bool Lost() const;

    // One statement, its parameters bound as text (never spliced into the SQL); a null QString
    // is SQL's null.
    TPgResult Exec(const char* sql, const std::vector<QString>& parameters = {});
    // The same, the parameters UTF-8 already; a null QByteArray is SQL's null.
    TPgResult Exec(const char* sql, const std::vector<QByteArray>& parameters);
    // COPY ... FROM STDIN of the program's own SQL, fed data (COPY's text form) whole; the
    // statement's result.
    TPgResult CopyIn(const char* sql, const QByteArray& data);
    // Statements of the program's own SQL (no parameters), several at once.
    TPgResult ExecScript(const QByteArray& sql);

    // The fault of a failed statement: unreachable when the connection went, else refused.
    TStoreFault FaultOf(const TPgResult& result) const;
    QString ErrorMessage() const;

private:
    pg_conn* FConn = nullptr;
};
