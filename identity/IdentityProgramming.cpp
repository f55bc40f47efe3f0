/*
 * Checks a scanned model and serial number completely, then writes submux count, model and serial
 * number to the board and reports the outcome as an optional text. The parser works on a decoded
 * copy of the model, while the library gets the original bytes. Of the decoded options only the
 * submux count is used here; the others serve to accept or refuse the model.
 */
#include "IdentityProgramming.h"

#include "BarcodeConfig.h"

namespace {

// A text with a NUL inside would reach the board cut short at the NUL.
std::optional<QString> NulRefusal(const char* what, const QByteArray& text)
{
    // A QByteArray knows its length, so this also finds a NUL that a reader of constData() would
    // take for the end of the text.
    if (!text.contains('\0'))
        return std::nullopt;
    return QString::fromLatin1(what) + QStringLiteral(" holds a NUL character; nothing sent to device");
}

QString Sending(uint32_t status, const char* what, const QString& value)
{
    // The caller brings the brackets and any space before them in value, since the messages
    // differ: "Submux count[4]" but "Model number string [...]".
    return QStringLiteral("Error [") + QString::number(status) + QStringLiteral("] sending ")
        + QString::fromLatin1(what) + value + QStringLiteral(" to device");
}

} // namespace

std::optional<QString> ProgramIdentity(const TKorvexDrv& drv, KorvexHandle cr, const QByteArray& modelStr,
                                       const QByteArray& serialNumberStr)
{
    // Everything is judged before the first write: a refused scan leaves the board as it was.
    TBarcodeConfig config;
    QString parseError;
    if (!ParseBarcodeString(QString::fromLocal8Bit(modelStr), config, parseError))
        return QStringLiteral("Error parsing model: ") + parseError;
    // The grammar doesn't catch this: a NUL at the end is trimmed away as a blank, and one in a
    // later component isn't looked at.
    if (auto refusal = NulRefusal("Model number string", modelStr))
        return refusal;
    if (serialNumberStr.isEmpty())
        return QStringLiteral("No serial number in this scan; nothing sent to device");
    if (auto refusal = NulRefusal("Serial number string", serialNumberStr))
        return refusal;

    // Stays empty as long as every attempted write returns 0, which is how success is reported.
    std::optional<QString> failure;
    const uint32_t submuxStatus = drv.BRD_SetNumberOfSubmuxes(cr, config.SubmuxCount);
    if (submuxStatus != 0) {
        failure = Sending(submuxStatus, "Submux count", u'[' + QString::number(config.SubmuxCount) + u']');
    } else if (const uint32_t status = drv.BRD_SetModel(cr, modelStr.constData()); status != 0) {
        failure
            = Sending(status, "Model number string", QStringLiteral(" [") + QString::fromLocal8Bit(modelStr) + u']');
    }
    // Stands outside the branches above, so it runs after a failed count or model too. Its own
    // failure then replaces theirs: with status 7 for the count and 9 here, the caller sees only
    // the 9.
    if (const uint32_t status = drv.BRD_SetSerialNumber(cr, serialNumberStr.constData()); status != 0) {
        failure = Sending(status, "serial number string",
                          QStringLiteral(" [") + QString::fromLocal8Bit(serialNumberStr) + u']');
    }
    return failure;
}
