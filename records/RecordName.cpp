/*
 * Builds a record's relative path from its start in UTC and a cleaned board name, so that a serial
 * or host can add no folder separator of its own.
 */
#include "RecordName.h"

QString SafeNamePart(const QString& text)
{
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'_' || c == u'-';
        part += plain ? c : u'_';
    }
    // A leading dot would hide the file from a listing, and «..» would read as a folder.
    qsizetype dots = 0;
    while (dots < part.size() && part[dots] == u'.')
        ++dots;
    // The dots go before the cut, so they use up none of the allowed length: «../a b» has become
    // «.._a_b» and ends as «_a_b».
    part.remove(0, dots);
    part.truncate(MaxNamePartLength);
    return part.isEmpty() ? QStringLiteral("board") : part;
}

QString RecordRelativePath(const QDateTime& start, const QString& serial, const QString& host)
{
    const QDateTime utc = start.toUTC();
    const QString board = SafeNamePart(serial.isEmpty() ? host : serial);
    return QStringLiteral("%1/%2Z_%3.json")
        .arg(utc.toString(QStringLiteral("yyyy-MM-dd")), utc.toString(QStringLiteral("HHmmss.zzz")), board);
}
