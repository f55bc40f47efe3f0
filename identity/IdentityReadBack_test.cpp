/*
 * Runs the read-back diagnostic against a fake driver and compares its log lines and, in some
 * tests, the recorded driver calls. The handlers installed by SetUp keep what the diagnostic
 * writes in the fixture's members, and the read handlers answer from those members. A test first
 * changes members or replaces handlers, then calls Run. The lines are checked by position: 0 to 4
 * are the writes, 5 to 7 the numeric reads, 8 and 9 the model, 10 and 11 the serial number.
 */
#include "identity/IdentityReadBack.h"

#include "station/NumberFormats.h"
#include "testsupport/FakeKorvexDrv.h"
#include "testsupport/ScriptedContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// A board that stores what it is given and reads its texts back with the length protocol; a
// test can change how it reports lengths.
class IdentityReadBackTest : public testing::Test {
protected:
    // The handlers capture this and look at the members when they are called, so a test can still
    // set Model, Failing or ReportLength after SetUp has run.
    void SetUp() override
    {
        // The expected lines are written with a point, as in 0.100000001490116, so the shared
        // separator is fixed before anything is formatted.
        DecimalSeparator = QLatin1Char('.');
        Board.DeviceHandle = TFakeKorvexDrv::Handle;
        Fake.On.BRD_SetModel = [this](KorvexHandle, const char* text) { return Store(Model, "BRD_SetModel", text); };
        Fake.On.BRD_SetSerialNumber
            = [this](KorvexHandle, const char* text) { return Store(Serial, "BRD_SetSerialNumber", text); };
        Fake.On.BRD_SetNumberOfSubmuxes = [this](KorvexHandle, uint8_t count) {
            Submuxes = count;
            return 0u;
        };
        Fake.On.BRD_GetNumberOfSubmuxes = [this](KorvexHandle, uint8_t* count) {
            *count = Submuxes;
            // The count has been stored by now even if the status is a failure, which is how a
            // line such as "5, 3" comes about.
            return Status("BRD_GetNumberOfSubmuxes");
        };
        Fake.On.BRD_SetSubmuxScale = [this](KorvexHandle, int32_t, int32_t, float value) {
            Scale = value;
            return 0u;
        };
        Fake.On.BRD_SetSubmuxOffset = [this](KorvexHandle, int32_t, int32_t, float value) {
            Offset = value;
            return 0u;
        };
        Fake.On.BRD_GetSubmuxScale = [this](KorvexHandle, int32_t, int32_t, float* value) {
            *value = Scale;
            return 0u;
        };
        Fake.On.BRD_GetSubmuxOffset = [this](KorvexHandle, int32_t, int32_t, float* value) {
            *value = Offset;
            return 0u;
        };
        Fake.On.BRD_GetModel = [this](KorvexHandle, int32_t size, char* buffer, int32_t* length) {
            return ReadText(Model, size, buffer, length);
        };
        Fake.On.BRD_GetSerialNumber = [this](KorvexHandle, int32_t size, char* buffer, int32_t* length) {
            return ReadText(Serial, size, buffer, length);
        };
    }

    // Zero unless the test put the name into Failing. The two text writes and the submux count
    // read ask here; the other handlers return 0 whatever Failing holds.
    uint32_t Status(const std::string& name) const
    {
        auto it = Failing.find(name);
        return it == Failing.end() ? 0u : it->second;
    }
    // A failing write returns before the assignment, so the field keeps its earlier text for the
    // later read to show.
    uint32_t Store(std::string& field, const std::string& name, const char* text)
    {
        if (const uint32_t status = Status(name))
            return status;
        field = text;
        return 0u;
    }
    // The length without the NUL (plus CountNul); a buffer that large receives the text, and a
    // NUL when there is room. The whole buffer is written, so a short allocation shows (ASan).
    uint32_t ReadText(const std::string& text, int32_t size, char* buffer, int32_t* length)
    {
        if (ReportLength) {
            *length = ReportLength(size);
            // On the first call the size is 0 and the buffer null, so there is nothing to fill.
            if (size > 0)
                std::memset(buffer, 'x', static_cast<size_t>(size));
            return 0u;
        }
        *length = static_cast<int32_t>(text.size()) + (CountNul ? 1 : 0);
        // With a text of 15 characters the first call passes size 0 and gets just the length; the
        // second passes 15 and gets the text. With CountNul the length is 16, and the zero fill
        // supplies the sixteenth byte.
        if (size >= *length && size > 0) {
            std::memset(buffer, 0, static_cast<size_t>(size));
            std::memcpy(buffer, text.data(), text.size());
        }
        return 0u;
    }

