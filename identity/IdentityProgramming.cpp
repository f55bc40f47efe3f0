#include "IdentityProgramming.h"

#include "BarcodeConfig.h"

namespace {

// A text with a NUL inside would reach the board cut short at the NUL; it is not sent.
std::optional<QString> NulRefusal(const char* what, const QByteArray& text)
{
    if (!text.contains('\0'))
        return std::nullopt;
    return QString::fromLatin1(what) + QStringLiteral(" holds a NUL character; not sent to device");
}

QString Sending(uint32_t status, const char* what, const QString& value)
{
    return QStringLiteral("Error [") + QString::number(status) + QStringLiteral("] sending ")
        + QString::fromLatin1(what) + value + QStringLiteral(" to device");
}

} // namespace

std::optional<QString> ProgramIdentity(const TKorvexDrv& drv, KorvexHandle cr, const QByteArray& modelStr,
                                       const QByteArray& serialNumberStr)
{
    TBarcodeConfig config;
    QString parseError;
    if (!ParseBarcodeString(QString::fromLocal8Bit(modelStr), config, parseError))
        return QStringLiteral("Error parsing model: ") + parseError;

    std::optional<QString> failure;
    const uint32_t submuxStatus = drv.BRD_SetNumberOfSubmuxes(cr, config.SubmuxCount);
    if (submuxStatus != 0) {
        failure = Sending(submuxStatus, "Submux count", u'[' + QString::number(config.SubmuxCount) + u']');
    } else if (auto refusal = NulRefusal("Model number string", modelStr)) {
        failure = refusal;
    } else if (const uint32_t status = drv.BRD_SetModel(cr, modelStr.constData()); status != 0) {
        failure
            = Sending(status, "Model number string", QStringLiteral(" [") + QString::fromLocal8Bit(modelStr) + u']');
    }

    if (auto refusal = NulRefusal("Serial number string", serialNumberStr)) {
        failure = refusal;
    } else if (const uint32_t status = drv.BRD_SetSerialNumber(cr, serialNumberStr.constData()); status != 0) {
        failure = Sending(status, "serial number string",
                          QStringLiteral(" [") + QString::fromLocal8Bit(serialNumberStr) + u']');
    }
    return failure;
}
