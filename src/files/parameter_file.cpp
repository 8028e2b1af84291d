/*
 * Reads parameter files into the read column and writes the working values back out. readLines
 * walks the lines, switching sections through FileHeaderReader and its own section names.
 * "KEY=value;" lines go into ReadColumn of the row whose SaveId matches, with values rounded to
 * the row's file decimals. After storing, the full-load-current ranges are recomputed from the
 * read ratings, and checkRanges puts out-of-range values back. CheckFileSelection and
 * ApplyFileSelection map the file's flash and model numbers onto firmware and model positions.
 * TakeOverFileValues copies the read column into the working column. ParameterFileLines assembles
 * the header, the parameter lines and the optional information for WriteParameterFileContents.
 */
#include "parameter_file.h"

#include "number_format.h"
#include "text_io.h"

#include <QDate>

#include <limits>

namespace zrv {

namespace msg {
// Produces, for example, "Error in line: 12."; lineNumber is the 1-based line number in the file.
QString lineError(int lineNumber) { return QStringLiteral("Error in line: ") + QString::number(lineNumber) + u'.'; }
QString outOfRange(const QString& title)
{
    return QStringLiteral("Parameter \"") + title + QStringLiteral("\" out of range.\r\rParameter will be skipped.");
}
QString settingDisabled(const QString& parameterId, int row)
{
    return QStringLiteral("Parameter Setting Disabled: ") + parameterId + QStringLiteral(", #") + QString::number(row);
}
QString settingNotFound(const QString& value, const QString& title)
{
    return QStringLiteral("Parameter setting ") + value + QStringLiteral(" not found for ") + title;
}
QString writeFailed(const QString& path, const QString& reason)
{
    return QStringLiteral("Unable to write file: ") + path + u'\r' + reason;
}
QString unencodableText(const QString& line)
{
    return QStringLiteral("The text \"") + line
        + QStringLiteral("\" holds characters that a ZRV file cannot store; they would be saved as \"?\".\r\r"
                         "Save anyway?");
}
} // namespace msg

// True when at least one information line has text other than blanks, so lines of blanks only
// count as no information.
bool ParameterFileInfo::hasInformation() const
{
    for (const QString& l : info)
        if (!trimBlanks(l).isEmpty())
            return true;
    return false;
}

namespace {

// Any of the three separators ends the key, so "P01:5;" and "P01,5;" read like "P01=5;".
bool isKeySeparator(QChar c) { return c == u',' || c == u':' || c == u'='; }
// Only a minus sign, a dot and digits belong to a value. A blank, a "+" or an exponent ends the
// value early, and the line then fails unless a ";" follows directly.
bool isValueChar(QChar c) { return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'); }

// Sections of the parameter file that the header reader does not know.
bool isParameterFileSection(const QString& upper)
{
    return upper == kSectionParameters || upper == kSectionProjectName || upper == kSectionUserName
        || upper == kSectionInfo;
}

// Lets the writer find user text that would read back as a section header of either kind.
bool isAnySection(const QString& upper)
{
    return isParameterFileSection(upper) || upper == kSectionFileInfo || upper == kSectionStarterType
        || upper == kSectionControlMode || upper == kSectionFlashNo;
}

// Keeps only the whole part of a fixed-point value. Integer division truncates toward zero, so
// -1.5 becomes -1, not -2.
__int128 wholePart128(__int128 v) { return v / kFixedOne * kFixedOne; }

} // namespace

bool LoadParameterFileLines(Prompter& prompter, const QString& path, QStringList& lines)
{
    // Every outcome shows its own error and returns false except Ok. CannotOpen falls through to
    // the open-failure message.
    switch (loadTextLines(path, kMaxParameterFileBytes, lines)) {
    case TextLoadStatus::Ok:
        return true;
    case TextLoadStatus::TooLarge:
        prompter.error(msg::FileTooLarge);
        return false;
    case TextLoadStatus::CannotOpen:
        break;
    }
    prompter.error(msg::ReadOpenFailed);
    return false;
}

bool ParameterFileReader::readFile(const QString& path, int pass)
{
    QStringList lines;
    if (!LoadParameterFileLines(m_prompter, path, lines))
        return false;
    return readLines(lines, pass);
}

void ParameterFileReader::resetReadColumn()
{
    // Each row starts from its default, so a row that the file does not name reads as its default
    // value.
    ParameterTable& t = m_project.parameters;
    for (int n = 1; n <= t.count(); ++n) {
        PRM_REC* r = t.row(n);
        r->Value_Index[ReadColumn] = r->Value_Index[DefaultColumn];
    }
}

bool ParameterFileReader::readLines(const QStringList& lines, int pass)
{
    // Pass 0 only parses: the header is still checked and line errors are still shown, but no row,
    // range or read value changes.
    const bool store = pass != 0;
    m_info = ParameterFileInfo{};
    FileHeaderReader header(m_project.models);
    header.reset();
    if (store) {
        resetReadColumn();
        m_rowsBySaveId.clear();
        const ParameterTable& t = m_project.parameters;
        for (int n = 1; n <= t.count(); ++n) {
            // Keys are matched without regard to case. When two rows share a SaveId, the first row
            // keeps the key, so a file line can only ever reach that row.
            const QString id = t.row(n)->SaveId.toUpper();
            if (!id.isEmpty() && !m_rowsBySaveId.contains(id))
                m_rowsBySaveId.insert(id, n);
        }
    }

    Section section = None;
    bool nameTaken = false, userTaken = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& raw = lines[i];
        const QString trimmed = trimBlanks(raw);
        // Only short lines can be section headers; no need to upper-case a long one.
        if (trimmed.size() <= 20) {
            const QString upper = trimmed.toUpper();
            // Any header section name switches to Header; which header section it is, the header
            // reader tracks itself.
            if (header.enterSection(upper)) {
                section = Header;
                continue;
            }
            if (isParameterFileSection(upper)) {
                // Leaving the header section here stops the header reader from taking the new
                // section's lines as its own.
                header.leaveSection();
                if (upper == kSectionParameters) {
                    section = Parameters;
                    const bool flash = header.flashSeen(), model = header.modelSeen();
                    // Both errors are shown before the read stops, so the user learns about each
                    // missing header value at once.
                    if (!flash)
                        m_prompter.error(msg::FlashBeforeParameters);
                    if (!model)
                        m_prompter.error(msg::ModelBeforeParameters);
                    if (!flash || !model)
                        return false;
                } else if (upper == kSectionProjectName) {
                    section = ProjectName;
                    // A repeated PROJECT NAME or USER NAME section takes its first non-empty line
                    // again, so the last such section wins.
                    nameTaken = false;
                } else if (upper == kSectionUserName) {
                    section = UserName;
                    userTaken = false;
                } else {
                    section = Info;
                }
                continue;
            }
        }
        switch (section) {
        case None:
            // Lines before the first section are ignored.
            break;
        case Header:
            switch (header.takeLine(trimmed, raw)) {
            case FileHeaderReader::Taken:
                break;
            case FileHeaderReader::ModelLineError:
                m_prompter.error(msg::ModelLineError);
                return false;
            case FileHeaderReader::ControlModeLineError:
                m_prompter.error(msg::ControlModeLineError);
                return false;
            case FileHeaderReader::FlashLineError:
                m_prompter.error(msg::FlashLineError);
                return false;
            }
            break;
        case Parameters:
            if (parameterLine(trimmed, static_cast<int>(i + 1), store) == LineOutcome::Stop)
                return false;
            break;
        case ProjectName:
            if (!nameTaken && !trimmed.isEmpty()) {
                // The untrimmed line is kept, leading blanks included, cut to kNameLength
                // characters.
                m_info.projectName = raw.left(kNameLength);
                nameTaken = true;
            }
            break;
        case UserName:
            if (!userTaken && !trimmed.isEmpty()) {
                m_info.userName = raw.left(kNameLength);
                userTaken = true;
            }
            break;
        case Info:
            // Empty lines count as information lines too; lines beyond kInfoLines are dropped
            // without a message.
            if (m_info.infoLineCount < kInfoLines)
                m_info.info[static_cast<std::size_t>(m_info.infoLineCount++)] = raw.left(kInfoLineLength);
            break;
        }
    }

