/*
 * Tests the search on two levels. The table of cases runs FindKorvexDrv with a fake opener that
 * records each name it is asked to open, so order, early stops and error texts are checked without
 * touching the disk. The LoadFromFiles tests then go through LoadKorvexDrv with the real opener,
 * real files and the real environment variable, which the fixture clears before each test and
 * restores afterwards. Where a library installed on the machine could change the outcome, a test
 * either makes the search end earlier or skips itself.
 */
#include "devicelib/KorvexDrvSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

// Only its address is used, as a non-null answer to a lookup; it is never called.
void ExportedStub() { }

// A library as the fake opener sees it: either it does not open (Said), or it opens and lacks
// the functions named in Lacks.
struct TFakeLibrary {
    // When set, this is the opener's error and Lacks is not looked at; when empty, the library
    // opens.
    std::optional<QString> Said;
    std::set<std::string> Lacks;
};

// These paths need not exist, because the fake opener compares them only as text. Beside must
// match what KorvexDrvPlaces builds from ExeDir, character for character.
const QString ExeDir = QStringLiteral("/opt/station");
const QString Beside = ExeDir + u'/' + KorvexDrvFileName();
const QString System = KorvexDrvFileName();
const QString SimFile = QStringLiteral("/srv/sim/") + KorvexDrvFileName();

