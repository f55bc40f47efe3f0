// The Barcode test's programming and the read-back diagnostic end to end on the simulated board.
#include "identity/BarcodeTest.h"
#include "identity/IdentityReadBack.h"

#include "station/NumberFormats.h"
#include "station/RunBinding.h"
#include "testsupport/ScriptedContext.h"
#include "testsupport/SimBoardFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What the board holds now, read through the library.
struct TStoredIdentity {
    // The starting value tells a count that was read from one that was not: it is still there if
    // the read writes nothing, as the dead-after:2 case expects.
    uint8_t Submuxes = 0xEE;
    std::string Model;
    std::string Serial;
};

// Asks for the length first, then reads into a buffer of that size. A failing status or a length
// of zero or less gives an empty string, so an empty text and a failed length read look the same
// to the caller.
std::string ReadText(uint32_t (*get)(KorvexHandle, int32_t, char*, int32_t*), KorvexHandle handle)
{
    int32_t length = 0;
    if (get(handle, 0, nullptr, &length) != 0 || length <= 0)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length));
    get(handle, length, buffer.data(), &length);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Drops the status of the count read; a failure has to be recognised by the values, 0xEE for the
// count and an empty string for a text. It reads through the fixture's driver, not through one
// that a test may have wrapped.
TStoredIdentity Stored(const TSimBoardFixture& sim)
{
    TStoredIdentity stored;
    const TKorvexDrv& drv = TSimBoardFixture::Drv();
    drv.BRD_GetNumberOfSubmuxes(sim.Board.DeviceHandle, &stored.Submuxes);
    stored.Model = ReadText(drv.BRD_GetModel, sim.Board.DeviceHandle);
    stored.Serial = ReadText(drv.BRD_GetSerialNumber, sim.Board.DeviceHandle);
    return stored;
}

// One scan that must succeed: the simulated board to open, the model scanned, which must be stored
// unchanged, and the submux count the board must hold afterwards.
struct TProfileScan {
    const char* Host;
    const char* Model;
    uint8_t Submuxes;
};

class IdentityOnSim : public testing::TestWithParam<TProfileScan> {
protected:
    void SetUp() override { DecimalSeparator = QLatin1Char('.'); }
};

// Checks the scan in two ways, by the lines and state of the Barcode test and by what the board
// then holds, before the diagnostic overwrites it.
TEST_P(IdentityOnSim, ScanWritesTheIdentityAndTheDiagnosticReadsItsOwnBack)
{
    const TProfileScan& p = GetParam();
    // A fresh simulated board for each profile, so nothing stored for one profile can satisfy the
    // checks of the next.
    TSimBoardFixture sim(QString::fromLatin1(p.Host));
    ASSERT_TRUE(sim.Connected());
    TScriptedContext ctx;
    // The operator scans and the dialog's Enter programs the board.
    ctx.ScannedBarcode = {{p.Model, "A1045720815C"}};
    BarcodeTest(ctx, sim.Board);
    EXPECT_EQ(ctx.Lines(),
              (QStringList{"Barcode: Passed", QStringLiteral("Scan: \"%1\" SN:\"A1045720815C\"").arg(p.Model)}));
    EXPECT_EQ(ctx.State(), tsPass);
    const TStoredIdentity stored = Stored(sim);
    EXPECT_EQ(stored.Submuxes, p.Submuxes);
    EXPECT_EQ(stored.Model, p.Model);
    EXPECT_EQ(stored.Serial, "A1045720815C");

    // The diagnostic writes its own fixed identity over the scanned one and reads that back.
    TScriptedContext diag;
    // Has a context of its own, so its twelve lines stand alone. They are the same for every
    // profile: the count reads 3 even where the scan has just stored 0, 1 or 2.
    IdentityReadBack(diag, sim.Board);
    EXPECT_EQ(diag.Lines(),
              (QStringList{"0", "0", "0", "0", "0", "0, 3", "0, 11", "0, -10", "0", "0, 15 = [Korvex-O16-128A]", "0",
                           "0, 12, [A1045720815C]"}));
}