    // The header results are copied on both passes, so even a checking pass reports the model and
    // flash number.
    m_info.modelSeen = header.modelSeen();
    m_info.flashSeen = header.flashSeen();
    m_info.modelNumber = header.modelNumber();
    m_info.flashNumber = header.flashNumber();
    m_info.fileInfoLines = header.fileInfoLines();

    if (store) {
        // The full-load-current ranges follow the unit rating the file holds; put them back when
        // the read fails so that the catalogue matches the values it keeps.
        ParameterTable& t = m_project.parameters;
        // Only the first range entry of each full-load-current row is saved, since that is the
        // only entry the recompute changes.
        std::vector<std::pair<int, TPrmRange>> saved;
        for (TDependencyIndex role : {deiMotorFla, deiMotorFla2}) {
            const int n = t.roleRow(role);
            if (n > 0 && !t.row(n)->Range_Step.Ranges.empty())
                saved.emplace_back(n, t.row(n)->Range_Step.Ranges.front());
        }
        recomputeMotorCurrentRangesFromReadColumn();
        // When the user cancels the range check, the read fails; values already put back stay put
        // back, but the ranges return to their state before the read.
        if (!checkRanges()) {
            for (const auto& [n, range] : saved)
                t.row(n)->Range_Step.Ranges.front() = range;
            return false;
        }
    }