// One search with its expected outcome. LoadedFrom decides which half of the test applies: with a
// text there the search must succeed, and ErrorHas and ErrorLacks are not checked.
struct TSearchCase {
    const char* Name;
    QString Override;
    std::map<QString, TFakeLibrary> Libraries; // by the name opened; any other does not exist
    QStringList Opened;                        // the names opened, in order
    QString LoadedFrom;                        // empty: nothing loads
    QStringList ErrorHas;
    QStringList ErrorLacks;
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const TSearchCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SearchOrder : public testing::TestWithParam<TSearchCase> { };

TEST_P(SearchOrder, TriesThePlacesInOrderAndSaysWhatEachSaid)
{
    const TSearchCase& c = GetParam();
    QStringList opened;
    // Acts as OpenLibrary does: an empty function plus a reason on failure, else a lookup. Every
    // name is noted before the outcome is known, so failed attempts count too.
    const TLibraryOpener open = [&](const QString& fileName, QString& error) -> TSymbolLookup {
        opened << fileName;
        const auto found = c.Libraries.find(fileName);
        if (found == c.Libraries.end()) {
            error = QStringLiteral("no such file");
            return {};
        }
        const TFakeLibrary& library = found->second;
        if (library.Said) {
            error = *library.Said;
            return {};
        }
        // Holding the library by reference is enough: it lives in the test parameter, which
        // outlasts the search.
        return [&library](const char* name) -> void* {
            return library.Lacks.count(name) ? nullptr : reinterpret_cast<void*>(&ExportedStub);
        };
    };
    TKorvexDrv drv;
    QString error;
    QString loadedFrom;
    const bool loaded = FindKorvexDrv(KorvexDrvPlaces(c.Override, ExeDir), open, drv, error, &loadedFrom);

    // Comparing the whole list also proves that nothing was opened after the search should have
    // ended.
    EXPECT_EQ(opened, c.Opened);
    EXPECT_EQ(loaded, !c.LoadedFrom.isEmpty()) << error.toStdString();
    if (loaded) {
        EXPECT_EQ(loadedFrom, c.LoadedFrom);
        EXPECT_NE(drv.DAC_SetAllCal, nullptr);
        return;
    }
    EXPECT_EQ(drv.ConnectA, nullptr) << "a failed search leaves nothing half bound";
    for (const QString& text : c.ErrorHas)
        EXPECT_TRUE(error.contains(text)) << "lacks «" << text.toStdString() << "» in:\n" << error.toStdString();
    for (const QString& text : c.ErrorLacks)
        EXPECT_FALSE(error.contains(text)) << "has «" << text.toStdString() << "» in:\n" << error.toStdString();
}

// With no error and nothing lacking, every lookup succeeds.
const TFakeLibrary Opens{};

TFakeLibrary Says(const char* text)
{
    TFakeLibrary library;
    library.Said = QString::fromUtf8(text);
    return library;
}

// The library opens, but its lookup answers null for these names, which is what ends a search with
// the "lacks these functions" error.
TFakeLibrary Lacking(std::set<std::string> names)
{
    TFakeLibrary library;
    library.Lacks = std::move(names);
    return library;
}

TSearchCase Loads(const char* name, const QString& override, std::map<QString, TFakeLibrary> libraries,
                  const QStringList& opened, const QString& loadedFrom)
{
    TSearchCase c;
    c.Name = name;
    c.Override = override;
    c.Libraries = std::move(libraries);
    c.Opened = opened;
    c.LoadedFrom = loadedFrom;
    return c;
}

// Built on Loads with an empty LoadedFrom, which is what marks the case as a failure.
TSearchCase Fails(const char* name, const QString& override, std::map<QString, TFakeLibrary> libraries,
                  const QStringList& opened, const QStringList& errorHas, const QStringList& errorLacks = {})
{
    TSearchCase c = Loads(name, override, std::move(libraries), opened, {});
    c.ErrorHas = errorHas;
    c.ErrorLacks = errorLacks;
    return c;
}

// The cases come in contrasting pairs. A file beside the program that does not open is passed over
// for the system's library, yet one that opens and lacks two functions ends the search, although a
// complete library waits in the next place: only Beside is opened. The closing lambda makes each
// case's name part of the test's name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    KorvexDrvSearch, SearchOrder,
    testing::Values(
        Loads("OverrideAloneIsTried", SimFile, {{SimFile, Opens}, {Beside, Opens}, {System, Opens}}, {SimFile},
              QStringLiteral("KORVEXDRV_LIBRARY (%1)").arg(SimFile)),
        Fails("OverrideMissingFileIsNotReplacedByAnother", QStringLiteral("/srv/gone.so"),
              {{Beside, Opens}, {System, Opens}}, {QStringLiteral("/srv/gone.so")},
              {QStringLiteral("KORVEXDRV_LIBRARY (/srv/gone.so): no such file"),
               QStringLiteral("While KORVEXDRV_LIBRARY is set, the station looks nowhere else.")},
              {QStringLiteral("beside"), QStringLiteral("system")}),
        Loads("UnsetBesideTheProgramFirst", {}, {{Beside, Opens}, {System, Opens}}, {Beside},
              QStringLiteral("beside the program (%1)").arg(Beside)),
        Loads("EmptyOverrideCountsAsUnset", QString(""), {{Beside, Opens}}, {Beside},
              QStringLiteral("beside the program (%1)").arg(Beside)),
        Loads("NothingBesideFallsBackOnTheSystemSearch", {}, {{System, Opens}}, {Beside, System},
              QStringLiteral("the system's library search (%1)").arg(System)),
        Loads("AFileThatDoesNotOpenIsPassedOver", {}, {{Beside, Says("invalid ELF header")}, {System, Opens}},
              {Beside, System}, QStringLiteral("the system's library search (%1)").arg(System)),
        Fails("NoneOpensEveryPlaceAndWhatItSaid", {},
              {{Beside, Says("invalid ELF header")}, {System, Says("cannot open shared object file")}},
              {Beside, System},
              {QStringLiteral("The board library KorvexDrv could not be loaded. The station looked here, in this "
                              "order:\n\nbeside the program (%1): invalid ELF header\nthe system's library search "
                              "(%2): cannot open shared object file\n\nTo use a library kept elsewhere, set "
                              "KORVEXDRV_LIBRARY to its file.")
                   .arg(Beside, System)}),
        Fails("LibraryLackingFunctionsEndsTheSearchNamingThem", {},
              {{Beside, Lacking({"ADC_Reset", "DAC_SetChCal"})}, {System, Opens}}, {Beside},
              {QStringLiteral("The board library KorvexDrv found beside the program (%1) lacks these functions:\n"
                              "ADC_Reset, DAC_SetChCal")
                   .arg(Beside)})),
    [](const testing::TestParamInfo<TSearchCase>& info) { return std::string(info.param.Name); });

