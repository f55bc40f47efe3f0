/*
 * Checks that GoogleTest finds the QString printer both when a value is printed directly and in
 * the message of a failed comparison.
 */
#include "testsupport/QStringPrinter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QStringPrinter, GoogleTestShowsTheTextQuoted)
{
    struct TCase {
        QString Text;
        std::string Shown;
    };
    const TCase cases[] = {
        {QString::fromUtf8("\xC3\x84 \xC2\xB1"
                           "0.00"),
         "\"\xC3\x84 \xC2\xB1"
         "0.00\""},
        {QString(), "\"\""},
        {QStringLiteral("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\""},
        {QStringLiteral("line\r\nnext\tcolumn"), "\"line\\r\\nnext\\tcolumn\""},
        {QString::fromLatin1("A\0B\x1b", 4), "\"A\\x00B\\x1B\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(testing::PrintToString(c.Text), c.Shown);
}

TEST(QStringPrinter, FailureMessagesShowTheText)
{
    // The inner comparison fails on purpose; the outer macro passes only if exactly one non-fatal
    // failure arises and its message contains the quoted text.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QString::fromUtf8("\xC3\x84"), QStringLiteral("B")), "\"\xC3\x84\"");
}

} // namespace