    // With a PARAMETERS section both values were already checked; these messages cover a file that
    // has none.
    if (!m_info.modelSeen)
        m_prompter.error(msg::ModelMissing);
    if (!m_info.flashSeen)
        m_prompter.error(msg::FlashMissing);
    return m_info.modelSeen && m_info.flashSeen;
}

ParameterFileReader::LineOutcome ParameterFileReader::parameterLine(const QString& t, int lineNumber, bool store)
{
    // Lines shorter than four characters, and lines that start with a separator and so have no
    // key, are passed over without a message.
    if (t.size() < 4 || isKeySeparator(t[0]))
        return LineOutcome::Ok;
    QString key, value;
    bool inValue = false, ended = false;
    const qsizetype n = std::min<qsizetype>(t.size(), kParameterLineScan);
    // Only the first kParameterLineScan characters are scanned. Trailing text after the ";"
    // (units, title, item text) is never read. Example: "P01 = 5;" gives the key "P01 " and then
    // stops at the blank after "=", so the line is an error.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (!inValue) {
            if (isKeySeparator(c))
                inValue = true;
            else
                key += c;
        } else if (isValueChar(c)) {
            value += c;
        } else if (c == u';' && !value.isEmpty()) {
            ended = true;
            break;
        } else {
            break;
        }
    }
    if (!ended) {
        // m_acknowledged is never cleared by readLines, so within one reader a line the user
        // already confirmed is skipped quietly on any later read.
        if (m_acknowledged.contains(lineNumber))
            return LineOutcome::Skipped;
        if (m_beep)
            m_beep();
        // Any answer but Ok, Cancel included, stops the whole read and readLines returns false.
        if (m_prompter.message(MsgKind::Warning, msg::lineError(lineNumber), mbOk | mbCancel, mbOk) != mbOk)
            return LineOutcome::Stop;
        m_acknowledged.insert(lineNumber);
        return LineOutcome::Skipped;
    }
    if (!store)
        return LineOutcome::Ok;
    // An unknown key is skipped silently; it does not count as an error.
    const int row = m_rowsBySaveId.value(key.toUpper(), -1);
    if (row < 0)
        return LineOutcome::Ok; // a row this catalogue does not have
    // A value carries no more decimals than the file (and the starter's register) can hold, so
    // that what is saved again reads back as the same setting.
    fixed_t v = Fixed::parse(value).value_or(Fixed(0)).raw();
    const int decimals = FileDecimals(m_project.parameters.row(row)->Range_Step.Divisor);
    // The raw value has four decimals. Example: a row with one decimal gives unit = 1000. 12.35
    // (raw 123500) becomes 123.5 units, which rounds half to even to 124, giving 12.4, while 12.25
    // gives 122.5, rounding to 122 and giving 12.2.
    if (decimals < 4) {
        fixed_t unit = 1;
        for (int k = decimals; k < 4; ++k)
            unit *= 10;
        v = divRoundHalfEven(v, unit) * unit;
    }
    // Each register has its own line, so the value goes to this row alone, also for the rows of a
    // multi-register value.
    m_project.parameters.row(row)->Value_Index[ReadColumn] = v;
    return LineOutcome::Ok;
}