// The profiles cover the counts 0, 1 and 2. The last model begins with a backslash and digits,
// which must be kept in the stored text and must not disturb the count.
INSTANTIATE_TEST_SUITE_P(EveryProfile, IdentityOnSim,
                         testing::Values(TProfileScan{"sim-64", "Korvex-O16-64A-2", 2},
                                         TProfileScan{"sim-128", "Korvex-16-128M", 1},
                                         TProfileScan{"sim-16", "Korvex-O16-16-3", 0},
                                         TProfileScan{"sim-64nd", "\\000027Korvex-16-64E", 2}));

// A scan that must fail, with the exact log and the identity left on the board, which shows how
// far the programming got.
struct TSimFailure {
    const char* Host;
    const char* Model;
    QStringList Lines;
    TStoredIdentity Stored; // what the board holds afterwards
};

TEST(IdentityOnSimFaults, ScansTheBoardCannotTakeFailWithTheirLines)
{
    DecimalSeparator = QLatin1Char('.');
    // Has to outlive the cases, because the first row keeps the pointer returned by c_str() and
    // the loop reads it later.
    const std::string longModel = "Korvex-O16-64-" + std::string(18, '9'); // 32 characters
    // The stored values show which writes still happen after a failure. A model that cannot be
    // parsed leaves the serial number empty too. A failing submux count leaves the model empty but
    // the serial number SN-7 is stored. A failing serial number does not keep the model from being
    // stored.
    const TSimFailure cases[] = {
        {"sim-64",
         longModel.c_str(),
         {"Barcode failure.", "Barcode: Failed",
          QStringLiteral("Error [3] sending Model number string [%1] to device")
              .arg(QString::fromStdString(longModel))},
         {2, "", "SN-7"}},
        {"sim-64",
         "Korvex-O16",
         {"Barcode failure.", "Barcode: Failed", "Error parsing model: Failed to get enough model components [O16]"},
         {2, "", ""}},
        {"sim-16/fail:BRD_SetNumberOfSubmuxes=7",
         "Korvex-O16-128A",
         {"Barcode failure.", "Barcode: Failed", "Error [7] sending Submux count[4] to device"},
         {0, "", "SN-7"}},
        {"sim-64/fail:BRD_SetModel=4294967295",
         "Korvex-O16-128A",
         {"Barcode failure.", "Barcode: Failed",
          "Error [4294967295] sending Model number string [Korvex-O16-128A] to device"},
         {4, "", "SN-7"}},
        {"sim-128/fail:BRD_SetSerialNumber=12",
         "Korvex-16-128M",
         {"Barcode failure.", "Barcode: Failed", "Error [12] sending serial number string [SN-7] to device"},
         {1, "Korvex-16-128M", ""}},
        {"sim-64/dead-after:2",
         "Korvex-O16-128A",
         {"Barcode failure.", "Barcode: Failed", "Error [5] sending serial number string [SN-7] to device"},
         {0xEE, "", ""}},
    };
    for (const TSimFailure& c : cases) {
        SCOPED_TRACE(std::string(c.Host) + " " + c.Model);
        // Each row opens its own board, so values stored by an earlier row cannot show up here.
        TSimBoardFixture sim(QString::fromLatin1(c.Host));
        ASSERT_TRUE(sim.Connected());
        TScriptedContext ctx;
        ctx.ScannedBarcode = {{c.Model, "SN-7"}};
        BarcodeTest(ctx, sim.Board);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        EXPECT_EQ(ctx.State(), tsFail);
        // For the dead-after:2 board these reads fail as well, so the expected identity there is
        // the untouched 0xEE and two empty texts.
        const TStoredIdentity stored = Stored(sim);
        EXPECT_EQ(stored.Submuxes, c.Stored.Submuxes);
        EXPECT_EQ(stored.Model, c.Stored.Model);
        EXPECT_EQ(stored.Serial, c.Stored.Serial);
    }
}

