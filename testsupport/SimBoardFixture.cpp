/*
 * Connects tests to the simulator library, which is loaded once per process and shared by every
 * fixture. RunOnSim joins a scripted context to such a board, runs one procedure and returns the
 * context for inspection.
 */
#include "SimBoardFixture.h"

#include "devicelib/KorvexDrvSearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

const TKorvexDrv& TSimBoardFixture::Drv()
{
    static TKorvexDrv drv;
    static const bool loaded = [] {
        QString error;
        // The built simulator, never a library that KORVEXDRV_LIBRARY in the developer's shell names.
        if (!FindKorvexDrv(KorvexDrvPlaces({}, QStringLiteral(KORVEXSIM_DIR)), OpenLibrary, drv, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            // Without the library no simulator test can run, so the whole process ends.
            std::abort();
        }
        return true;
    }();
    (void)loaded;
    return drv;
}

TSimBoardFixture::TSimBoardFixture(const QString& host)
{
    const QByteArray name = host.toLocal8Bit();
    Board.DeviceHandle = Drv().ConnectA(name.constData(), 0);
    // The profile is read only over a live handle; callers check Connected first.
    if (Board.DeviceHandle)
        ReadBoardProfile(Board);
}

TSimBoardFixture::~TSimBoardFixture()
{
    if (Board.DeviceHandle)
        Drv().Disconnect(Board.DeviceHandle);
}

TScriptedContext RunOnSim(const char* host, const TTestProcedure& procedure,
                          const std::function<void(TScriptedContext&)>& setup)
{
    TScriptedContext ctx;
    TSimBoardFixture sim(QString::fromLatin1(host));
    if (!sim.Connected()) {
        // The test fails but still gets a context, one that neither setup nor the procedure has
        // touched.
        ADD_FAILURE() << "the simulated host " << host << " did not connect";
        return ctx;
    }
    if (setup)
        setup(ctx);
    procedure(ctx, sim.Board);
    return ctx;
}
