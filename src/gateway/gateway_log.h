#pragma once
// The gateway's log: one line per event on standard error, in a form journald keeps (under systemd
// each line carries its priority as "<3>"), no colour. Safe from every thread.
#include <QString>

namespace zrv::gateway {

enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

void LogLine(LogLevel level, const QString& text);
inline void LogError(const QString& t) { LogLine(LogLevel::Error, t); }
inline void LogWarning(const QString& t) { LogLine(LogLevel::Warning, t); }
inline void LogInfo(const QString& t) { LogLine(LogLevel::Info, t); }

// --verbose: every Modbus request and answer (the client's trace) as debug lines.
void SetVerbose(bool on);
bool Verbose();
// Routes Qt's messages (the Modbus trace among them) into the log.
void InstallLogMessageHandler();

} // namespace zrv::gateway
