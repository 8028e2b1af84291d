#pragma once
// The header that parameter, monitor and trend files share:
//
//   [FILE INFO]
//
//   FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0
//   DATE       : <short date>
//   (lines of the monitor or trend file)
//
//   [STARTER TYPE]
//
//   <model name>
//
//   [FLASH NO.]
//
//   <flash number>
//
// The writer gives the lines; the reader recognises the header's sections and takes their lines,
// leaving the sections of each file kind and the messages to that kind's reader.
#include <QDate>
#include <QString>
#include <QStringList>

namespace zrv {

class ModelTable;
class Project;

inline const QString kSectionFileInfo = QStringLiteral("[FILE INFO]");
inline const QString kSectionStarterType = QStringLiteral("[STARTER TYPE]");
inline const QString kSectionControlMode = QStringLiteral("[CONTROL MODE]");
inline const QString kSectionFlashNo = QStringLiteral("[FLASH NO.]");
inline const QString kFileTypeLine = QStringLiteral("FILE TYPE  : ZRV Series TERVA FILE 2.8.1.0");
inline const QString kDatePrefix = QStringLiteral("DATE       : ");

// The date as the header writes it (the system's short date format).
QString headerDateText(const QDate& date);

// The header lines. fileInfoLines go after the DATE line (monitor and trend files); the result
// ends with the empty line after the flash number.
QStringList FileHeaderLines(const QString& modelName, int flashNumber, const QString& dateText,
                            const QStringList& fileInfoLines = {});
// For the project's model (its InvStr, or "UNKNOWN") and flash number, dated today.
QStringList FileHeaderLines(const Project& project, const QStringList& fileInfoLines = {});

// Leading and trailing characters up to the blank (control characters included) removed, as
// the files have always been read.
QString trimBlanks(const QString& text);

// Reads the header's sections. The caller splits the file into lines, trims each, asks
// enterSection() with the upper-cased text of every line, and hands the lines of a header
// section to takeLine(). A section of its own file kind the caller handles itself (after
// enterSection() answered false, the reader is outside any header section).
class FileHeaderReader {
public:
    enum Section { None, FileInfo, StarterType, ControlMode, FlashNo };
    enum LineResult {
        Taken,
        ModelLineError,       // a model line that names no model
        ControlModeLineError, // neither "V/F CONTROL" nor "VECTOR CONTROL"
        FlashLineError,       // a flash number longer than 6 characters
    };

    explicit FileHeaderReader(const ModelTable& models) : m_models(models) {}

    void reset();
    // upperTrimmed is the trimmed, upper-cased line. True when it is one of the header's section
    // names (the reader switches to it); false otherwise, and the reader leaves its section when
    // the caller says the line is another section's header (leaveSection).
    bool enterSection(const QString& upperTrimmed);
    void leaveSection() { m_section = None; }
    Section section() const { return m_section; }
    bool inHeaderSection() const { return m_section != None; }
    // A line (trimmed) of the current header section.
    LineResult takeLine(const QString& trimmed, const QString& untrimmed);

    bool modelSeen() const { return m_modelSeen; }
    bool flashSeen() const { return m_flashSeen; }
    int modelNumber() const { return m_modelNumber; }
    int flashNumber() const { return m_flashNumber; }
    // The lines of "[FILE INFO]" after its header, as written (the monitor and trend files keep
    // their selector texts there).
    const QStringList& fileInfoLines() const { return m_fileInfo; }

    // Flash-number text as the files hold it: blanks removed, at most 6 characters, a decimal
    // number or 0. nullopt-like: returns false for a text that is too long.
    static bool parseFlashNumber(const QString& text, int* flashNumber, bool* empty);

private:
    const ModelTable& m_models;
    Section m_section = None;
    bool m_modelSeen = false;
    bool m_flashSeen = false;
    int m_modelNumber = 0;
    int m_flashNumber = 0;
    QStringList m_fileInfo;
};

} // namespace zrv
