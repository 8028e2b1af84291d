#pragma once
// The recording commands of the trend recorder: Rec. On / Rec. Off, Save, the question when the
// window closes while recording, and the CSV export. The window shows the buttons by the state
// kept here and asks every question through the Prompter.
#include "export_ring.h"
#include "prompter.h"
#include "trend_file_writer.h"

#include <QString>

namespace zrv {

namespace msg {
inline const QString PlaybackModeOnly = QStringLiteral("Option not active, playback mode only!");
inline const QString NoTrendSignals =
    QStringLiteral("No trend signals selected, please use dropdown boxes below to select signals.");
inline const QString SavePreviousRecording = QStringLiteral("Save previous recording?");
inline const QString NoRecordingToSave = QStringLiteral("No recording to save!");
inline const QString SaveRecording = QStringLiteral("Save recording?");
inline const QString SaveRecorderData = QStringLiteral("Save recorder data?");
inline const QString NoDataRecorded = QStringLiteral("No data recorded!");
inline const QString TrendExtensionWarning = QStringLiteral(
    "The Extension specified does not match the trend recorder's file extension, the program will automatically "
    "update the specified extension to the correct extension.");
inline const QString ErrorSavingTrendFile = QStringLiteral("Error saving Trend Recorder file!");
inline const QString StopTrendRecorderFirst = QStringLiteral("Stop Trend Recorder first to save data.");
inline const QString NoDataAvailable = QStringLiteral("No data available.");
// Texts of this program where the recorder had none.
inline const QString LongTermFilesSaved =
    QStringLiteral("The long-term trend files are saved already; there is no recording to save.");
inline const QString LongTermBaseMissing =
    QStringLiteral("Please choose the base file name of the long-term trend files first (\"...\").");
inline const QString RecordingInUse =
    QStringLiteral("The recording file is being written by another running ZRV Terva program.");
// Followed by "\r" and the reason the folder was refused.
inline const QString NoPrivateFolder = QStringLiteral(
    "Recording is not possible: the private folder for the recording file cannot be used.");
} // namespace msg

inline const QString kTrendSaveCaption = QStringLiteral("Save File");
inline const QString kTrendFilter = QStringLiteral("ZRV Trend Recorder Files (*.ZRVO)");
inline const QString kTrendDefaultName = QStringLiteral("ZRV PROJECT.ZRVO");
inline const QString kCsvSaveCaption = QStringLiteral("Save CSV ");
inline const QString kCsvFilter = QStringLiteral("ZRV Trend Recorder Files (*.CSV)");
inline const QString kCsvDefaultName = QStringLiteral("ZRV PROJECT.CSV");

class TrendRecording {
public:
    // workFolder holds the recording file (the private per-user folder); empty when that folder was
    // refused: recording then asks for it again and is refused with the reason, never falling
    // back to the current folder.
    TrendRecording(Prompter& prompter, const QString& workFolder, TrendClock clock = {});

    // Empty while there is no private folder.
    QString recordingFilePath() const;

    // The long-term page: taken when recording is switched on.
    void setLongTerm(bool on, const QString& baseName, int frequencyIndex);
    // The names the save dialogs propose (the project's file name, else its name).
    void setProposedNames(const QString& projectFileName, const QString& projectName);

    // Showing the window: a recording file left from before counts as an unsaved recording.
    void noteExistingRecording();

    // Rec. On. setup is what the new file's header says. False when recording did not start.
    bool RecordingClick(bool playbackOnly, bool anySignal, const TrendFileSetup& setup);
    // Rec. Off (also "Trender Off" and loading a file for playback).
    void Turn_record_off();
    // "&Save".
    void SaveRecordClick();
    // The save dialog and the copy of the recording file; true when the recording was saved.
    bool SaveScopeFile1();
    // The window closes: asks "Save recorder data?" while recording.
    void closeWindow();

    // One record from the acquisition loop; false when acquisition must stop (the messages were
    // shown and, on a write error, recording is off).
    bool WriteTrendRecord(const TrendValues& values, TrendTriggerFlags& trigger, const TrendScaling& scaling);

    // "CSV": the last samples to a CSV file; true when a file was written.
    bool CSVClick(bool acquisitionRunning, const ExportRing& ring, const std::array<QString, kTrendChannels>& titles);

    bool recording() const { return m_recording; }
    bool recordingExists() const { return m_recordingExists; }
    bool unsaved() const { return m_unsaved; }
    // Records were written to long-term files in the last recording.
    bool longTermSession() const { return m_longTermSession; }
    TrendFileWriter& writer() { return m_writer; }

    // The save-dialog name rules: another extension is replaced (warn), a missing one added.
    static QString withExtension(const QString& path, const QString& extension, bool* warn);

private:
    bool startRecording(const TrendFileSetup& setup);
    // The private folder checked again before a recording begins; false after the message.
    bool privateFolderReady();
    QString proposedName(const QString& fallback) const;
    // Asks where, fixes the extension and asks before replacing; empty when cancelled.
    QString chooseTarget(const QString& caption, const QString& filter, const QString& fallback,
                         const QString& extension);

    Prompter& m_prompter;
    QString m_workFolder;
    TrendFileWriter m_writer;
    bool m_longTermOn = false;
    QString m_longTermBase;
    int m_longTermFrequency = 0;
    QString m_projectFileName;
    QString m_projectName;
    bool m_recording = false;
    bool m_recordingExists = false;
    bool m_unsaved = false;
    bool m_longTermSession = false;
};

} // namespace zrv