    // The log is not cleared here, so lines added before the call stay in front of the
    // diagnostic's own.
    QStringList Run()
    {
        IdentityReadBack(Ctx, Board);
        return Ctx.Lines();
    }

    // Must stay declared before Board, which is initialised from Fake.Drv(); members are
    // constructed in the order of their declaration.
    TFakeKorvexDrv Fake;
    TBoard Board{Fake.Drv()};
    TScriptedContext Ctx;
    std::string Model;
    std::string Serial;
    uint8_t Submuxes = 0;
    float Scale = 1.0f;
    float Offset = 0.0f;
    bool CountNul = false;
    std::function<int32_t(int32_t size)> ReportLength; // overrides the text protocol
    std::map<std::string, uint32_t> Failing;
};

TEST_F(IdentityReadBackTest, WritesTheFixedIdentityAndReadsEveryValueBack)
{
    Ctx.Log.Add(QStringLiteral("kept"));
    EXPECT_EQ(Run(),
              (QStringList{"kept", "0", "0", "0", "0", "0", "0, 3", "0, 11", "0, -10", "0", "0, 15 = [Korvex-O16-128A]",
                           "0", "0, 12, [A1045720815C]"}));
    // Each text is read by two calls: size 0 with a null buffer, then exactly the reported length,
    // 15 for the model and 12 for the serial number.
    const std::vector<std::string> calls = {
        "BRD_SetModel(h, \"Korvex-O16-128A\")", "BRD_SetSerialNumber(h, \"A1045720815C\")",
        "BRD_SetNumberOfSubmuxes(h, 3)",        "BRD_SetSubmuxScale(h, 1, 1, 11)",
        "BRD_SetSubmuxOffset(h, 1, 0, -10)",    "BRD_GetNumberOfSubmuxes(h, ptr)",
        "BRD_GetSubmuxScale(h, 1, 1, ptr)",     "BRD_GetSubmuxOffset(h, 1, 0, ptr)",
        "BRD_GetModel(h, 0, null, ptr)",        "BRD_GetModel(h, 15, buffer, ptr)",
        "BRD_GetSerialNumber(h, 0, null, ptr)", "BRD_GetSerialNumber(h, 12, buffer, ptr)",
    };
    EXPECT_EQ(Fake.Calls(), calls);
    EXPECT_TRUE(Ctx.States.empty()) << "no state, no verdict";
}

TEST_F(IdentityReadBackTest, ARejectedWriteShowsItsStatusAndEveryLaterCallStillRuns)
{
    // The rejected write must leave this text in place, so the model line ends up as "0, 3 =
    // [OLD]".
    Model = "OLD";
    Failing = {{"BRD_SetModel", 0xFFFFFFFFu}, {"BRD_GetNumberOfSubmuxes", 5}};
    EXPECT_EQ(Run(),
              (QStringList{"4294967295", "0", "0", "0", "0", "5, 3", "0, 11", "0, -10", "0", "0, 3 = [OLD]", "0",
                           "0, 12, [A1045720815C]"}));
    EXPECT_EQ(Fake.Calls().size(), 12u);
}

