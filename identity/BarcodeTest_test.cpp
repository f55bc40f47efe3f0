/*
 * Runs BarcodeTest against a scripted operator and a fake library, and checks everything the run
 * leaves behind: log, states, caption and calls. Each row supplies the scan that the dialog would
 * return. The callback standing in for the dialog also looks at the context at that moment, which
 * is the only way to check what must happen before the dialog opens.
 */
#include "identity/BarcodeTest.h"

#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

namespace {

// A scan result and what the run must make of it.
struct TScanCase {
    const char* Name;
    // Rows that stop before the fifth value leave Written at its default; all of those expect a
    // failure.
    TBarcodeScan Scan;
    // The complete log in order. On a failure "Barcode failure." comes first, as the context is
    // failed before the result is logged.
    QStringList Lines;
    // The state at the end; the loop itself puts tsTesting in front of it.
    TTestState State;
    const char* Caption;
};

TEST(BarcodeTest, LogsTheScanOrItsFailureAndNamesTheBoardInTheCaption)
{
    // The last row shows how the log and the caption treat the same serial "A\nB\tC" differently.
    // The log breaks at the LF and keeps the tab, giving two lines, while the caption turns both
    // characters into spaces and ends in "SN A B C".
    const TScanCase cases[] = {
        {"passed",
         {true, "Korvex-O16-128A", "A1045720815C", QString(), true},
         {"Barcode: Passed", "Scan: \"Korvex-O16-128A\" SN:\"A1045720815C\""},
         tsPass,
         "Korvex-O* Test - Korvex-O16-128A SN A1045720815C"},
        // An identity the board never received is neither logged nor named in the caption.
        {"closed with OK, nothing written",
         {true, "Korvex-O16-128A", "A1045720815C", "an earlier failure", false},
         {"Barcode failure.", "Barcode: Failed", "The scan wrote no identity into the board."},
         tsFail,
         "Korvex-O* Test"},
        {"programming failed",
         {false, "Korvex-O16-128A", "A1", "Error [7] sending Submux count[4] to device"},
         {"Barcode failure.", "Barcode: Failed", "Error [7] sending Submux count[4] to device"},
         tsFail,
         "Korvex-O* Test"},
        {"two-line message gives two lines",
         {false, "X", "",
          "Error parsing model: Failed to find Korvex- at start of model [X]\r\nDid you scan the square 2D barcode?"},
         {"Barcode failure.", "Barcode: Failed", "Error parsing model: Failed to find Korvex- at start of model [X]",
          "Did you scan the square 2D barcode?"},
         tsFail,
         "Korvex-O* Test"},
        {"closed before any failure: its own line",
         {false, "M", "S", QString()},
         {"Barcode failure.", "Barcode: Failed",
          "Scan cancelled: the dialog was closed; nothing was written to the board."},
         tsFail,
         "Korvex-O* Test"},
        {"a serial that names itself is not named twice",
         {true, "Korvex-O16-128A", "SN0042", QString(), true},
         {"Barcode: Passed", "Scan: \"Korvex-O16-128A\" SN:\"SN0042\""},
         tsPass,
         "Korvex-O* Test - Korvex-O16-128A SN0042"},
        {"percent signs and quotes stay as scanned",
         {true, "Korvex-16-64-%1\"", "%2", QString(), true},
         {"Barcode: Passed", "Scan: \"Korvex-16-64-%1\"\" SN:\"%2\""},
         tsPass,
         "Korvex-O* Test - Korvex-16-64-%1\" SN %2"},
        {"line breaks in a field never merge memo lines",
         {true, "Korvex-16-64", "A\nB\tC", QString(), true},
         {"Barcode: Passed", "Scan: \"Korvex-16-64\" SN:\"A", "B\tC\""},
         tsPass,
         "Korvex-O* Test - Korvex-16-64 SN A B C"},
    };
    for (const TScanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fake and the context are new for each row, so recorded calls, states and dialog
        // counts start afresh.
        TFakeKorvexDrv fake;
        TBoard board(fake.Drv());
        board.DeviceHandle = TFakeKorvexDrv::Handle;
        TScriptedContext ctx;
        // Gives the run something to clear; with an empty log the check inside the callback would
        // prove nothing.
        ctx.Log.Add(QStringLiteral("left from the last run"));
        // Filled in by the callback, so that the handle given to the dialog can be compared with
        // the board's after the run.
        KorvexHandle seen = nullptr;
        // Captures by reference, which is fine because the callback is used only within this pass
        // of the loop, while seen, ctx and c still exist.
        ctx.OnScanBarcode = [&](KorvexHandle handle) {
            seen = handle;
            EXPECT_TRUE(ctx.Lines().isEmpty()) << "the log is cleared before the dialog opens";
            EXPECT_EQ(ctx.MessagePumps, 1) << "and the window repainted";
            return c.Scan;
        };
        BarcodeTest(ctx, board);
        EXPECT_EQ(ctx.BarcodeDialogs, 1);
        EXPECT_EQ(seen, TFakeKorvexDrv::Handle);
        EXPECT_EQ(ctx.Lines(), c.Lines);
        // Compares the whole sequence, so a state that is skipped, repeated or set in between
        // fails as well.
        EXPECT_EQ(ctx.States, (std::vector<TTestState>{tsTesting, c.State}));
        EXPECT_EQ(ctx.Caption.toStdString(), c.Caption);
        EXPECT_TRUE(fake.Calls().empty()) << "the dialog, not the test, talks to the board";
    }
}

} // namespace
