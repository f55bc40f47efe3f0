/*
 * Feeds model strings through ParseBarcodeString and checks either the decoded options or the
 * complete error text, then checks the two trimming functions on their own. Passes and Fails build
 * the rows of one table, each filling the half that its outcome doesn't use with neutral values.
 * The loop puts old contents into the config and the error text before each parse, so a value the
 * parser forgets to reset or wrongly overwrites shows up as a mismatch.
 */
#include "identity/BarcodeConfig.h"

#include "testsupport/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// One model string with its expected result. Ok decides which half of the row is compared, so the
// other half may hold anything.
struct TGrammarCase {
    // Being a plain C string it ends at the first NUL, so a model with a NUL inside can't be
    // written as a row here.
    const char* Model; // UTF-8
    bool Ok;
    // On success:
    bool HasDacs;
    int32_t AdcResolution;
    // The count after the division, not the channels: 128 channels are expected as 128 / 32 = 4.
    uint8_t SubmuxCount;
    // Compared with a std::string, so it must not be null; an empty text stands for no code.
    const char* DacRangeCode;
    // On failure, the whole message:
    const char* Error;
};

// The default dacRange suits boards without DACs as well as models with only two components, as
// both leave the code empty.
TGrammarCase Passes(const char* model, bool hasDacs, int32_t resolution, uint8_t submuxes, const char* dacRange = "")
{
    return {model, true, hasDacs, resolution, submuxes, dacRange, ""};
}

// The zeros are placeholders that are not compared, because the config means nothing after a
// failed parse.
TGrammarCase Fails(const char* model, const char* error)
{
    return {model, false, false, 0, 0, "", error};
}

