// End-to-end fixture: the station's code on the simulated board library, loaded the way the
// station loads it (from the folder the build puts it in).
#pragma once

#include "app/Board.h"
#include "devicelib/KorvexBinding.h"

#include <QString>

#include <memory>

class TSimBoard {
public:
    // Connects to a simulated host and reads its profile; Connected() tells whether it worked.
    explicit TSimBoard(const QString& host);
    ~TSimBoard();
    TSimBoard(const TSimBoard&) = delete;
    TSimBoard& operator=(const TSimBoard&) = delete;

    bool Connected() const { return Board.DeviceHandle != nullptr; }
    static const TKorvexDrv& Drv();

    TBoard Board{Drv()};
};
