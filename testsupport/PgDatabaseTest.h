// A test of the store against the throw-away cluster (TPgTestCluster), on a fresh database of its
// own: no test sees another's rows.
#pragma once

#include "PgTestCluster.h"

#include <QString>

#include <gtest/gtest.h>

class TPgDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { UseNewDatabase(); }

    // Makes another fresh database the test's.
    void UseNewDatabase()
    {
        const TPgTestCluster& cluster = TPgTestCluster::Shared();
        ASSERT_TRUE(cluster.Ready()) << cluster.Why().toStdString();
        QString why;
        FDatabase = cluster.NewDatabase(why);
        ASSERT_FALSE(FDatabase.isEmpty()) << why.toStdString();
        FConninfo = cluster.Conninfo(FDatabase);
    }

    QString FDatabase;
    QString FConninfo;
};
