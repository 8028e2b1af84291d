#pragma once
// The parameter file (".ZRVS") and the recovery backup (".ZRVB"): the common header, then
// "[PARAMETERS ZRV]" with one line per saved row, then optionally the project information.
//
// Reading is done in two passes. Pass 0 reads the header for the model and the firmware (and
// checks the parameter lines' form); the project is not touched. The caller then selects that
// model and firmware and rebuilds the catalogue, and pass 1 stores the values into ReadColumn
// and checks them. The values reach the project only through TakeOverFileValues, after the
// read has succeeded.
#include "file_header.h"
#include "project.h"
#include "prompter.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace zrv {

// Sections of the parameter file besides the header's.
inline const QString kSectionParameters = QStringLiteral("[PARAMETERS ZRV]");
inline const QString kSectionProjectName = QStringLiteral("[PROJECT NAME]");
inline const QString kSectionUserName = QStringLiteral("[USER NAME]");
inline const QString kSectionInfo = QStringLiteral("[INFO]");

// Limits of what a read takes from a line.
inline constexpr int kParameterLineScan = 30; // characters of a parameter line that are looked at
inline constexpr int kInfoLineLength = 80;
inline constexpr int kNameLength = 255;       // project and user name

// Every text the reader and writer show.
namespace msg {
inline const QString ReadOpenFailed = QStringLiteral("Unable to open file for read access.");
inline const QString WriteOpenFailed = QStringLiteral("Unable to open file for write access.");
inline const QString ModelLineError = QStringLiteral("ZRV type line error. File read aborted.");
inline const QString ControlModeLineError = QStringLiteral("Control mode line error. File read aborted.");
inline const QString FlashLineError = QStringLiteral("Software version line error. File read aborted.");
inline const QString FlashBeforeParameters =
    QStringLiteral("Firmware Version information must be set before parameter section. File read aborted.");
inline const QString ModelBeforeParameters =
    QStringLiteral("ZRV type information must be set before parameter section. File read aborted.");
inline const QString ModelMissing = QStringLiteral("ZRV TYPE INFORMATION MISSING!");
inline const QString FlashMissing = QStringLiteral(" Firmware Version MISSING!");
inline const QString FileTooLarge = QStringLiteral("The file is too large to be a ZRV file. File read aborted.");
QString lineError(int lineNumber);              // "Error in line: 12."
QString outOfRange(const QString& title);       // "Parameter \"...\" out of range.\r\rParameter will be skipped."
QString settingDisabled(const QString& parameterId, int row);
QString settingNotFound(const QString& value, const QString& title);
QString writeFailed(const QString& path, const QString& reason);
QString unencodableText(const QString& line);   // asked before a file would hold "?" for a character
} // namespace msg

// What a pass found besides the values.
struct ParameterFileInfo {
    bool modelSeen = false;
    bool flashSeen = false;
    int modelNumber = 0;
    int flashNumber = 0;
    QString projectName;
    QString userName;
    std::array<QString, kInfoLines> info{};
    int infoLineCount = 0;     // lines read under "[INFO]" (at most 20)
    QStringList fileInfoLines; // lines of "[FILE INFO]" after its header
    bool hasInformation() const; // some information line is not blank
};

// Reads a parameter file in either pass. Every question and message goes to the prompter.
class ParameterFileReader {
public:
    ParameterFileReader(Project& project, Prompter& prompter) : m_project(project), m_prompter(prompter) {}

    // Sounded before "Error in line" questions.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // Line numbers whose error was already answered with OK (in an earlier pass): skipped
    // without asking again.
    void setAcknowledgedLines(const QSet<int>& lines) { m_acknowledged = lines; }
    const QSet<int>& acknowledgedLines() const { return m_acknowledged; }

    // Loads the file and reads it ("Unable to open file for read access." when it cannot be read).
    bool readFile(const QString& path, int pass);
    // Reads lines already loaded. Pass 0: header (and the form of the parameter lines); any other
    // pass also stores the values in ReadColumn and checks them against their ranges.
    bool readLines(const QStringList& lines, int pass);

    const ParameterFileInfo& info() const { return m_info; }

private:
    enum Section { None, Header, Parameters, ProjectName, UserName, Info };
    enum class LineOutcome { Ok, Skipped, Stop };

    LineOutcome parameterLine(const QString& trimmed, int lineNumber, bool store);
    void resetReadColumn();
    bool checkRanges();
    void recomputeMotorCurrentRangesFromReadColumn();

    Project& m_project;
    Prompter& m_prompter;
    std::function<void()> m_beep;
    QSet<int> m_acknowledged;
    ParameterFileInfo m_info;
    QHash<QString, int> m_rowsBySaveId;
};

// Convenience form of the reader.
bool ReadParameterFile(Project& project, Prompter& prompter, const QString& path, int pass,
                       ParameterFileInfo* info = nullptr);

// Loads a file for reading with the reader's limits; shows the reader's messages on failure.
bool LoadParameterFileLines(Prompter& prompter, const QString& path, QStringList& lines);

// --- selection and take-over ------------------------------------------------------------------
// The firmware row a file's flash number selects: the last row with that number, except that
// flash number 0 always selects row 0. -1 when no row has it.
int FirmwareRowOfFlashNumber(const FirmwareTable& firmware, int flashNumber);
// Steps after pass 0: the file's firmware and model must be known ("Firmware Version not
// supported by program.", "ZRV model not supported by program."); then they become the
// project's and the catalogue is rebuilt (every value and ReadColumn at its default). On
// failure nothing is changed.
inline const QString kFirmwareNotSupported = QStringLiteral("Firmware Version not supported by program.");
inline const QString kModelNotSupported = QStringLiteral("ZRV model not supported by program.");
bool CheckFileSelection(const Project& project, Prompter& prompter, const ParameterFileInfo& info,
                        int* firmwareRow, int* modelPosition);
void ApplyFileSelection(Project& project, int firmwareRow, int modelPosition, int flashNumber, int modelNumber);
// ReadColumn into the active column as a user edit for every row of the selected firmware, then
// the model-dependent motor current ranges.
void TakeOverFileValues(Project& project);
// Name, user and information lines of a read into the project.
void TakeOverFileInformation(ProjectState& state, const ParameterFileInfo& info);

// --- writing ----------------------------------------------------------------------------------
// Decimals a value is written with: one per power of ten of the divisor (1: none, 10: one ...).
int FileDecimals(fixed_t divisor);
// The parameter line of a row, or an empty text for a row that is not saved. For a pick-list
// row whose value matches no item, or an item not enabled in the active mode, *problem receives
// the warning to show.
QString ParameterLine(const Project& project, int row, QString* problem = nullptr);
// Every line of the file. Warnings about pick-list values go to the prompter (after a beep).
QStringList ParameterFileLines(const Project& project, Prompter& prompter, bool withInformation,
                               const QString& dateText, const std::function<void()>& beep = {});
// Writes the file through a save file: "Unable to open file for write access." when it cannot
// be created, the platform's error when writing fails; the old file stays intact on failure.
bool WriteParameterFileContents(const Project& project, Prompter& prompter, const QString& path,
                                bool withInformation, const std::function<void()>& beep = {});

} // namespace zrv