// The board was disconnected while the operator scanned: the test's binding is cut, and the
// dialog's write through it is refused before it reaches the board, which keeps what it held.
TEST(IdentityOnSimFaults, ScanAfterTheBoardLeftWritesNothing)
{
    DecimalSeparator = QLatin1Char('.');
    TSimBoardFixture sim(QStringLiteral("sim-64"));
    ASSERT_TRUE(sim.Connected());
    // Taken before the binding exists, as the reference for the comparison at the end.
    const TStoredIdentity before = Stored(sim);
    TRunBinding binding(TSimBoardFixture::Drv());
    // Pairs the binding's driver with the connected board, so calls made through this copy can be
    // cut off while the fixture's own board stays usable.
    const TBoard board(binding.Drv(), sim.Board);
    TScriptedContext ctx;
    ctx.ScannedBarcode = {{"Korvex-O16-64A-2", "SN-7"}};
    // Must come before the test runs: the scripted scan is answered during BarcodeTest, and its
    // write has to meet a binding that is already cut. The refusal appears as status 4294967295.
    binding.BoardGone();
    BarcodeTest(ctx, board);
    EXPECT_EQ(ctx.Lines(),
              (QStringList{"Barcode failure.", "Barcode: Failed",
                           "Error [4294967295] sending serial number string [SN-7] to device"}));
    EXPECT_EQ(ctx.State(), tsFail);
    EXPECT_EQ(ctx.Caption, QStringLiteral("Korvex-O* Test"));
    // Reads through the fixture's driver, which the cut does not affect; through the binding there
    // would be nothing to compare.
    const TStoredIdentity after = Stored(sim);
    EXPECT_EQ(after.Submuxes, before.Submuxes);
    EXPECT_EQ(after.Model, before.Model);
    EXPECT_EQ(after.Serial, before.Serial);
}

// A fault on the simulated board and its effect on the log. The number in each pair is the index
// of a line, counted from 0.
struct TDiagnosticFault {
    const char* Host;
    std::vector<std::pair<int, const char*>> Lines; // the lines that differ from a good board's
};

TEST(IdentityOnSimFaults, DiagnosticShowsEachFailingCallAndRunsThemAll)
{
    DecimalSeparator = QLatin1Char('.');
    const TDiagnosticFault cases[] = {
        // A rejected write leaves the board's factory value to read back.
        {"sim-64/fail:BRD_SetModel=7", {{0, "7"}, {9, "0, 0 = []"}}},
        {"sim-64/fail:BRD_SetSerialNumber=8", {{1, "8"}, {11, "0, 0, []"}}},
        {"sim-64/fail:BRD_SetNumberOfSubmuxes=9", {{2, "9"}, {5, "0, 2"}}},
        {"sim-128/fail:BRD_SetSubmuxScale=10", {{3, "10"}, {6, "0, 1"}}},
        {"sim-64nd/fail:BRD_SetSubmuxOffset=11", {{4, "11"}, {7, "0, 0"}}},
        // A failed read shows its status and nothing read.
        {"sim-16/fail:BRD_GetNumberOfSubmuxes=12", {{5, "12, 0"}}},
        {"sim-64/fail:BRD_GetSubmuxScale=13", {{6, "13, 0"}}},
        {"sim-64/fail:BRD_GetSubmuxOffset=14", {{7, "14, 0"}}},
        {"sim-64/fail:BRD_GetModel=15", {{8, "15"}, {9, "15, 0 = []"}}},
        {"sim-64/fail:BRD_GetSerialNumber=4294967295", {{10, "4294967295"}, {11, "4294967295, 0, []"}}},
    };
    // The log of a board without faults. Each case copies it and replaces the lines it names, so
    // all the other lines are checked as well.
    const QStringList good = {"0",     "0",
                              "0",     "0",
                              "0",     "0, 3",
                              "0, 11", "0, -10",
                              "0",     "0, 15 = [Korvex-O16-128A]",
                              "0",     "0, 12, [A1045720815C]"};
    for (const TDiagnosticFault& c : cases) {
        SCOPED_TRACE(c.Host);
        const TScriptedContext ctx = RunOnSim(c.Host, &IdentityReadBack);
        QStringList expected = good;
        for (const auto& [line, text] : c.Lines)
            expected[line] = QString::fromLatin1(text);
        EXPECT_EQ(ctx.Lines(), expected);
    }
}

} // namespace
