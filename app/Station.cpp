#include "Station.h"

#include "BarcodeUnit.h"
#include "BlurbUnit.h"
#include "MainUnit.h"
#include "RangeUnit.h"
#include "TheseUtils.h"
#include "station/NumberFormats.h"

#include <QApplication>
#include <QMessageBox>

TStationWindows::TStationWindows() = default;
TStationWindows::~TStationWindows() = default;
TStationWindows::TStationWindows(TStationWindows&&) noexcept = default;

TStationWindows CreateStationWindows(const TKorvexDrv& drv)
{
    TStationWindows windows;
    windows.MainForm = std::make_unique<TMainForm>(drv);
    windows.BlurbForm = std::make_unique<TBlurbForm>();
    windows.BlurbForm->FormCreate();
    windows.MainForm->BlurbForm = windows.BlurbForm.get();
    windows.RangeForm = std::make_unique<TRangeForm>(windows.MainForm.get());
    windows.MainForm->RangeForm = windows.RangeForm.get();
    // The barcode dialog comes after the DAC range dialog; it stands over the main window.
    windows.BarcodeForm = std::make_unique<TBarcodeForm>(drv, windows.MainForm.get());
    windows.MainForm->BarcodeForm = windows.BarcodeForm.get();
    return windows;
}

int RunStation(int argc, char** argv, const std::function<void(TStationWindows&)>& beforeShow)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvexTest"));
    ReadRegionalSettings();

    static TKorvexDrv drv;
    QString error;
    if (!LoadKorvexDrv(QApplication::applicationDirPath(), drv, error)) {
        QMessageBox::critical(nullptr, QStringLiteral("KorvexTest"), error);
        return 1;
    }
    TStationWindows windows = CreateStationWindows(drv);
    if (beforeShow)
        beforeShow(windows);
    windows.MainForm->show();
    return QApplication::exec();
}