TEST_F(IdentityReadBackTest, ValuesReadShowInTheGeneralFormat)
{
    // These writes drop their values; otherwise the diagnostic's 11, -10 and 3 would replace the
    // values set below before they are read.
    Fake.On.BRD_SetSubmuxScale = [](KorvexHandle, int32_t, int32_t, float) { return 0u; };
    Fake.On.BRD_SetSubmuxOffset = [](KorvexHandle, int32_t, int32_t, float) { return 0u; };
    Fake.On.BRD_SetNumberOfSubmuxes = [](KorvexHandle, uint8_t) { return 0u; };
    // The largest uint8_t has to appear as the number 255, not as a character.
    Submuxes = 255;
    // The float nearest to 0.1 differs from it, and fifteen significant digits make that visible.
    Scale = 0.1f;
    Offset = std::nanf("");
    const QStringList lines = Run();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[5], QStringLiteral("0, 255"));
    EXPECT_EQ(lines[6], QStringLiteral("0, 0.100000001490116"));
    EXPECT_EQ(lines[7], QStringLiteral("0, NAN"));
}

// Report gets the size passed by the caller, 0 on the first call and the buffer's size on the
// second, so one case can report two different lengths. A null ModelLine selects the comparison
// with a built text.
struct TLengthCase {
    const char* Name;
    std::function<int32_t(int32_t size)> Report; // the length each call reports, by its size
    const char* ModelLine;
};

TEST_F(IdentityReadBackTest, TextReadStaysInsideItsBufferWhateverLengthIsReported)
{
    // In the case of 4 and then 40, a four-byte buffer is filled with x; the line shows the
    // reported 40 but the text is clamped to the four bytes, giving "0, 40 = [xxxx]".
    const TLengthCase cases[] = {
        {"empty text", [](int32_t) { return 0; }, "0, 0 = []"},
        {"negative length: nothing to read", [](int32_t) { return -5; }, "0, -5 = [] (not read: length -5 reported)"},
        {"absurd length: not asked for", [](int32_t) { return 0x7FFFFFFF; },
         "0, 2147483647 = [] (not read: length 2147483647 reported)"},
        {"longest length read", [](int32_t) { return MaxReadBackLength; },
         nullptr}, // checked below: the whole buffer, no more
        {"second length larger than the buffer", [](int32_t size) { return size == 0 ? 4 : 40; }, "0, 40 = [xxxx]"},
        {"second length shorter", [](int32_t size) { return size == 0 ? 4 : 2; }, "0, 2 = [xx]"},
        {"second length negative", [](int32_t size) { return size == 0 ? 4 : -1; }, "0, -1 = []"},
    };
    for (const TLengthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one context; without this the second case would find 24 lines instead of
        // 12.
        Ctx.Log.Clear();
        ReportLength = c.Report;
        const QStringList lines = Run();
        ASSERT_EQ(lines.size(), 12);
        if (c.ModelLine)
            EXPECT_EQ(lines[9].toStdString(), c.ModelLine);
        else
            EXPECT_EQ(lines[9],
                      QStringLiteral("0, %1 = [%2]").arg(MaxReadBackLength).arg(QString(MaxReadBackLength, u'x')));
    }
    // Without a buffer to fill, the second call only asks for the length again.
    ReportLength = [](int32_t) { return -5; };
    // Drops the calls recorded by the cases above, so that the comparison sees just the run that
    // follows.
    Fake.ClearCalls();
    Run();
    EXPECT_EQ(Fake.CallsOf("BRD_GetModel"),
              (std::vector<std::string>{"BRD_GetModel(h, 0, null, ptr)", "BRD_GetModel(h, 0, null, ptr)"}));
}

TEST_F(IdentityReadBackTest, ALengthThatCountsTheNulShowsTheTextUpToIt)
{
    // The reported length becomes 16 and 13 while the texts keep 15 and 12 characters, so the line
    // shows the larger number and the text ends before the NUL.
    CountNul = true;
    const QStringList lines = Run();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[9], QStringLiteral("0, 16 = [Korvex-O16-128A]"));
    EXPECT_EQ(lines[11], QStringLiteral("0, 13, [A1045720815C]"));
}

} // namespace
