/*
 * Builds and reads the header shared by parameter, monitor and trend files. FileHeaderLines lays
 * out the header sections in a fixed order, and headerDateText gives the DATE text in the system's
 * short date format, kept to characters the Windows-1252 file can hold. FileHeaderReader holds the
 * current section and what it has collected. The caller trims each line, switches sections through
 * enterSection, and passes every line of a header section to takeLine. takeLine keeps the first
 * known model line and the last non-empty flash number, and stores the FILE INFO lines as written.
 * reset clears all of it before a new read.
 */
#include "file_header.h"

#include "project.h"

#include <QLocale>

#include "text_file.h"

namespace zrv {

QString headerDateText(const QDate& date)
{
    // The user's short date pattern, but with ASCII digits: under an Arabic or Chinese locale the
    // native digits would reach the 8-bit file as "?".
    const QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString text = QLocale::c().toString(date, pattern);
    // Drops every character the 8-bit code page cannot encode, and also format characters such as
    // the direction marks that some locale patterns carry, since these would otherwise reach the
    // file.
    text.removeIf([](QChar c) { return !encodableText(QString(c), TextEncoding::Windows1252) || c.category() == QChar::Other_Format; });
    // When the filtered text no longer contains the day number, the fixed dd/MM/yyyy form is used
    // instead of the user's pattern.
    if (!text.contains(QString::number(date.day())))
        text = QLocale::c().toString(date, QStringLiteral("dd/MM/yyyy"));
    return text;
}

QStringList FileHeaderLines(const QString& modelName, int flashNumber, const QString& dateText,
                            const QStringList& fileInfoLines)
{
    QStringList l;
    // The order is fixed: FILE INFO, an empty line, the type and date lines, the caller's lines,
    // then STARTER TYPE and FLASH NO. Each of those two holds one value framed by empty lines.
    l << kSectionFileInfo << QString() << kFileTypeLine << kDatePrefix + dateText;
    l << fileInfoLines;
    l << QString() << kSectionStarterType << QString() << modelName << QString();
    l << kSectionFlashNo << QString() << QString::number(flashNumber) << QString();
    return l;
}

QStringList FileHeaderLines(const Project& project, const QStringList& fileInfoLines)
{
    return FileHeaderLines(project.models.modelName(project.state.ModelNumber), project.state.FlashNumber,
                           headerDateText(QDate::currentDate()), fileInfoLines);
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    // Every code point up to 0x20 counts as a blank, so tabs, CR and other control characters are
    // trimmed as well. A text with nothing to trim is returned unchanged rather than copied
    // through mid.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

void FileHeaderReader::reset()
{
    m_section = None;
    m_modelSeen = m_flashSeen = false;
    m_modelNumber = m_flashNumber = 0;
    m_fileInfo.clear();
}

bool FileHeaderReader::enterSection(const QString& upperTrimmed)
{
    if (upperTrimmed == kSectionFileInfo)
        m_section = FileInfo;
    else if (upperTrimmed == kSectionStarterType)
        m_section = StarterType;
    else if (upperTrimmed == kSectionControlMode)
        m_section = ControlMode;
    else if (upperTrimmed == kSectionFlashNo)
        m_section = FlashNo;
    else
        return false;
    return true;
}

bool FileHeaderReader::parseFlashNumber(const QString& text, int* flashNumber, bool* empty)
{
    QString s = text;
    // Blanks are removed anywhere in the text, not only at the ends, so "1 234" reads as 1234.
    // Only the length is an error. Text that is no decimal number, such as "12a", still succeeds
    // with 0.
    s.remove(u' ');
    *empty = s.isEmpty();
    if (*empty)
        return true;
    if (s.size() > 6)
        return false;
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    *flashNumber = ok ? n : 0;
    return true;
}

FileHeaderReader::LineResult FileHeaderReader::takeLine(const QString& trimmed, const QString& untrimmed)
{
    switch (m_section) {
    case None:
        return Taken;
    case FileInfo:
        // The untrimmed line is kept, and empty lines count too, so the caller gets the section
        // back as written.
        m_fileInfo << untrimmed;
        return Taken;
    case StarterType: {
        // Only the first model line counts; later ones are notes.
        if (trimmed.isEmpty() || m_modelSeen)
            return Taken;
        // A first model line that names no model ends the read with ModelLineError; nothing is
        // stored.
        const int n = m_models.modelNumberOfName(trimmed);
        if (n < 0)
            return ModelLineError;
        m_modelNumber = n;
        m_modelSeen = true;
        return Taken;
    }
    case ControlMode: {
        if (trimmed.isEmpty())
            return Taken;
        const QString up = trimmed.toUpper();
        // The two accepted control-mode texts are only checked; nothing is recorded from them.
        if (up == QLatin1String("V/F CONTROL") || up == QLatin1String("VECTOR CONTROL"))
            return Taken;
        return ControlModeLineError;
    }
    case FlashNo: {
        bool empty = false;
        int n = 0;
        if (!parseFlashNumber(trimmed, &n, &empty))
            return FlashLineError;
        // Empty lines leave an earlier number in place, and a later non-empty line replaces it, so
        // the last number in the section wins.
        if (!empty) {
            m_flashNumber = n;
            m_flashSeen = true;
        }
        return Taken;
    }
    }
    return Taken;
}

} // namespace zrv
