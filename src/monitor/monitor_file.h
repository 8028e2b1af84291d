#pragma once
// The monitor file (.ZRVM): the four meters' signals, nodes and meter types, behind the common
// file header, so that a monitoring arrangement can be saved and restored.
#include "live_reading.h"

#include <QString>
#include <QStringList>
#include <array>

namespace zrv {

class Project;
class Prompter;

inline constexpr int kMeterTypeCount = 5; // 0 angular gauge .. 4 linear gauge

namespace monfilemsg {
inline const QString FileError = QStringLiteral("FILE ERROR!");
inline const QString TypeLineError = QStringLiteral("ZRV TYPE line Error, file transfer aborted !");
inline const QString FlashLineError = QStringLiteral("FLASH NO. line Error, file transfer aborted !");
inline const QString FlashBeforeSignals =
    QStringLiteral("Flash number Information must be set before parameter section !, file transfer aborted !");
inline const QString TypeBeforeSignals =
    QStringLiteral("ZRV TYPE Information must be set before parameter section !, file transfer aborted !");
inline const QString SignalsBeforeData = QStringLiteral(" Signal Information must be before osc. data !");
inline const QString TypeMissing = QStringLiteral("ZRV TYPE INFORMATION MISSING !");
inline const QString FlashMissing = QStringLiteral(" FLASH NUMBER MISSING !");
inline const QString SignalsMissing = QStringLiteral(" SIGNAL INFORMATION MISSING !");
inline QString ErrorInLine(int line) { return QStringLiteral("Error in line : %1 !").arg(line); }
} // namespace monfilemsg

inline const QString kSectionMonitorSignals = QStringLiteral("[MONITOR SIGNALS ZRV]");
inline const QString kSectionMonitorNodes = QStringLiteral("[MONITOR NETWORK NODES]");
inline const QString kSectionMeterTypes = QStringLiteral("[METER TYPE SETUP]");
inline const QString kMonitorFileExtension = QStringLiteral("ZRVM");

// What the panel writes: the selectors' texts, the signal rows, the node selectors' item indexes
// (-1 none) and the meter types.
struct MonitorFileContent {
    std::array<QString, kMeterCount> signalTexts;
    std::array<QString, kMeterCount> nodeTexts;
    std::array<int, kMeterCount> signalRows{};
    std::array<int, kMeterCount> nodeIndexes{};
    std::array<int, kMeterCount> meterTypes{};
};

// The file's lines (CR LF and the code page are the writer's).
QStringList MonitorFileLines(const Project& project, const MonitorFileContent& content);
// Writes the file in one piece (the previous file stays whole when writing fails); error says why.
bool WriteMonitorFile(const QString& path, const Project& project, const MonitorFileContent& content,
                      QString* error = nullptr);

struct MonitorFileResult {
    bool success = false;
    bool signalsRead = false;
    bool typesRead = false;
    std::array<int, kMeterCount> signalRows{}; // 0: the file names no signal row for the meter
    std::array<int, kMeterCount> meterTypes{}; // valid when typesRead: 0..4 each
};
// Reads and checks the file; every failure is told through the prompter and applies nothing.
MonitorFileResult ReadMonitorFile(const QString& path, const Project& project, Prompter& prompter);
// The same on lines already loaded (the fuzz target and tests use it).
MonitorFileResult ReadMonitorLines(const QStringList& lines, const Project& project, Prompter& prompter);

} // namespace zrv
