// End-to-end fixture: the station's code on the simulated board library, loaded the way the
// station loads it (from the folder the build puts it in).
#pragma once

#include "ScriptedContext.h"
#include "devicelib/KorvexBinding.h"
#include "station/Board.h"
#include "station/TestContext.h"

#include <QString>

#include <functional>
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

// One run of a procedure on a fresh connection to a simulated host, with a scripted operator
// (setup, when given, prepares it first). A host that does not connect fails the calling test
// and gives a context that never ran.
TScriptedContext RunOnSim(const char* host, const TTestProcedure& procedure,
                          const std::function<void(TScriptedContext&)>& setup = {});