namespace {
// Inside the row's limits, or its disabled value. A stepped row's value must also lie on its
// step grid: an Overload Class of 7 with steps of 5 is no setting the starter knows.
bool insideRange(const PRM_REC& r, fixed_t v)
{
    // The disabled value passes even when it lies outside the limits or off the step grid.
    if (typeHasDisabledValue(r.EDIT_TYPE) && v == r.DisabledValue)
        return true;
    if (v < r.minimum() || v > r.maximum())
        return false;
    // The grid is measured from zero on the raw value, and a step size of zero or less turns the
    // grid check off.
    if ((r.EDIT_TYPE == 12 || r.EDIT_TYPE == 13) && r.StepSize > 0 && v % r.StepSize != 0)
        return false;
    return true;
}
} // namespace

void ParameterFileReader::recomputeMotorCurrentRangesFromReadColumn()
{
    ParameterTable& t = m_project.parameters;
    // Example: a CT value of 100.0 and a service factor of 1.15 give a maximum of 86 (86.9565 with
    // its fraction dropped) and a minimum of 50, half the unit current.
    const int active = m_project.state.ControlModeColumn;
    // A rating the range check is about to put back does not get to set the ranges either.
    auto rating = [&](int row) {
        const fixed_t v = t.GetValue(row, ReadColumn);
        // Falling back to the working column keeps the rating the same one that checkRanges will
        // leave in ReadColumn.
        return insideRange(*t.row(row), v) ? v : t.GetValue(row, active);
    };
    const int sfRow = t.roleRow(deiServiceFactor);
    // Without a service-factor row, or with a factor of zero, the ranges stay as they are; the
    // zero check also avoids a division by zero.
    if (sfRow < 0)
        return;
    const fixed_t sf = rating(sfRow);
    if (sf == 0)
        return;
    const struct {
        TDependencyIndex fla, ct;
    } motors[] = {{deiMotorFla, deiCtValue}, {deiMotorFla2, deiCt2Value}};
    for (const auto& m : motors) {
        const int flaRow = t.roleRow(m.fla), ctRow = t.roleRow(m.ct);
        // A motor whose full-load-current or CT row is missing, or whose first row has no range
        // entry, is left out; the other motor is still handled.
        if (flaRow < 0 || ctRow < 0 || t.row(flaRow)->Range_Step.Ranges.empty())
            continue;
        // File values can be anything up to 1e14: work in 128 bits.
        const __int128 unitMax = rating(ctRow);
        const __int128 mx = wholePart128(unitMax * kFixedOne / sf);
        const __int128 mn = wholePart128(unitMax / 2);
        constexpr __int128 lim = std::numeric_limits<fixed_t>::max() / 4;
        // Results beyond a quarter of fixed_t's range are not stored, and that motor keeps its old
        // range.
        if (mx > lim || mx < -lim || mn > lim || mn < -lim)
            continue;
        TPrmRange& range = t.row(flaRow)->Range_Step.Ranges.front();
        range.Minimum = static_cast<fixed_t>(mn);
        range.Maximum = static_cast<fixed_t>(mx);
    }
}

bool ParameterFileReader::checkRanges()
{
    ParameterTable& t = m_project.parameters;
    const int active = m_project.state.ControlModeColumn;
    for (int n = 1; n <= t.count(); ++n) {
        PRM_REC* r = t.row(n);
        // A value over several registers is one setting: its words are checked together against
        // the combined limits (each word alone may well exceed its row's), and put back together.
        if (r->IsContinuation)
            continue;
        const bool group = typeIsMultiRegister(r->EDIT_TYPE);
        if (group ? t.ValueInRange(n, ReadColumn) : insideRange(*r, r->Value_Index[ReadColumn]))
            continue;
        const int span = group ? t.registerSpan(n) : 1;
        for (int k = 0; k < span; ++k) {
            PRM_REC* w = t.row(n + k);
            // Every register of the value goes back to the working column, so a multi-register
            // value never mixes read and working words.
            w->Value_Index[ReadColumn] = w->Value_Index[static_cast<std::size_t>(active)];
        }
        // Monitor-only rows are put back without a warning, because the user cannot set them.
        if (r->MONITOR_ONLY)
            continue;
        if (m_prompter.message(MsgKind::Warning, msg::outOfRange(r->Title), mbOk | mbCancel, mbOk) != mbOk)
            return false;
    }
    return true;
}

bool ReadParameterFile(Project& project, Prompter& prompter, const QString& path, int pass, ParameterFileInfo* info)
{
    // A fresh reader is used for each call, so line confirmations from an earlier read do not
    // carry over.
    ParameterFileReader reader(project, prompter);
    const bool ok = reader.readFile(path, pass);
    // info is filled even when the read fails, so the caller can still see the header values that
    // were read.
    if (info)
        *info = reader.info();
    return ok;
}

