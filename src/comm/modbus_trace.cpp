/*
 * Builds hex-and-character trace lines of Modbus bytes and writes them to the "zrv.modbus"
 * category. Lines go out at debug level when that level is on, otherwise at info level only when
 * the caller forces them.
 */
#include "modbus_trace.h"

Q_LOGGING_CATEGORY(lcModbus, "zrv.modbus", QtInfoMsg)

namespace zrv {

QString traceBytesLine(const QString& prefix, const QByteArray& bytes)
{
    QString line;
    // Each byte takes nine characters: "0x", two hex digits, " (", the character and ") ".
    line.reserve(prefix.size() + bytes.size() * 9);
    line += prefix;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        line += QStringLiteral("0x%1 (").arg(b, 2, 16, QLatin1Char('0'));
        // Bytes outside printable ASCII (32..126) show as ".", so control bytes cannot break the
        // trace line.
        line += (b >= 32 && b <= 126) ? QChar::fromLatin1(static_cast<char>(b)) : QLatin1Char('.');
        line += QStringLiteral(") ");
    }
    return line;
}

bool modbusTraceEnabled(bool forced)
{
    return lcModbus().isDebugEnabled() || (forced && lcModbus().isInfoEnabled());
}

void modbusTrace(const QString& line, bool forced)
{
    if (lcModbus().isDebugEnabled())
        qCDebug(lcModbus).noquote() << line;
    else if (forced)
        qCInfo(lcModbus).noquote() << line;
}

} // namespace zrv
