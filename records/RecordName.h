// Where a board session's record lies inside the results folder: one folder a day, the file named
// by the session's start in UTC and the board, so that a listing sorts by time and shows the board.
#pragma once

#include <QDateTime>
#include <QString>

// The board's part of a file name: characters outside [A-Za-z0-9._-] become '_', no leading dot,
// at most MaxNamePartLength characters, «board» when nothing is left. It can never name a folder.
QString SafeNamePart(const QString& text);
inline constexpr qsizetype MaxNamePartLength = 64;

// «YYYY-MM-DD/HHmmss.zzzZ_<part>.json» relative to the results folder, from the session's start
// (taken in UTC) and the serial, or the host while no serial is known. When another writer's file
// holds the name, the record takes «…-2.json», «…-3.json», ….
QString RecordRelativePath(const QDateTime& start, const QString& serial, const QString& host);
