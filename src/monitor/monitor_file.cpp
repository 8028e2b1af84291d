/*
 * Writes and reads the monitor file: the common file header with an info block of the selectors'
 * texts, then three sections with one line each for the meters' signals, nodes and types. Reading
 * walks the lines through a section state, hands header lines to FileHeaderReader and needs the
 * model and flash lines before the signal section. Every failure is told through the prompter and
 * returns a default result with success false; the node section is read past, so only signal rows
 * and meter types come back.
 */
#include "monitor_file.h"

#include "file_header.h"
#include "project.h"
#include "prompter.h"
#include "text_io.h"

namespace zrv {

namespace {

// Right-aligned in two characters: 3 gives " 3", -1 gives "-1".
QString padded(int v) { return QStringLiteral("%1").arg(v, 2); }

QString saveIdOf(const SignalTable& t, int row)
{
    const PRM_REC* r = t.row(row);
    // A missing row or an empty identifier writes row 1's identifier, or an empty string when row
    // 1 does not exist either.
    if (!r || r->SaveId.isEmpty())
        r = t.row(1); // the not-used row
    return r ? r->SaveId : QString();
}

// "S1=PhsACur;S2=...;" into the meters' rows. False for a line that breaks the rules.
bool readSignalLine(const QString& line, const SignalTable& t, std::array<int, kMeterCount>& rows)
{
    QStringList parts = line.split(u';');
    // Dropping the last piece means a line with no ";" is accepted with nothing read.
    parts.removeLast(); // the text after the last ";"
    for (QString part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        QStringList pieces;
        // Empty pieces are dropped, so "S1==PhsACur" still gives two pieces.
        for (const QString& p : part.split(u'=')) {
            const QString piece = p.trimmed();
            if (!piece.isEmpty())
                pieces << piece;
        }
        if (pieces.size() != 2 || !pieces[0].startsWith(QLatin1String("S"), Qt::CaseInsensitive))
            return false;
        QString key = pieces[0];
        // Every "S" is removed, not only the first: "s2" and "SS2" both give 2.
        key.remove(QLatin1String("S"), Qt::CaseInsensitive);
        bool ok = false;
        const int n = key.toInt(&ok);
        if (!ok || n < 1 || n > kMeterCount)
            return false;
        // Older files name a signal by its number; "Kw" is kW's own identifier, not a number.
        if (const int row = t.rowOfFileIdentifier(pieces[1]))
            rows[static_cast<std::size_t>(n - 1)] = row;
    }
    return true;
}

// "M1= 0;M2= 3;M3= 2;M4= 0;": false for a line that breaks the columns or names a type other
// than 0..4 (it would break the columns of the next save).
bool readTypeLine(const QString& line, std::array<int, kMeterCount>& types)
{
    for (int k = 0; k < kMeterCount; ++k) {
        // Each group fills six columns, "M1= 0;": M, the meter digit, a two-character number at
        // offsets 3 and 4 (truncated to an int), and ";" at offset 5.
        const int c = k * 6; // column 1 of the group, 0-based
        if (line.size() < c + 6 || line[c] != u'M' || line[c + 1] != QChar(u'1' + k) || line[c + 5] != u';')
            return false;
    }
    for (int k = 0; k < kMeterCount; ++k) {
        bool ok = false;
        const double v = line.mid(k * 6 + 3, 2).trimmed().toDouble(&ok);
        const int type = ok ? static_cast<int>(v) : 0; // text that is no number reads as 0
        // A type of 5 or more fails the line even though earlier groups were already stored in
        // types.
        if (type < 0 || type >= kMeterTypeCount)
            return false;
        types[static_cast<std::size_t>(k)] = type;
    }
    return true;
}

} // namespace

QStringList MonitorFileLines(const Project& project, const MonitorFileContent& c)
{
    const SignalTable& t = project.signalTable;
    QStringList info;
    info << QString();
    for (int k = 0; k < kMeterCount; ++k)
        info << QStringLiteral("Signal %1 : %2").arg(k + 1).arg(c.signalTexts[static_cast<std::size_t>(k)]);
    info << QString();
    for (int k = 0; k < kMeterCount; ++k)
        info << QStringLiteral("Node %1 : %2").arg(k + 1).arg(c.nodeTexts[static_cast<std::size_t>(k)]);
    QStringList l = FileHeaderLines(project, info);
    QString s, n, m;
    for (int k = 0; k < kMeterCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        s += QStringLiteral("S%1=%2;").arg(k + 1).arg(saveIdOf(t, c.signalRows[i]));
        n += QStringLiteral("N%1=%2;").arg(k + 1).arg(padded(c.nodeIndexes[i]));
        m += QStringLiteral("M%1=%2;").arg(k + 1).arg(padded(c.meterTypes[i]));
    }
    // Each section heading is followed by a blank line, its single data line and, except for the
    // last section, another blank line.
    l << kSectionMonitorSignals << QString() << s << QString() << kSectionMonitorNodes << QString() << n << QString()
      << kSectionMeterTypes << QString() << m;
    return l;
}

bool WriteMonitorFile(const QString& path, const Project& project, const MonitorFileContent& content, QString* error)
{
    TextSaveFile f(path);
    if (!f.open()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.writeLines(MonitorFileLines(project, content));
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

MonitorFileResult ReadMonitorFile(const QString& path, const Project& project, Prompter& prompter)
{
    QStringList lines;
    // Any load status other than Ok gives only the FILE ERROR warning and a result with success
    // false.
    if (loadTextLines(path, kMaxParameterFileBytes, lines) != TextLoadStatus::Ok) {
        prompter.message(MsgKind::Warning, monfilemsg::FileError, mbOk);
        return {};
    }
    return ReadMonitorLines(lines, project, prompter);
}

MonitorFileResult ReadMonitorLines(const QStringList& lines, const Project& project, Prompter& prompter)
{
    enum class Own { None, Ignored, Signals, Types };
    const SignalTable& t = project.signalTable;
    FileHeaderReader header(project.models);
    MonitorFileResult r;
    std::array<int, kMeterCount> rows{};
    std::array<int, kMeterCount> types{};
    Own own = Own::None;
    auto errorLine = [&](int lineNumber) {
        // The prompter's answer is not used: either button ends the read with a default result.
        prompter.message(MsgKind::Confirmation, monfilemsg::ErrorInLine(lineNumber), mbOk | mbCancel);
        return MonitorFileResult{};
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString line = trimBlanks(lines[i]);
        const QString upper = line.toUpper();
        // Header sections are checked first; a line the header reader takes as a section start
        // ends any section of this file.
        if (header.enterSection(upper)) {
            own = Own::None;
            continue;
        }
        // The info block and the node section are read past: their lines are ignored until the
        // next section heading.
        if (upper == QLatin1String("[INFO]") || upper == kSectionMonitorNodes) {
            header.leaveSection();
            own = Own::Ignored;
            continue;
        }
        if (upper == kSectionMonitorSignals) {
            header.leaveSection();
            if (!header.flashSeen() || !header.modelSeen()) {
                if (!header.flashSeen())
                    prompter.error(monfilemsg::FlashBeforeSignals);
                if (!header.modelSeen())
                    prompter.error(monfilemsg::TypeBeforeSignals);
                // This third message follows whenever no signal line has been read yet.
                if (!r.signalsRead)
                    prompter.error(monfilemsg::SignalsBeforeData);
                return {};
            }
            own = Own::Signals;
            continue;
        }
        if (upper == kSectionMeterTypes) {
            header.leaveSection();
            own = Own::Types;
            continue;
        }
        if (header.inHeaderSection()) {
            // Only the starter-type and flash-number sections go to the header reader; lines of
            // other header sections are skipped.
            if (header.section() != FileHeaderReader::StarterType && header.section() != FileHeaderReader::FlashNo)
                continue;
            switch (header.takeLine(line, lines[i])) {
            case FileHeaderReader::ModelLineError: prompter.error(monfilemsg::TypeLineError); return {};
            case FileHeaderReader::FlashLineError: prompter.error(monfilemsg::FlashLineError); return {};
            default: break;
            }
            continue;
        }
        if (own == Own::Signals) {
            if (line.isEmpty())
                continue;
            if (!readSignalLine(line, t, rows))
                return errorLine(lineNumber);
            r.signalsRead = true;
        } else if (own == Own::Types) {
            // A type line needs at least 24 characters, four groups of six; shorter lines, blank
            // ones included, are skipped.
            if (line.size() <= 23)
                continue;
            if (!readTypeLine(line, types))
                return errorLine(lineNumber);
            r.typesRead = true;
        }
    }
    // Checked in this order, so a file missing both the model and the flash number reports only
    // the model.
    if (!header.modelSeen()) {
        prompter.error(monfilemsg::TypeMissing);
        return {};
    }
    if (!header.flashSeen()) {
        prompter.error(monfilemsg::FlashMissing);
        return {};
    }
    // The type section is optional: without it typesRead stays false and meterTypes are all 0.
    if (!r.signalsRead) {
        prompter.error(monfilemsg::SignalsMissing);
        return {};
    }
    r.success = true;
    r.signalRows = rows;
    r.meterTypes = types;
    return r;
}

} // namespace zrv