// --- selection and take-over ------------------------------------------------------------------

int FirmwareRowOfFlashNumber(const FirmwareTable& firmware, int flashNumber)
{
    // Flash number 0 picks the first firmware row. Otherwise the search runs from the end, so
    // among rows with the same flash number the last one wins.
    if (flashNumber == 0)
        return firmware.count() > 0 ? 0 : -1;
    for (int i = firmware.count() - 1; i >= 0; --i)
        if (firmware.row(i)->FlashNum == flashNumber)
            return i;
    return -1;
}

bool CheckFileSelection(const Project& project, Prompter& prompter, const ParameterFileInfo& info,
                        int* firmwareRow, int* modelPosition)
{
    const int fw = FirmwareRowOfFlashNumber(project.firmware, info.flashNumber);
    if (fw < 0) {
        prompter.warning(kFirmwareNotSupported);
        return false;
    }
    const int model = project.models.findModel(info.modelNumber, 0);
    // findModel answers with a 1-based position; anything below 1 means the model is not
    // supported.
    if (model < 1) {
        prompter.warning(kModelNotSupported);
        return false;
    }
    *firmwareRow = fw;
    *modelPosition = model;
    return true;
}

void ApplyFileSelection(Project& project, int firmwareRow, int modelPosition, int flashNumber, int modelNumber)
{
    ProjectState& s = project.state;
    const FLASH_REC* fw = project.firmware.row(firmwareRow);
    s.FirmwareIndex = firmwareRow;
    // The firmware row's own flash number is used when that row exists, and the file's number only
    // otherwise.
    s.FlashNumber = static_cast<std::uint16_t>(fw ? fw->FlashNum : flashNumber);
    s.ModelNumber = modelNumber;
    // ModelIndex is 0-based, while the position from CheckFileSelection is 1-based.
    s.ModelIndex = modelPosition - 1;
    project.RebuildCatalogue(false);
}

void TakeOverFileValues(Project& project)
{
    ParameterTable& t = project.parameters;
    const int col = project.state.ControlModeColumn;
    for (int n = 1; n <= t.count(); ++n) {
        // Rows that this firmware does not have keep their working values.
        if (!t.ExistsInFirmware(n))
            continue;
        const PRM_REC* r = t.row(n);
        // The head of a multi-register value stores the whole value (spread over its rows); the
        // rows that follow then store their own word again, so every word arrives as read.
        if (typeIsMultiRegister(r->EDIT_TYPE) && !r->IsContinuation)
            t.SetValue(n, col, t.GetValue(n, ReadColumn), true);
        else
            t.SetValue(n, col, r->Value_Index[ReadColumn], true);
    }
    // The full-load-current limits are rebuilt from the values just taken over, and the listener
    // then hears that the values were replaced.
    t.ApplyMotorCurrentRanges();
    if (project.onValuesReplaced)
        project.onValuesReplaced();
}

void TakeOverFileInformation(ProjectState& state, const ParameterFileInfo& info)
{
    state.ProjectName = info.projectName;
    state.UserName = info.userName;
    // All kInfoLines lines are copied, empty ones included, so lines from an earlier project do
    // not survive.
    for (int i = 0; i < kInfoLines; ++i)
        state.ProjectInfo[static_cast<std::size_t>(i)].LINE = info.info[static_cast<std::size_t>(i)];
}

// --- writing ----------------------------------------------------------------------------------

int FileDecimals(fixed_t divisor) { return DecimalsOfDivisor(divisor); }

