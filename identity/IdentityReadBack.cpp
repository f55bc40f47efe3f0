#include "IdentityReadBack.h"

#include "station/NumberFormats.h"

#include <QByteArray>

#include <algorithm>

namespace {

using TGetText = uint32_t (*)(KorvexHandle, int32_t, char*, int32_t*);

QString Status(uint32_t status)
{
    return QString::number(status);
}

// The two-call read of a stored text: the length, then exactly that many bytes. Adds both
// lines; the second shows the length reported again and the text cut to it.
void ReadText(TTestRun& run, KorvexHandle handle, TGetText get, const char* separator)
{
    int32_t length = 0;
    run.Add(Status(get(handle, 0, nullptr, &length)));

    const int32_t asked = length;
    const bool readable = asked > 0 && asked <= MaxReadBackLength;
    QByteArray buffer(readable ? asked : 0, '\0');
    const uint32_t status
        = get(handle, static_cast<int32_t>(buffer.size()), readable ? buffer.data() : nullptr, &length);
    // Never past the buffer, and up to a NUL the length may count.
    QByteArray text = buffer.first(std::clamp<qsizetype>(length, 0, buffer.size()));
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    QString line = Status(status) + QStringLiteral(", ") + QString::number(length) + QString::fromLatin1(separator)
        + QString::fromLocal8Bit(text) + u']';
    if (asked != 0 && !readable)
        line += QStringLiteral(" (not read: length %1 reported)").arg(asked);
    run.Add(line);
}

} // namespace

void IdentityReadBack(TTestRun& run, const TBoard& board)
{
    const TKorvexDrv& drv = board.Drv;
    const KorvexHandle h = board.DeviceHandle;

    run.Add(Status(drv.BRD_SetModel(h, "Korvex-O16-128A")));
    run.Add(Status(drv.BRD_SetSerialNumber(h, "A1045720815C")));
    run.Add(Status(drv.BRD_SetNumberOfSubmuxes(h, 3)));
    run.Add(Status(drv.BRD_SetSubmuxScale(h, 1, 1, 11.0f)));
    run.Add(Status(drv.BRD_SetSubmuxOffset(h, 1, 0, -10.0f)));

    uint8_t submuxes = 0;
    uint32_t status = drv.BRD_GetNumberOfSubmuxes(h, &submuxes);
    run.Add(Status(status) + QStringLiteral(", ") + QString::number(submuxes));
    float value = 0.0f;
    status = drv.BRD_GetSubmuxScale(h, 1, 1, &value);
    run.Add(Status(status) + QStringLiteral(", ") + FormatGeneral(value));
    value = 0.0f;
    status = drv.BRD_GetSubmuxOffset(h, 1, 0, &value);
    run.Add(Status(status) + QStringLiteral(", ") + FormatGeneral(value));

    ReadText(run, h, drv.BRD_GetModel, " = [");
    ReadText(run, h, drv.BRD_GetSerialNumber, ", [");
}
