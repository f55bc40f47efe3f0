// Identity storage through the library, as the Barcode test writes it and the read-back
// diagnostic reads it.
#include "SimIdentity.h"

#include "SimStatus.h"

#include "sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace KorvexSim;
using KorvexSimTest::TConnection;

namespace {

// Writes each kind of identity data through one handle and reads it back through the same handle.
TEST(Identity, ReadBackDiagnosticSeesWhatWasWritten)
{
    TConnection board("sim-64");
    // Fatal, because the calls below need a connected board's handle.
    ASSERT_TRUE(board);
    const KorvexHandle handle = board.Handle();
    EXPECT_EQ(BRD_SetModel(handle, "Korvex-O16-128A"), 0u);
    EXPECT_EQ(BRD_SetSerialNumber(handle, "A1045720815C"), 0u);
    EXPECT_EQ(BRD_SetNumberOfSubmuxes(handle, 3), 0u);
    EXPECT_EQ(BRD_SetSubmuxScale(handle, 1, 1, 11.0f), 0u);
    EXPECT_EQ(BRD_SetSubmuxOffset(handle, 1, 0, -10.0f), 0u);

    uint8_t submuxes = 0;
    EXPECT_EQ(BRD_GetNumberOfSubmuxes(handle, &submuxes), 0u);
    EXPECT_EQ(submuxes, 3);
    float value = 0.0f;
    EXPECT_EQ(BRD_GetSubmuxScale(handle, 1, 1, &value), 0u);
    EXPECT_EQ(value, 11.0f);
    EXPECT_EQ(BRD_GetSubmuxOffset(handle, 1, 0, &value), 0u);
    EXPECT_EQ(value, -10.0f);
    // Selector pair 1, 0 had its offset written but not its scale, so the default 1.0 also shows
    // that the two tables are separate.
    EXPECT_EQ(BRD_GetSubmuxScale(handle, 1, 0, &value), 0u);
    EXPECT_EQ(value, 1.0f) << "another selector pair keeps its own value";

    // The two getters have the same signature, so one loop covers both texts.
    struct TText {
        uint32_t (*Get)(KorvexHandle, int32_t, char*, int32_t*);
        std::string Expected;
    };
    for (const TText& text : {TText{BRD_GetModel, "Korvex-O16-128A"}, TText{BRD_GetSerialNumber, "A1045720815C"}}) {
        SCOPED_TRACE(text.Expected);
        // Starts at a value that no text can have, so a length that wasn't written is noticed.
        int32_t length = -1;
        ASSERT_EQ(text.Get(handle, 0, nullptr, &length), 0u);
        EXPECT_EQ(length, static_cast<int32_t>(text.Expected.size())) << "without the terminating NUL";
        // Exactly the reported length, with no room for a NUL; the string below is therefore built
        // from the length.
        std::vector<char> buffer(static_cast<size_t>(length), '\0');
        ASSERT_EQ(text.Get(handle, length, buffer.data(), &length), 0u);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), text.Expected);
    }
}

TEST(Identity, TextLimitsAndShortBuffers)
{
    TConnection board("sim-16");
    ASSERT_TRUE(board);
    const KorvexHandle handle = board.Handle();
    // Starts away from the expected 0, so the check can't pass unless the call writes the value.
    uint8_t submuxes = 0xFF;
    ASSERT_EQ(BRD_GetNumberOfSubmuxes(handle, &submuxes), 0u);
    EXPECT_EQ(submuxes, 0) << "a 16-channel board starts without submuxes";

    // Exactly 31 characters, the longest accepted text; one more must be refused.
    const std::string longest(IdentityTextCapacity, 'M');
    ASSERT_EQ(BRD_SetModel(handle, longest.c_str()), 0u);
    EXPECT_EQ(BRD_SetModel(handle, (longest + "X").c_str()), StatusBufferTooSmall);
    EXPECT_EQ(BRD_SetSerialNumber(handle, (longest + "X").c_str()), StatusBufferTooSmall);

    char buffer[8];
    // The filler shows whether a call wrote to the buffer.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    int32_t length = 0;
    // 31 characters don't fit in 8, yet the call succeeds and reports the needed length.
    ASSERT_EQ(BRD_GetModel(handle, sizeof buffer, buffer, &length), 0u);
    EXPECT_EQ(length, static_cast<int32_t>(IdentityTextCapacity)) << "the too-long text did not replace it";
    EXPECT_EQ(buffer[0], '#') << "a short buffer is left alone";

    ASSERT_EQ(BRD_SetSerialNumber(handle, "SN1"), 0u);
    ASSERT_EQ(BRD_GetSerialNumber(handle, sizeof buffer, buffer, &length), 0u);
    EXPECT_EQ(length, 3);
    // Three characters leave room, so buffer[3] holds the NUL that this comparison relies on.
    EXPECT_STREQ(buffer, "SN1") << "NUL-terminated when there is room";
    EXPECT_EQ(BRD_GetSerialNumber(handle, -1, buffer, &length), StatusBadArgument);
    // A positive size needs a buffer.
    EXPECT_EQ(BRD_GetSerialNumber(handle, 4, nullptr, &length), StatusBadArgument);

    // Selectors run 0 to 7, so 8 is the first one past the end and -1 the first one before the
    // start.
    EXPECT_EQ(BRD_SetSubmuxScale(handle, SubmuxSelectorCount, 0, 1.0f), StatusBadArgument);
    EXPECT_EQ(BRD_SetSubmuxOffset(handle, 0, -1, 1.0f), StatusBadArgument);
    EXPECT_EQ(BRD_SetSubmuxScale(handle, 0, 0, std::numeric_limits<float>::quiet_NaN()), StatusBadArgument);
}

} // namespace
