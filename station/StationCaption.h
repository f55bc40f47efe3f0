// The station window's own caption; the Barcode test adds the identified board to it.
#pragma once

inline constexpr char StationCaption[] = "Korvex-O* Test";
