/*
 * Checks the binding rule with lookups made up on the spot, so the first two tests need no library
 * at all. The last goes through the real loader with an empty program folder.
 */
#include "devicelib/KorvexBinding.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

void ExportedStub() { }

TEST(KorvexBinding, ResolvesEveryFunctionByItsName)
{
    std::set<std::string> asked;
    TKorvexDrv drv;
    const QStringList missing = ResolveKorvexDrv(drv, [&](const char* name) {
        asked.insert(name);
        return reinterpret_cast<void*>(&ExportedStub);
    });
    EXPECT_TRUE(missing.isEmpty());
    // The set drops repeats, so equal sizes mean that every name was asked for.
    EXPECT_EQ(asked.size(), static_cast<size_t>(KorvexFunctionNames().size()));
    EXPECT_TRUE(asked.count("ScanForDevicesA") && asked.count("DAC_SetAllCal"));
    EXPECT_NE(drv.ConnectA, nullptr);
    EXPECT_NE(drv.DAC_SetAllCal, nullptr);
}

TEST(KorvexBinding, NamesEveryMissingFunction)
{
    TKorvexDrv drv;
    const QStringList missing = ResolveKorvexDrv(drv, [](const char* name) -> void* {
        const std::string n(name);
        return n == "ADC_Reset" || n == "DAC_SetChCal" ? nullptr : reinterpret_cast<void*>(&ExportedStub);
    });
    // The comparison includes order: missing names come out in table order, not in the order of
    // the lookup's conditions.
    EXPECT_EQ(missing, (QStringList{QStringLiteral("ADC_Reset"), QStringLiteral("DAC_SetChCal")}));
    EXPECT_EQ(drv.ADC_Reset, nullptr);
}

TEST(KorvexBinding, MissingLibraryIsReportedNotFatal)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    TKorvexDrv drv;
    QString error;
    const bool loaded = LoadKorvexDrv(empty.path(), drv, error);
    // The system's search is still tried after the empty folder and may succeed.
    if (loaded)
        GTEST_SKIP() << "a KorvexDrv is installed on this machine";
    EXPECT_TRUE(error.contains(QStringLiteral("KorvexDrv"))) << error.toStdString();
    EXPECT_EQ(drv.ConnectA, nullptr);
}

} // namespace
