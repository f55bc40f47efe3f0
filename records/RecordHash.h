// A record's SHA-256, as the board page prints it. QtCore only.
#pragma once

#include <QByteArray>

// The SHA-256 of bytes, in lower-case hex. On a processor with the SHA extensions it takes a
// tenth of the time of the portable code: a report hashes every record whole.
QByteArray Sha256Hex(const QByteArray& bytes);
