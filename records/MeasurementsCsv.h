// korvextest-records measurements: one CSV row per measurement, for the engineer's own tools.
// QtCore only.
#pragma once

#include "ReportRecords.h"

#include <QIODevice>
#include <QStringList>

// Writes the header and a row per measurement of every attempt of the source's sessions that pass
// the filter, in order of start; a session written twice (renamed) counts once, its latest. What is
// no record adds to warnings; false and error when the source could not be read whole (nothing
// but the header written then).
bool WriteMeasurementsCsv(const TRecordSource& source, const TReportFilter& filter, QIODevice& out,
                          QStringList& warnings, QString& error);
