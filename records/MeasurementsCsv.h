// korvextest-records measurements: one CSV row per measurement, for the engineer's own tools.
// QtCore only.
#pragma once

#include "ReportRecords.h"

#include <QIODevice>
#include <QStringList>

// Writes the header and a row per measurement of every attempt of the folder's sessions; a file
// that cannot be read now adds to warnings.
void WriteMeasurementsCsv(const TReportFolder& folder, QIODevice& out, QStringList& warnings);
