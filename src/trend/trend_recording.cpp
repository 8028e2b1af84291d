/*
 * Manages the trend recording for the window. It decides where records go (the fixed recording
 * file in the private work folder, or the writer's long-term files), starts and stops the writer,
 * and copies a finished recording to a file the user picks. m_unsaved marks a recording file
 * holding records that have not been copied out. Rec. On, Save, closing the window and write
 * errors read and set it, so an unsaved recording is offered for saving before it would be
 * overwritten. Long-term sessions never set it.
 */
#include "trend_recording.h"

#include "parameter_file_commands.h" // msg::replaceQuestion
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zrv {

TrendRecording::TrendRecording(Prompter& prompter, const QString& workFolder, TrendClock clock)
    : m_prompter(prompter), m_workFolder(workFolder), m_writer(std::move(clock))
{
}

QString TrendRecording::recordingFilePath() const
{
    // Without the folder a bare name would mean the current folder.
    if (m_workFolder.isEmpty())
        return {};
    return QDir(m_workFolder).filePath(kRecordingFileName);
}

// With no folder yet, it takes the private one; otherwise it checks the set folder and forgets it
// on failure. The warning carries the reason those calls gave.
bool TrendRecording::privateFolderReady()
{
    QString why;
    if (m_workFolder.isEmpty())
        m_workFolder = PrivateWorkFolder(&why);
    else if (!EnsurePrivateFolder(m_workFolder, &why))
        m_workFolder.clear();
    if (!m_workFolder.isEmpty())
        return true;
    m_prompter.warning(msg::NoPrivateFolder + u'\r' + why);
    return false;
}

void TrendRecording::setLongTerm(bool on, const QString& baseName, int frequencyIndex)
{
    m_longTermOn = on;
    m_longTermBase = baseName;
    m_longTermFrequency = frequencyIndex;
}

void TrendRecording::setProposedNames(const QString& projectFileName, const QString& projectName)
{
    m_projectFileName = projectFileName;
    m_projectName = projectName;
}

// A recording file left from before counts as unsaved, so the first Rec. On asks before
// overwriting it.
void TrendRecording::noteExistingRecording()
{
    if (QFileInfo::exists(recordingFilePath())) {
        m_recordingExists = true;
        m_unsaved = true;
    }
}

// A dot after the last slash marks an extension to replace, and warn is set when it differs,
// compared with case. For example, "/d/run.zrvo" with ".ZRVO" gives "/d/run.ZRVO" and a warning,
// "/d/run" gives "/d/run.ZRVO" silently, and "/d.x/run" gives "/d.x/run.ZRVO".
QString TrendRecording::withExtension(const QString& path, const QString& extension, bool* warn)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    *warn = dot > slash && path.mid(dot) != extension;
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString TrendRecording::proposedName(const QString& fallback) const
{
    if (!m_projectFileName.isEmpty())
        return m_projectFileName;
    if (!m_projectName.isEmpty())
        return m_projectName;
    return fallback;
}

QString TrendRecording::chooseTarget(const QString& caption, const QString& filter, const QString& fallback,
                                     const QString& extension)
{
    FileDialogRequest request;
    request.caption = caption;
    request.filter = filter;
    request.fileName = proposedName(fallback);
    const QString chosen = m_prompter.saveFileName(request);
    if (chosen.isEmpty())
        return QString();
    bool warn = false;
    const QString path = withExtension(chosen, extension, &warn);
    if (warn)
        m_prompter.warning(msg::TrendExtensionWarning);
    // An existing target is replaced only on an explicit Yes; any other answer returns empty, as a
    // cancelled dialog does.
    if (QFileInfo::exists(path) &&
        m_prompter.message(MsgKind::Warning, msg::replaceQuestion(path), mbYes | mbNo, mbNo) != mbYes)
        return QString();
    return path;
}

bool TrendRecording::startRecording(const TrendFileSetup& setup)
{
    const QString path = m_longTermOn ? m_writer.LongTermFileName() : recordingFilePath();
    m_writer.clearFilesBegun();
    if (!m_writer.BeginTrendFile(path, setup)) {
        m_prompter.warning(msg::TrendFileError);
        return false;
    }
    m_recording = true;
    m_recordingExists = true;
    // A new file holds no records yet, so nothing is unsaved until a record is written.
    // m_longTermSession keeps the mode this session began in; Save and closing the window go by it
    // even if setLongTerm changes meanwhile.
    m_unsaved = false;
    m_longTermSession = m_longTermOn;
    return true;
}

bool TrendRecording::RecordingClick(bool playbackOnly, bool anySignal, const TrendFileSetup& setup)
{
    if (playbackOnly) {
        m_prompter.information(msg::PlaybackModeOnly);
        return false;
    }
    if (!anySignal) {
        m_prompter.information(msg::NoTrendSignals);
        return false;
    }
    // A further click while recording changes nothing and reports success.
    if (m_recording)
        return true;
    // The writer takes the current long-term settings on every start, also when long-term is off.
    m_writer.setLongTerm(m_longTermOn, m_longTermBase, m_longTermFrequency);
    if (m_longTermOn) {
        // Without a base name the files would land in whatever folder the program runs in.
        if (m_longTermBase.trimmed().isEmpty() || !QFileInfo(m_longTermBase).isAbsolute()) {
            m_prompter.information(msg::LongTermBaseMissing);
            return false;
        }
        return startRecording(setup);
    }

    if (!privateFolderReady())
        return false;
    if (TrendFileWriter::lockedByOther(recordingFilePath())) {
        m_prompter.warning(msg::RecordingInUse);
        return false;
    }
    m_recordingExists = QFileInfo::exists(recordingFilePath());
    // The writer's file is closed whatever the answer, before any copy is made. Cancel starts
    // nothing, and Yes followed by a failed or cancelled save starts nothing either, so the file
    // is not overwritten; No lets the new recording overwrite it.
    if (m_recordingExists && m_unsaved) {
        const MsgButton b = m_prompter.message(MsgKind::Information, msg::SavePreviousRecording, mbYes | mbNo | mbCancel);
        m_writer.CloseTrendFile();
        if (b == mbCancel)
            return false;
        // A recording that was not saved after all is not overwritten.
        if (b == mbYes && !SaveScopeFile1())
            return false;
    }
    return startRecording(setup);
}

void TrendRecording::Turn_record_off()
{
    m_recording = false;
    m_writer.CloseTrendFile();
}

void TrendRecording::SaveRecordClick()
{
    // While a long-term session runs, m_unsaved stays false, so a click then ends in the
    // no-recording message.
    if (m_longTermSession && !m_recording) {
        m_prompter.information(msg::LongTermFilesSaved);
        return;
    }
    if (!m_recordingExists || !m_unsaved) {
        m_prompter.information(msg::NoRecordingToSave);
        return;
    }
    if (m_prompter.message(MsgKind::Information, msg::SaveRecording, mbYes | mbNo) != mbYes)
        return;
    // Saving ends the recording, and the writer's file is closed before it is copied.
    m_writer.CloseTrendFile();
    m_recording = false;
    SaveScopeFile1();
}

bool TrendRecording::SaveScopeFile1()
{
    // A cancelled dialog or a "No" to replacing leaves the recording unsaved: the next Rec. On
    // asks again before it overwrites it.
    const QString target = chooseTarget(kTrendSaveCaption, kTrendFilter, kTrendDefaultName, u'.' + kTrendExtension);
    // Existence is read again so that the next Rec. On asks about the file only if it is still
    // there.
    if (target.isEmpty()) {
        m_recordingExists = QFileInfo::exists(recordingFilePath());
        return false;
    }
    // The recording file stays where it is (playback of the last recording reads it); the
    // target is written beside itself and replaces an older file only once complete.
    QFile source(recordingFilePath());
    QSaveFile out(target);
    bool ok = source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    // Copies in blocks of 1 MiB, and an empty read before the end counts as a failure. QSaveFile
    // replaces the target only when commit succeeds.
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    if (!ok || !out.commit()) {
        out.cancelWriting();
        m_prompter.warning(msg::ErrorSavingTrendFile);
        return false;
    }
    m_unsaved = false;
    return true;
}

void TrendRecording::closeWindow()
{
    if (!m_recording)
        return;
    // Long-term files need no save question.
    if (m_longTermSession) {
        // Every long-term file is complete on the disk already.
        Turn_record_off();
        return;
    }
    const MsgButton b = m_prompter.message(MsgKind::Information, msg::SaveRecorderData, mbYes | mbNo);
    // The recording is turned off before any save, so the file is closed when copied. If nothing
    // was written since Rec. On, Yes only reports that no data was recorded.
    Turn_record_off();
    if (b != mbYes)
        return;
    if (m_unsaved)
        SaveScopeFile1();
    else
        m_prompter.information(msg::NoDataRecorded);
}

bool TrendRecording::WriteTrendRecord(const TrendValues& values, TrendTriggerFlags& trigger,
                                      const TrendScaling& scaling)
{
    // Not recording is no failure, so the loop goes on sampling.
    if (!m_recording)
        return true;
    switch (m_writer.WriteTrendRecord(values, trigger, scaling)) {
    case TrendFileWriter::WriteResult::Written:
        if (!m_longTermSession)
            m_unsaved = true;
        return true;
    // Full warns and returns false, which ends the loop with RecordStopped; m_recording is not
    // cleared here.
    case TrendFileWriter::WriteResult::Full:
        m_prompter.warning(msg::TrendRecorderFull);
        return false;
    case TrendFileWriter::WriteResult::WriteError:
        m_prompter.warning(msg::TrendFileError);
        Turn_record_off();
        // The file stays worth saving when records reached it before the error; long-term files
        // never count as unsaved.
        m_unsaved = !m_longTermSession && m_writer.recordCount() > 0;
        return false;
    case TrendFileWriter::WriteResult::NewFileFailed:
        m_prompter.warning(msg::TrendFileError);
        m_prompter.warning(msg::TrendRecorderFull);
        Turn_record_off();
        return false;
    }
    return false;
}

bool TrendRecording::CSVClick(bool acquisitionRunning, const ExportRing& ring,
                              const std::array<QString, kTrendChannels>& titles)
{
    // The export ring is written only once acquisition has stopped.
    if (acquisitionRunning) {
        m_prompter.warning(msg::StopTrendRecorderFirst);
        return false;
    }
    if (ring.isEmpty()) {
        m_prompter.warning(msg::NoDataAvailable);
        return false;
    }
    // The CSV target gets ".CSV", with the same extension warning and replace question as a trend
    // file.
    const QString target = chooseTarget(kCsvSaveCaption, kCsvFilter, kCsvDefaultName, QStringLiteral(".CSV"));
    if (target.isEmpty())
        return false;
    if (!WriteTrendCsv(target, ring, titles)) {
        m_prompter.warning(msg::TrendFileError);
        return false;
    }
    return true;
}

} // namespace zrv