QString ParameterLine(const Project& project, int n, QString* problem)
{
    const ParameterTable& t = project.parameters;
    const PRM_REC* r = t.row(n);
    // An empty result means the row is not written: no row, no SaveId, monitor-only, or not in
    // this firmware.
    if (!r || r->SaveId.isEmpty() || r->MONITOR_ONLY || !t.ExistsInFirmware(n))
        return {};
    const int col = project.state.ControlModeColumn;
    const fixed_t v = r->Value_Index[static_cast<std::size_t>(col)];
    // The value and ";" are padded so that the units start in the same column for every key; a
    // value longer than the padding pushes them right, since leftJustified does not cut text.
    const int width = 25 - static_cast<int>(r->SaveId.size());
    if (r->EDIT_TYPE != 1) {
        return r->SaveId + u'=' + QString(Fixed(v).toString(FileDecimals(r->Range_Step.Divisor)) + u';').leftJustified(width)
            + r->units().leftJustified(7) + r->Title;
    }
    QString item = QStringLiteral("Unknown setting");
    int index = -1;
    const DESC_REC& l = r->ValueSTR;
    // A list value is matched against each item's register value scaled to fixed point. The first
    // match wins, and with none the line says "Unknown setting" and a problem is reported.
    for (int i = 0; i < l.TOTAL; ++i)
        if (static_cast<fixed_t>(l.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne == v) {
            index = i;
            break;
        }
    if (index < 0) {
        if (problem)
            *problem = msg::settingNotFound(Fixed(v).toString(), r->Title);
    } else {
        item = l.STRARRAY[static_cast<std::size_t>(index)];
        // An item disabled in the working mode is still written with its text, but the caller is
        // told.
        if (!l.ENABLE_A[static_cast<std::size_t>(index)][static_cast<std::size_t>(col)] && problem)
            *problem = msg::settingDisabled(r->PARAMETER_ID, n);
    }
    // List values are written with no decimals, followed by the title padded to 30 characters and
    // " - " with the item text.
    return r->SaveId + u'=' + QString(Fixed(v).toString(0) + u';').leftJustified(width) + r->units().leftJustified(7)
        + r->Title.leftJustified(30) + QStringLiteral(" - ") + item;
}

namespace {
// A name or information line that reads back as a section header would end the section (and
// could even set the flash number); its brackets become parentheses.
QString safeInformationLine(const QString& line)
{
    if (!isAnySection(trimBlanks(line).toUpper()))
        return line;
    QString s = line;
    // Example: a project name "[INFO]" is written as "(INFO)".
    s.replace(u'[', u'(').replace(u']', u')');
    return s;
}
} // namespace

QStringList ParameterFileLines(const Project& project, Prompter& prompter, bool withInformation,
                               const QString& dateText, const std::function<void()>& beep)
{
    QStringList out = FileHeaderLines(project.models.modelName(project.state.ModelNumber),
                                      project.state.FlashNumber, dateText);
    out << kSectionParameters << QString();
    const ParameterTable& t = project.parameters;
    for (int n = 1; n <= t.count(); ++n) {
        QString problem;
        const QString line = ParameterLine(project, n, &problem);
        if (line.isEmpty())
            continue;
        // A problem only warns; the line is still written.
        if (!problem.isEmpty()) {
            if (beep)
                beep();
            prompter.warning(problem);
        }
        out << line;
    }
    if (withInformation) {
        const ProjectState& s = project.state;
        out << QString() << kSectionProjectName << safeInformationLine(s.ProjectName) << kSectionUserName
            << safeInformationLine(s.UserName) << QString() << kSectionInfo;
        // Trailing empty information lines are left out, while empty lines between filled ones are
        // kept so that the others keep their positions.
        int last = kInfoLines - 1;
        while (last >= 0 && s.ProjectInfo[static_cast<std::size_t>(last)].LINE.isEmpty())
            --last;
        for (int i = 0; i <= last; ++i)
            out << safeInformationLine(s.ProjectInfo[static_cast<std::size_t>(i)].LINE);
    }
    return out;
}

bool WriteParameterFileContents(const Project& project, Prompter& prompter, const QString& path,
                                bool withInformation, const std::function<void()>& beep)
{
    TextSaveFile file(path);
    if (!file.open()) {
        prompter.error(msg::WriteOpenFailed);
        return false;
    }
    // The lines are built before anything is written, so the warnings about problems are all shown
    // before the encoding check runs.
    const QStringList lines = ParameterFileLines(project, prompter, withInformation, headerDateText(QDate::currentDate()), beep);
    // Names and information lines are the user's own text; the file's code page cannot hold
    // every character, and a "?" must not replace one unannounced. Cancel leaves the old file.
    for (const QString& line : lines)
        if (!encodableText(line, TextEncoding::Windows1252)) {
            if (prompter.message(MsgKind::Warning, msg::unencodableText(line), mbOk | mbCancel, mbCancel) != mbOk)
                return false;
            break;
        }
    file.writeLines(lines);
    // A failed commit reports the path together with the file's own error text.
    if (!file.commit()) {
        prompter.error(msg::writeFailed(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace zrv
