// End-to-end fixture: the station's code on the simulated board library, loaded the way the
// station loads it (from the folder the build puts it in).
#pragma once

#include "station/Board.h"
#include "devicelib/KorvexBinding.h"

#include <QString>

#include <memory>

class TSimBoardFixture {
public:
    // Connects to a simulated host and reads its profile; Connected() tells whether it worked.
    explicit TSimBoardFixture(const QString& host);
    ~TSimBoardFixture();
    TSimBoardFixture(const TSimBoardFixture&) = delete;
    TSimBoardFixture& operator=(const TSimBoardFixture&) = delete;

    bool Connected() const { return Board.DeviceHandle != nullptr; }
    static const TKorvexDrv& Drv();

    TBoard Board{Drv()};
};
