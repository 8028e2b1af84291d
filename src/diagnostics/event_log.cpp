/*
 * Keeps the status window's event log as a list of lines and handles its file traffic: the
 * automatic file, loaded on show and written on close, and the user's open, save and clear
 * actions, which run through the Prompter's dialogs and questions. One unsaved flag ties these
 * together. append and a changing setLines set it, while a successful loadFile, save or clear
 * resets it. open and clear ask before discarding lines while the flag is set. Every read and
 * write goes through the text-file helpers as Windows-1252 lines.
 */
#include "event_log.h"

#include "file_header.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace zrv {

QStringList NewEventLog(const QDate& date)
{
    return {logmsg::FirstLine, logmsg::DatePrefix + headerDateText(date)};
}

QStringList ParseEventLog(const QByteArray& bytes)
{
    return splitTextLines(bytes, TextEncoding::Windows1252);
}

QString AutomaticEventLogPath(const QString& programFolder)
{
    if (!programFolder.isEmpty()) {
        // Writable means a file can really be made there, whatever the folder's mode bits say.
        const QString existing = QDir(programFolder).filePath(logmsg::AutomaticFileName);
        // An existing writable file is reused; one that exists but cannot be written, or is not a
        // regular file, sends the log to the data folder instead.
        if (QFileInfo(existing).isFile() && QFileInfo(existing).isWritable())
            return existing;
        // The probe is a real temporary file opened in the folder and removed when it goes out of
        // scope, and it is opened only when no file of that name exists yet.
        QTemporaryFile probe(QDir(programFolder).filePath(QStringLiteral("zrvlog-probe-XXXXXX")));
        if (!QFileInfo::exists(existing) && probe.open())
            return existing;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return QDir(data).filePath(logmsg::AutomaticFileName);
}

QString EventLogFileName(const QString& chosen, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const QFileInfo fi(chosen);
    const QString suffix = fi.suffix();
    if (suffix.compare(logmsg::Extension.mid(1), Qt::CaseInsensitive) == 0)
        return chosen;
    // Because && binds tighter than ||, a name with no suffix, or a name like ".hidden" whose
    // suffix is the whole name, gets the extension appended: "report" becomes "report.ZRVLog" and
    // ".hidden" becomes ".hidden.ZRVLog".
    if (suffix.isEmpty() || fi.fileName().startsWith(u'.') && fi.completeBaseName().isEmpty())
        return chosen + logmsg::Extension;
    if (replaced)
        *replaced = true;
    // Only the last suffix is replaced, so "a.b.txt" becomes "a.b.ZRVLog".
    return chosen.left(chosen.size() - suffix.size() - 1) + logmsg::Extension;
}

QString ProposedEventLogName(const QString& projectFileName, const QString& projectName)
{
    // completeBaseName drops only the last suffix, so "plant.v2.zrv" proposes "plant.v2.ZRVLog".
    QString base = !projectFileName.isEmpty() ? QFileInfo(projectFileName).completeBaseName()
                                              : (!projectName.isEmpty() ? projectName : QStringLiteral("ZRV PROJECT"));
    return base + logmsg::Extension;
}

void EventLog::setLines(const QStringList& lines)
{
    // Only a real change marks the log unsaved; setting equal lines never clears the flag.
    if (lines != m_lines)
        m_unsaved = true;
    m_lines = lines;
}

void EventLog::loadAutomatic(const QString& path, const QDate& today)
{
    m_unsaved = false;
    if (QFileInfo(path).isFile() && loadFile(path)) {
        // What earlier sessions gathered here exists nowhere else until it is saved to a file.
        m_unsaved = m_lines.size() > NewEventLog(today).size();
        return;
    }
    // A missing or unreadable file is replaced by a new log written straight back to path.
    m_lines = NewEventLog(today);
    saveAutomatic(path);
}

void EventLog::saveAutomatic(const QString& path) const
{
    // Writing the automatic file leaves the unsaved flag as it is, since that file is not one the
    // user saved.
    saveFile(path);
}

void EventLog::append(const QStringList& lines)
{
    m_lines << lines;
    m_unsaved = true;
}

bool EventLog::loadFile(const QString& path)
{
    QStringList lines;
    // On failure, including a file over 16 MiB, the current lines and flag stay untouched.
    if (!readTextLines(path, lines, kMaxEventLogBytes, TextEncoding::Windows1252))
        return false;
    m_lines = lines;
    m_unsaved = false;
    return true;
}

bool EventLog::saveFile(const QString& path) const
{
    return writeTextLines(path, m_lines, TextEncoding::Windows1252);
}

bool EventLog::mayReplace()
{
    if (!m_unsaved)
        return true;
    // The question defaults to No, so dismissing it keeps the lines.
    return m_prompter.message(MsgKind::Confirmation, logmsg::ReplaceLogQuestion, mbYes | mbNo, mbNo) == mbYes;
}

bool EventLog::open(const QString& folder)
{
    if (!mayReplace())
        return false;
    FileDialogRequest r;
    r.caption = logmsg::OpenTitle;
    r.folder = folder;
    r.fileName = QStringLiteral("*.ZRVLog");
    r.filter = logmsg::Filter;
    const QString path = m_prompter.openFileName(r);
    if (path.isEmpty())
        return false;
    if (!loadFile(path)) {
        m_prompter.error(logmsg::OpenFailed);
        return false;
    }
    return true;
}

bool EventLog::save(const QString& proposed)
{
    FileDialogRequest r;
    r.caption = logmsg::SaveTitle;
    r.fileName = proposed;
    r.filter = logmsg::Filter;
    QString path = m_prompter.saveFileName(r);
    if (path.isEmpty())
        return false;
    bool replaced = false;
    // The extension rule runs before the exists check, so the replace question is asked for the
    // name that is actually written.
    path = EventLogFileName(path, &replaced);
    if (replaced)
        m_prompter.warning(logmsg::ExtensionChanged);
    if (QFileInfo::exists(path)
        && m_prompter.message(MsgKind::Warning, path + logmsg::ReplaceSuffix, mbYes | mbNo, mbNo) != mbYes)
        return false;
    if (!saveFile(path)) {
        m_prompter.error(logmsg::SaveFailed);
        return false;
    }
    m_unsaved = false;
    return true;
}

bool EventLog::clear(const QDate& today)
{
    if (!mayReplace())
        return false;
    m_lines = NewEventLog(today);
    m_unsaved = false;
    return true;
}

} // namespace zrv
