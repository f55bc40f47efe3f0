#include "SimBoardFixture.h"

#include <cstdio>
#include <cstdlib>

const TKorvexDrv& TSimBoardFixture::Drv()
{
    static TKorvexDrv drv;
    static const bool loaded = [] {
        QString error;
        if (!LoadKorvexDrv(QStringLiteral(KORVEXSIM_DIR), drv, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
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
    if (Board.DeviceHandle)
        ReadBoardProfile(Board);
}

TSimBoardFixture::~TSimBoardFixture()
{
    if (Board.DeviceHandle)
        Drv().Disconnect(Board.DeviceHandle);
}
