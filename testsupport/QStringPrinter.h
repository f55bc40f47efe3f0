// GoogleTest shows a QString in its messages as the text it holds, quoted, instead of its bytes.
// Declared in QString's own namespace, so that GoogleTest finds it by argument-dependent lookup
// wherever this header is seen; the shared test fixtures include it.
#pragma once

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
// The text as UTF-8 between double quotes; quotes, backslashes and control characters escaped
// as in C ("\n", "\t", "\x01"), so that a line break or a NUL in the text is seen.
void PrintTo(const QString& text, std::ostream* os);
QT_END_NAMESPACE
