// Helpers of the end-to-end tests on the simulated board: its noise is repeatable but not the
// tests' business, so a line is often checked by its start.
#pragma once

#include "testsupport/QStringPrinter.h"
#include "testsupport/SimProfiles.h"

#include <QStringList>

#include <gtest/gtest.h>

// Each line starts with its prefix, and there are as many lines as prefixes. An empty prefix
// matches an empty line only.
inline testing::AssertionResult LinesStartWith(const QStringList& lines, const QStringList& prefixes)
{
    const QString transcript = lines.join(QLatin1Char('\n'));
    if (lines.size() != prefixes.size())
        return testing::AssertionFailure() << lines.size() << " lines, expected " << prefixes.size() << ":\n"
                                           << transcript.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const bool match = prefixes[i].isEmpty() ? lines[i].isEmpty() : lines[i].startsWith(prefixes[i]);
        if (!match)
            return testing::AssertionFailure()
                << "line " << i << " does not start with \"" << prefixes[i].toStdString() << "\":\n"
                << transcript.toStdString();
    }
    return testing::AssertionSuccess();
}
