#include "CyclicAcquisition.h"

#include "AdcVocabulary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QString FormatSignedHundredths(double volts)
{
    if (std::isnan(volts))
        return QStringLiteral("NAN");
    // volts x 100 rounded once, halves to even. The product in doubles is rounded already, and
    // can land on a half that the exact product misses by a hair (0.015 x 100 gives 1.5; the
    // exact product lies just below): the product's rounding error, which fma gives exactly,
    // then says which way that half goes. Off a half the two products round alike.
    const double product = volts * 100;
    double hundredths = std::nearbyint(product); // halves to even
    if (std::fabs(product - hundredths) == 0.5) {
        const double error = std::fma(volts, 100.0, -product); // exact product minus product
        if (error != 0)
            hundredths = product + std::copysign(0.5, error);
    }
    if (hundredths > 2147483647.0)
        return QStringLiteral("+OVER");
    if (hundredths < -2147483648.0)
        return QStringLiteral("-OVER");
    // 64 bits: the magnitude of the most negative 32-bit value still fits.
    const auto n = static_cast<int64_t>(hundredths);
    const QChar sign = n == 0 ? QChar(0x00B1) : n > 0 ? QLatin1Char('+') : QLatin1Char('-');
    const int64_t magnitude = std::llabs(n);
    return sign + QString::number(magnitude / 100) + QLatin1Char('.') + QString::number(magnitude / 10 % 10)
        + QString::number(magnitude % 10);
}

int CyclicColumnCount(int32_t channelCount)
{
    return channelCount / 16 + 1;
}

TCyclicAcquisition::TCyclicAcquisition(const TBoard& board)
    : FBoard(board), FChannelCount(std::max(board.ChannelCount, 0)), FReadings(NewReadingBuffer(board))
{
}

bool TCyclicAcquisition::Begin()
{
    // The handle is read at every call, as every test does: a Disconnect while the monitor runs
    // makes the next call fail instead of reaching a closed board.
    const TKorvexDrv& drv = FBoard.Drv;
    drv.ADC_SetRange(FBoard.DeviceHandle, -1, RangeBip10V);
    drv.ADC_SetCalMode(FBoard.DeviceHandle, CalModeOff);
    drv.ADC_SetChScan(FBoard.DeviceHandle, 0, static_cast<uint32_t>(FChannelCount - 1));
    drv.ADC_SetOversample(FBoard.DeviceHandle, 0);
    drv.ADC_SetRate(FBoard.DeviceHandle, 10.0);
    const uint32_t status = drv.ADC_AcquireBegin(FBoard.DeviceHandle, 21);
    if (status == 0)
        return true;
    FLines = QStringList{QStringLiteral("ADC_AcquireBegin returned error %1.").arg(status)};
    return false;
}

bool TCyclicAcquisition::NextPass()
{
    uint32_t count = static_cast<uint32_t>(FChannelCount);
    const uint32_t status = FBoard.Drv.ADC_AcquireGetDataV(FBoard.DeviceHandle, &count, FReadings.data(), 0, 0);
    if (status != 0) {
        FLines = QStringList{QStringLiteral("ADC_AcquireGetDataV returned error %1.").arg(status)};
        return false;
    }
    // Every channel of the run is shown, whatever count the library reports back.
    FLines.resize(FChannelCount);
    for (int32_t i = 0; i < FChannelCount; ++i)
        FLines[i] = QString::number(i, 16).toUpper() + QStringLiteral(": ")
            + FormatSignedHundredths(FReadings[static_cast<size_t>(i)]);
    return true;
}
