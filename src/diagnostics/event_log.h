#pragma once
// The event log of the status window: free text lines the user keeps on the PC, into which the
// event history is copied. It is kept in "ZRVLOG.TXT" (in the program folder, or in the user's
// data folder when the program folder cannot be written, as for an installed program), and saved
// to and opened from ".ZRVLog" files: 8-bit text, CR LF.
#include "prompter.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zrv {

namespace logmsg {
inline const QString AutomaticFileName = QStringLiteral("ZRVLOG.TXT");
inline const QString Extension = QStringLiteral(".ZRVLog");
inline const QString Filter = QStringLiteral("Event Log (*.ZRVLog)");
inline const QString OpenTitle = QStringLiteral("Open Event Log");
inline const QString SaveTitle = QStringLiteral("Save Event Log");
inline const QString FirstLine = QStringLiteral("ZRV Event Log");
inline const QString DatePrefix = QStringLiteral("File Date: ");
inline const QString OpenFailed = QStringLiteral("Error while opening event log!");
inline const QString SaveFailed = QStringLiteral("Error while saving event log!");
inline const QString ExtensionChanged = QStringLiteral(
    "The Extension specified does not match the event file extension, the program will automatically update the "
    "specified extension to the correct extension.");
inline const QString ReplaceSuffix = QStringLiteral(" already exists!\rDo you want to replace it?");
inline const QString PrinterUnavailable = QStringLiteral(
    "The printer you are trying to use is currently not available.\rSelect available printer in next the window and "
    "press \"Print\" button again.");
inline const QString PrintFailed = QStringLiteral("An error occurred during printing!");
inline const QString NothingToPrint = QStringLiteral("No Event Information Present!");
inline const QString NoDefaultPrinter = QStringLiteral("NO DEFAULT PRINTER INSTALLED! UNABLE TO GENERATE A PREVIEW.");
// Asked before the log gathered in this session is replaced (it would overwrite ZRVLOG.TXT on close).
inline const QString ReplaceLogQuestion =
    QStringLiteral("The event log holds lines that have not been saved to a file.\r\rReplace them?");
} // namespace logmsg

// Event log files are small; anything larger is not one.
inline constexpr qint64 kMaxEventLogBytes = 16 * 1024 * 1024;

// The lines of a new log: "ZRV Event Log" and "File Date: " with the date (short format).
QStringList NewEventLog(const QDate& date);
// The lines of an event log file's bytes (CR LF, LF or CR ends, Windows-1252).
QStringList ParseEventLog(const QByteArray& bytes);

// Where ZRVLOG.TXT lives: the program folder when a file can be written there, else the user's
// data folder (made when missing).
QString AutomaticEventLogPath(const QString& programFolder);

// The save rule: ".ZRVLog" replaces another extension (*replaced set) and is added when missing.
QString EventLogFileName(const QString& chosen, bool* replaced);
// The name the save dialog proposes: the project file's name, else the project's name, else
// "ZRV PROJECT", always ending in ".ZRVLog".
QString ProposedEventLogName(const QString& projectFileName, const QString& projectName);

class EventLog {
public:
    explicit EventLog(Prompter& prompter) : m_prompter(prompter) {}

    const QStringList& lines() const { return m_lines; }
    // The memo's text was edited.
    void setLines(const QStringList& lines);
    // Lines added by "Save to Event Log" (or typed) since the log was last loaded or saved to a file.
    bool hasUnsavedLines() const { return m_unsaved; }

    // Shown: the automatic file, or a new log saved there. Failures are silent.
    void loadAutomatic(const QString& path, const QDate& today);
    // Closed: the log into the automatic file. Failures are silent.
    void saveAutomatic(const QString& path) const;

    void append(const QStringList& lines);

    // Open: asks first when unsaved lines would be lost; the file dialog; the file replaces the log.
    // False when cancelled or failed (the failure shown).
    bool open(const QString& folder);
    // Save: the dialog proposes `proposed`; the extension rule with its warning; the replace
    // question; false when cancelled or failed (the failure shown).
    bool save(const QString& proposed);
    // Clear: asks first when unsaved lines would be lost; a new log of `today`.
    bool clear(const QDate& today);

    // The file operations themselves (no dialogs).
    bool loadFile(const QString& path);
    bool saveFile(const QString& path) const;

private:
    bool mayReplace();

    Prompter& m_prompter;
    QStringList m_lines;
    bool m_unsaved = false;
};

} // namespace zrv
