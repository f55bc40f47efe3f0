/*
 * Calls ProgramIdentity with a fake library that records its calls and can be told to fail by
 * function name. Each row gives the scan and the failing functions, and expects an exact list of
 * calls together with an exact message or none. Checking both matters because a message alone
 * can't show whether something was written before a refusal or after a failed write.
 */
#include "identity/IdentityProgramming.h"

#include "testsupport/FakeKorvexDrv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One scan, the library failures to simulate, and the calls and text that must result.
struct TProgrammingCase {
    const char* Name;
    QByteArray Model;
    QByteArray Serial;
    std::map<std::string, uint32_t> Statuses; // library functions that fail, with their status
    // The full list in order, arguments included; an empty list demands that the library wasn't
    // called at all.
    std::vector<std::string> Calls;
    const char* Failure; // null: everything written
};

// The rows cover refusals before any write, a failure of each single write, and a double failure
// in which the later message must win.
TEST(ProgramIdentity, WritesCountThenModelThenSerialOnlyForACompleteScanAndKeepsTheLastFailure)
{
    const QByteArray model("Korvex-O16-128A");
    // The 4 comes from the model above: 128 channels / 32. Changing the model means changing this
    // text too.
    const std::string setCount = "BRD_SetNumberOfSubmuxes(h, 4)";
    const std::string setModel = "BRD_SetModel(h, \"Korvex-O16-128A\")";
    const std::string setSerial = "BRD_SetSerialNumber(h, \"A1045720815C\")";
    // Rows with a NUL pass the length to QByteArray explicitly, as the literal would otherwise end
    // at the NUL and test an ordinary text. "A10\0X" counts 5 bytes, the NUL being one of them.
    // The status 0xFFFFFFFF must appear as 4294967295; a signed conversion on the way would show
    // -1.
    const TProgrammingCase cases[] = {
        {"all written", model, "A1045720815C", {}, {setCount, setModel, setSerial}, nullptr},
        {"model rejected: nothing written",
         "Korvex-O16",
         "A1045720815C",
         {},
         {},
         "Error parsing model: Failed to get enough model components [O16]"},
        {"no family prefix: the message keeps its second line",
         "Board-16-64",
         "S",
         {},
         {},
         "Error parsing model: Failed to find Korvex- at start of model [Board-16-64]\r\n"
         "Did you scan the square 2D barcode?"},
        {"count fails: no model, serial still written",
         model,
         "A1045720815C",
         {{"BRD_SetNumberOfSubmuxes", 7}},
         {setCount, setSerial},
         "Error [7] sending Submux count[4] to device"},
        {"count and serial fail: the serial's message remains",
         model,
         "A1045720815C",
         {{"BRD_SetNumberOfSubmuxes", 7}, {"BRD_SetSerialNumber", 9}},
         {setCount, setSerial},
         "Error [9] sending serial number string [A1045720815C] to device"},
        {"model fails, shown unsigned",
         model,
         "A1045720815C",
         {{"BRD_SetModel", 0xFFFFFFFFu}},
         {setCount, setModel, setSerial},
         "Error [4294967295] sending Model number string [Korvex-O16-128A] to device"},
        {"serial fails",
         model,
         "A1045720815C",
         {{"BRD_SetSerialNumber", 3}},
         {setCount, setModel, setSerial},
         "Error [3] sending serial number string [A1045720815C] to device"},
        // An empty serial number would erase the board's, or pass for one it never received.
        {"no serial number: nothing written",
         model,
         "",
         {},
         {},
         "No serial number in this scan; nothing sent to device"},
        {"a model the grammar rejects is reported before a missing serial number",
         "Korvex-O16",
         "",
         {},
         {},
         "Error parsing model: Failed to get enough model components [O16]"},
        {"scanner prefix goes to the board",
         "\\000027Korvex-O16-64-2",
         "S1",
         {},
         {"BRD_SetNumberOfSubmuxes(h, 2)", "BRD_SetModel(h, \"\\000027Korvex-O16-64-2\")",
          "BRD_SetSerialNumber(h, \"S1\")"},
         nullptr},
        {"8-bit text goes as collected",
         "Korvex-16-m-\xc3\xa9",
         "\xc2\xb5\x01",
         {},
         {"BRD_SetNumberOfSubmuxes(h, 1)", "BRD_SetModel(h, \"Korvex-16-m-\xc3\xa9\")",
          "BRD_SetSerialNumber(h, \"\xc2\xb5\x01\")"},
         nullptr},
        // A NUL would cut the text short on its way to the board: refused before any write.
        {"a NUL in the serial number: nothing written",
         model,
         QByteArray("A10\0X", 5),
         {},
         {},
         "Serial number string holds a NUL character; nothing sent to device"},
        {"a NUL in the model: nothing written",
         QByteArray("Korvex-O16-128A-\0-9", 19),
         "A1045720815C",
         {},
         {},
         "Model number string holds a NUL character; nothing sent to device"},
        {"a NUL in the model is reported before a missing serial number",
         QByteArray("Korvex-O16-128A\0", 16),
         "",
         {},
         {},
         "Model number string holds a NUL character; nothing sent to device"},
    };
    for (const TProgrammingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fake for each row keeps the calls and failures of one row out of the next.
        TFakeKorvexDrv fake;
        // Has to happen before the call under test; functions not named in the row are left to
        // succeed.
        for (const auto& [name, status] : c.Statuses)
            fake.FailWith(name, status);
        const std::optional<QString> failure = ProgramIdentity(fake.Drv(), TFakeKorvexDrv::Handle, c.Model, c.Serial);
        // An expectation rather than an assertion, so a row with wrong calls still gets its
        // message checked and both differences are reported.
        EXPECT_EQ(fake.Calls(), c.Calls);
        if (c.Failure) {
            // Stops here if there is no text, because the next line dereferences the optional,
            // which is undefined when it is empty.
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->toStdString(), c.Failure);
        } else {
            // The streamed part is evaluated only when the expectation fails, that is when failure
            // does hold a text, so the dereference is valid there.
            EXPECT_FALSE(failure.has_value()) << failure->toStdString();
        }
    }
}

} // namespace
