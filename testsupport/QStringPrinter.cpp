/*
 * Prints a QString as a quoted, C-escaped UTF-8 string, working byte by byte.
 */
#include "QStringPrinter.h"

#include <QByteArray>

#include <cstdio>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* os)
{
    const QByteArray utf8 = text.toUtf8();
    *os << '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\r':
            *os << "\\r";
            break;
        case '\t':
            *os << "\\t";
            break;
        default:
            // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass as below
            // 0x20 without the cast; with it, only ASCII control characters are escaped.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                *os << escape;
            } else {
                *os << c; // UTF-8 bytes of other characters pass as they are
            }
        }
    }
    *os << '"';
}
QT_END_NAMESPACE
