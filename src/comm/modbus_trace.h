#pragma once
// Tracing of the Modbus traffic. Everything goes to the logging category "zrv.modbus": switch it
// on with QT_LOGGING_RULES="zrv.modbus.debug=true". A client or request with Debugging set traces
// at info level, which is on unless the rules switch it off.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcModbus)

namespace zrv {

// ">>> " or "<<< " followed by "0x%.2x (c) " for every byte, c the byte when printable (32..126)
// and "." otherwise.
QString traceBytesLine(const QString& prefix, const QByteArray& bytes);

// Whether a trace line is written: the category's debug level is on, or the caller forces it.
bool modbusTraceEnabled(bool forced);
// Writes a line when modbusTraceEnabled(forced).
void modbusTrace(const QString& line, bool forced = false);

} // namespace zrv