// The real opener and the environment variable, on real files.
class LoadFromFiles : public testing::Test {
protected:
    // Saves the variable before clearing it, so that a value set on the developer's machine cannot
    // steer these tests. Whether it was set is kept apart, because qgetenv gives an empty array
    // both for an unset variable and for an empty one.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FSaved = qgetenv(KorvexDrvOverrideVariable);
        FWasSet = qEnvironmentVariableIsSet(KorvexDrvOverrideVariable);
        qunsetenv(KorvexDrvOverrideVariable);
    }
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later.
    void TearDown() override
    {
        if (FWasSet)
            qputenv(KorvexDrvOverrideVariable, FSaved);
        else
            qunsetenv(KorvexDrvOverrideVariable);
    }

    // The functions the tests expect the incomplete library to lack: all but two. Removing names
    // from the full list keeps table order, so the joined text can be compared directly with the
    // error.
    static QStringList LackedFunctions()
    {
        QStringList lacked = KorvexFunctionNames();
        lacked.removeAll(QStringLiteral("ScanForDevicesA"));
        lacked.removeAll(QStringLiteral("ConnectA"));
        return lacked;
    }

    // GoogleTest builds a new fixture for each test, so each gets its own empty folder, deleted
    // with the fixture.
    QTemporaryDir FDir;

private:
    QByteArray FSaved;
    bool FWasSet = false;
};

TEST_F(LoadFromFiles, OverrideNamesTheLibraryAndItsMissingFunctions)
{
    // The path of the incomplete library comes in as a macro from outside this source.
    const QString incomplete = QStringLiteral(KORVEX_INCOMPLETE_DRV);
    qputenv(KorvexDrvOverrideVariable, incomplete.toLocal8Bit());
    TKorvexDrv drv;
    QString error;
    ASSERT_FALSE(LoadKorvexDrv(FDir.path(), drv, error));
    EXPECT_EQ(error,
              QStringLiteral("The board library KorvexDrv found KORVEXDRV_LIBRARY (%1) lacks these functions:\n%2")
                  .arg(incomplete, LackedFunctions().join(QStringLiteral(", "))));
}

TEST_F(LoadFromFiles, OverrideToAMissingFileIsTheOnlyPlaceTried)
{
    // The folder "nowhere" is never created, so the file cannot exist. The path is absolute, so
    // OpenLibrary answers with its own short "no such file" and not with the loader's words.
    const QString missing = FDir.filePath(QStringLiteral("nowhere/") + KorvexDrvFileName());
    qputenv(KorvexDrvOverrideVariable, missing.toLocal8Bit());
    TKorvexDrv drv;
    QString error;
    // Even where a KorvexDrv is installed: the override is never replaced by it.
    ASSERT_FALSE(LoadKorvexDrv(FDir.path(), drv, error));
    EXPECT_TRUE(error.contains(QStringLiteral("KORVEXDRV_LIBRARY (%1): no such file").arg(missing)))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("beside"))) << error.toStdString();
}

TEST_F(LoadFromFiles, BesideTheProgramComesBeforeTheSystemSearch)
{
    const QString beside = FDir.filePath(KorvexDrvFileName());
    // An incomplete library serves as the marker here: it opens, so the search must stop at it
    // with an error that names the place. The result is then the same on a machine with a complete
    // library installed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEX_INCOMPLETE_DRV), beside));
    TKorvexDrv drv;
    QString error;
    ASSERT_FALSE(LoadKorvexDrv(FDir.path(), drv, error));
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("The board library KorvexDrv found beside the program (%1) lacks").arg(beside)))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(LackedFunctions().join(QStringLiteral(", ")))) << error.toStdString();
}

TEST_F(LoadFromFiles, NoLibraryAnywhereNamesEveryPlaceTried)
{
    // Not a library: the loader's own words are shown, and the search goes on.
    const QString beside = FDir.filePath(KorvexDrvFileName());
    QFile notALibrary(beside);
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library\n");
    notALibrary.close();
    TKorvexDrv drv;
    QString error;
    // The broken file is passed over, so an installed library would be found next and leave no
    // error to check.
    if (LoadKorvexDrv(FDir.path(), drv, error))
        GTEST_SKIP() << "a KorvexDrv is installed on this machine";
    const QStringList lines = error.split(u'\n');
    ASSERT_EQ(lines.size(), 6) << error.toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("beside the program (%1): ").arg(beside))) << error.toStdString();
    // Asks for at least six characters after the prefix, since the loader's wording differs
    // between systems.
    EXPECT_GT(lines[2].size(), QStringLiteral("beside the program (%1): ").arg(beside).size() + 5)
        << "the loader's words are shown";
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("the system's library search (%1): ").arg(KorvexDrvFileName())))
        << error.toStdString();
    EXPECT_EQ(drv.ConnectA, nullptr);
}

} // namespace
