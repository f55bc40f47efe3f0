// What libpq is given for a connection string, without a server.
#include "store/StoreConnection.h"
#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

struct TParamsCase {
    const char* Conninfo;
    bool Taken;
    const char* Timeout; // connect_timeout as given to libpq; empty: none expected
    const char* Why;     // part of the reason when refused
};

void PrintTo(const TParamsCase& c, std::ostream* os)
{
    *os << c.Conninfo;
}

class ConnectParamsOf : public ::testing::TestWithParam<TParamsCase> { };

TEST_P(ConnectParamsOf, TimeoutAddedPasswordRefused)
{
    const TParamsCase& c = GetParam();
    qunsetenv("PGCONNECT_TIMEOUT");
    TConnectParams params;
    QString why;
    EXPECT_EQ(ConnectParams(QString::fromUtf8(c.Conninfo), params, why), c.Taken) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.Why))) << why.toStdString();
    QByteArray timeout;
    for (size_t i = 0; i < params.Keywords.size(); ++i) {
        EXPECT_NE(params.Keywords[i], "password");
        if (params.Keywords[i] == "connect_timeout")
            timeout = params.Values[i];
    }
    EXPECT_EQ(timeout, QByteArray(c.Timeout));
}

INSTANTIATE_TEST_SUITE_P(
    Store, ConnectParamsOf,
    ::testing::Values(TParamsCase{"host=db.line dbname=korvex", true, "10", ""},
                      TParamsCase{"postgresql://station@db.line/korvex", true, "10", ""},
                      TParamsCase{"host=db.line connect_timeout=3", true, "3", ""},
                      TParamsCase{"postgresql://db.line/korvex?connect_timeout=4", true, "4", ""},
                      TParamsCase{"service=line", true, "10", ""},
                      TParamsCase{"host=db.line password=secret", false, "", "holds a password"},
                      TParamsCase{"postgresql://station:secret@db.line/korvex", false, "", "holds a password"},
                      TParamsCase{"postgresql://db.line/korvex?password=secret", false, "", "holds a password"},
                      TParamsCase{"host='db.line", false, "", "not a connection string or URI"},
                      TParamsCase{"nonsense=1", false, "", "not a connection string or URI"}));

// libpq's words for a failed connection, and what the engineer is told to look at.
TEST(ConnectFaultOf, MessagesOfTheServerAndOfLibpq)
{
    const struct {
        const char* Message;
        bool NeedsPassword;
        TStoreFault Fault;
    } cases[] = {
        {"connection to server on socket \"/s/.s.PGSQL.5432\" failed: No such file or directory", false,
         TStoreFault::Unreachable},
        {"could not translate host name \"nowhere\" to address: Name or service not known", false,
         TStoreFault::Unreachable},
        {"connection to server at \"10.0.0.9\", port 5432 failed: timeout expired", false, TStoreFault::Unreachable},
        {"connection to server failed: FATAL: the database system is starting up", false, TStoreFault::Unreachable},
        {"connection to server failed: FATAL: the database system is shutting down", false, TStoreFault::Unreachable},
        {"connection to server failed: FATAL: the database system is in recovery mode", false,
         TStoreFault::Unreachable},
        {"connection to server failed: FATAL: database \"nope\" does not exist", false, TStoreFault::Refused},
        {"connection to server failed: FATAL: password authentication failed for user \"korvex\"", false,
         TStoreFault::Authentication},
        {"connection to server failed: fe_sendauth: no password supplied", true, TStoreFault::Authentication},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaultName(ConnectFault(QString::fromUtf8(c.Message), c.NeedsPassword)), FaultName(c.Fault))
            << c.Message;
}

} // namespace