// A model with several faults must report the one the parser meets first. "Korvex--" leaves "-"
// after the prefix, which splits into two empty pieces: enough components, so the resolution is
// what fails. "Korvex-" leaves nothing, which counts as no components, and fails one step earlier.
TEST(ParseBarcodeString, DecodesTheModelOptionsOrNamesTheFirstFault)
{
    // The upper limit of the count lies between 8191 / 32 = 255, which fits, and 8192 / 32 = 256,
    // which doesn't. The twenty nines are held at 10^12 while being read, so they are still out of
    // range after the division instead of overflowing. When adding rows, note that a \x escape
    // takes in every hex digit that follows it: the next character must not be 0-9 or a-f in
    // either case, or the literal must be split.
    const TGrammarCase cases[] = {
        Passes("Korvex-O16-128A", true, 16, 4),
        Passes("Korvex-O12-16-3", true, 12, 0, "3"),
        Passes("korvex-16-64E", false, 16, 2),
        Passes(" \\000027Korvex-O16-128F", true, 16, 4),
        Passes("Korvex-16-64M", false, 16, 1),
        Passes("Korvex-16-64ma", false, 16, 1),
        Passes("Korvex-16-100", false, 16, 3),
        Passes("Korvex-16-XYZ", false, 16, 0),
        Passes("Korvex-16-64-7", false, 16, 2),
        Passes("Korvex-O16-64-2-9", true, 16, 2, "2"),
        Fails("X-16-64", "Failed to find Korvex- at start of model [X-16-64]\r\nDid you scan the square 2D barcode?"),
        Fails("Korvex-O16", "Failed to get enough model components [O16]"),
        Fails("Korvex-", "Failed to get enough model components []"),
        Fails("Korvex-OX-64", "Failed to parse ADC Resolution [X]"),
        Fails("Korvex-O-64", "Failed to parse ADC Resolution []"),
        Fails("Korvex-00-64", "Failed to parse ADC Resolution [00]"),
        Fails("\\000027 Korvex-O16-64",
              "Failed to find Korvex- at start of model [ Korvex-O16-64]\r\nDid you scan the square 2D barcode?"),

        // Trimming takes every code up to 32 and nothing above it; inner blanks stay.
        Passes("\t\r\n\x1b Korvex-o16-128a \x01", true, 16, 4),
        Passes("Korvex-O16-128\x7f", true, 16, 0), // DEL is above 32: it stays, and is no digit
        Fails("\xc2\xa0Korvex-O16-64",
              "Failed to find Korvex- at start of model [\xc2\xa0Korvex-O16-64]\r\n"
              "Did you scan the square 2D barcode?"),
        Passes("Korvex-O16- 64", true, 16, 0), // a blank inside is no number
        // The prefix is exact: case-sensitive, whole, once.
        Fails("\\000027\\000027Korvex-O16-64",
              "Failed to find Korvex- at start of model [\\000027Korvex-O16-64]\r\n"
              "Did you scan the square 2D barcode?"),
        Fails("\\00002Korvex-O16-64",
              "Failed to find Korvex- at start of model [\\00002Korvex-O16-64]\r\n"
              "Did you scan the square 2D barcode?"),
        Fails("Korvex", "Failed to find Korvex- at start of model [Korvex]\r\nDid you scan the square 2D barcode?"),
        Fails("", "Failed to find Korvex- at start of model []\r\nDid you scan the square 2D barcode?"),
        Fails(" \t ", "Failed to find Korvex- at start of model []\r\nDid you scan the square 2D barcode?"),
        // Letters fold as ASCII only: the Kelvin sign is no K, a dotless i no I.
        Fails("\xe2\x84\xaaorvex-O16-64",
              "Failed to find Korvex- at start of model [\xe2\x84\xaaorvex-O16-64]\r\n"
              "Did you scan the square 2D barcode?"),
        Passes("KORVEX-o8-32", true, 8, 1),

        // Resolution: two characters after the optional O, the rest of the component ignored.
        Passes("Korvex-O161-64", true, 16, 2),
        Passes("Korvex-1-64", false, 1, 2),
        Passes("Korvex-+1-64", false, 1, 2),
        Passes("Korvex-O08-64", true, 8, 2),
        Fails("Korvex-o+-64", "Failed to parse ADC Resolution [+]"),
        Fails("Korvex-OO16-64", "Failed to parse ADC Resolution [O1]"),
        Fails("Korvex--64", "Failed to parse ADC Resolution []"),
        Fails("Korvex--", "Failed to parse ADC Resolution []"),
        Fails("Korvex-O\xd9\xa1\xd9\xa6-64",
              "Failed to parse ADC Resolution [\xd9\xa1\xd9\xa6]"), // Arabic-Indic digits

        // Channel count: one trailing a, e or f dropped, then "m" or a number.
        Passes("Korvex-16-64AA", false, 16, 0), // "64a" is no number
        Passes("Korvex-16-64FE", false, 16, 0), // only one letter goes
        Passes("Korvex-16-M", false, 16, 1),
        Passes("Korvex-16-xmf", false, 16, 1),
        Passes("Korvex-16-16", false, 16, 0),
        Passes("Korvex-16-20", false, 16, 0),
        Passes("Korvex-16-31", false, 16, 0),
        Passes("Korvex-16-32", false, 16, 1),
        Passes("Korvex-16-8191", false, 16, 255),
        Passes("Korvex-16-+64", false, 16, 2),
        Fails("Korvex-16-8192", "Channel count out of range [8192]"),
        Fails("Korvex-16-99999999999999999999A", "Channel count out of range [99999999999999999999A]"),
        Fails("Korvex-O16-", "Failed to find channel count []"),
        Fails("Korvex-O16--64", "Failed to find channel count []"),
        Fails("Korvex-O16-A", "Failed to find channel count [A]"),
        Fails("Korvex-O16-f-3", "Failed to find channel count [f]"),

        // DAC range: the third component as split, on boards with DACs only.
        Passes("Korvex-O16-64-", true, 16, 2, ""),
        Passes("Korvex-O16-64- pm10 -x", true, 16, 2, " pm10 "),
        Passes("Korvex-O16-64--9", true, 16, 2, ""),
        Passes("Korvex-16-64-", false, 16, 2, ""),
        Passes("\\000027Korvex-O16-64-\xc3\xa9", true, 16, 2, "\xc3\xa9"),
    };
    for (const TGrammarCase& c : cases) {
        // All rows share the same assertions, so the model string is what tells a failing row from
        // the others.
        SCOPED_TRACE(c.Model);
        TBarcodeConfig config;
        config.HasDacs = true; // cleared at the start of every parse
        // Without this text a row such as "Korvex-16-64-7", where no code is stored because the
        // board has no DACs, would pass even if the parser stopped resetting the config.
        config.DacRangeCode = QStringLiteral("stale");
        // A known starting text serves both outcomes: it must survive a success and be gone after
        // a failure.
        QString error = QStringLiteral("earlier");
        // A wrong outcome ends the whole test, later rows included, since the comparisons below
        // would then read fields that mean nothing. The streamed error shows why a model was
        // refused.
        ASSERT_EQ(ParseBarcodeString(QString::fromUtf8(c.Model), config, error), c.Ok) << error.toStdString();
        if (c.Ok) {
            EXPECT_EQ(error, QStringLiteral("earlier")) << "a success leaves the message alone";
            EXPECT_EQ(config.HasDacs, c.HasDacs);
            EXPECT_EQ(config.AdcResolution, c.AdcResolution);
            EXPECT_EQ(config.SubmuxCount, c.SubmuxCount);
            // toStdString gives UTF-8, the encoding of the rows, so a code outside ASCII compares
            // byte for byte.
            EXPECT_EQ(config.DacRangeCode.toStdString(), c.DacRangeCode);
        } else {
            // The whole text is compared, including the CR LF before the question about the
            // barcode.
            EXPECT_EQ(error.toStdString(), c.Error) << "the message replaces the earlier one";
        }
    }
}

// Calls the trimming directly, because through the parser a wrongly kept or dropped character
// would be visible only as a changed message or option.
TEST(TrimBlanks, TakesCodesUpTo32FromTheEndsOnly)
{
    // Codes 1 and 32 go at the front and 32, 31 and 32 at the back, while the tab between the
    // letters stays.
    EXPECT_EQ(TrimBlanks(u"\x01 a\tb \x1f\x20"), u"a\tb");
    // With blanks only, the trailing pass already removes everything and the leading pass must
    // cope with an empty view.
    EXPECT_EQ(TrimBlanks(u" \t\r\n"), u"");
    // Code 0x21 is 33, the first one above the limit, so it must stay at both ends.
    EXPECT_EQ(TrimBlanks(u"\x21x\x21"), u"\x21x\x21");
    EXPECT_EQ(TrimTrailingBlanks(u"\t a \t"), u"\t a");
}

} // namespace
