#pragma once
// The small windows of trend playback: the "Trend File" chooser (TOscTransfer) and the loading
// window with its "&Abort" (TLoadTrendWindow).
#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zrv {

namespace trendmsg {
inline const QString DataFileMissing = QStringLiteral("Data file does not exist.");
inline const QString NoPlaybackSignals = QStringLiteral("NO PLAYBACK SIGNALS SELECTED!");
inline const QString PlaybackFirmwareNotSupported = QStringLiteral("Firmware Version not supported by program.");
inline const QString PlaybackTypeNotSupported = QStringLiteral("ZRV type not supported by program.");
inline const QString OpenTrendCaption = QStringLiteral("Open ZRV Trend Recorder Files");
inline const QString SeriesFilesLeftOut =
    QStringLiteral("These files of the series were recorded with other signals or could not be read and are not shown:");
} // namespace trendmsg

// "Trend File": where the trend data to play back come from.
class TOscTransfer : public QDialog {
    Q_OBJECT
public:
    enum Choice { OpenFromDisk = 0, LastRecording = 1, Cancel = 2 };
    explicit TOscTransfer(QWidget* parent = nullptr);
    // Shows the dialog modally.
    Choice choose();

private:
    Choice m_choice = Cancel;
};

// "Please wait loading Trend Recorder file..." with the progress of the read and "&Abort".
class TLoadTrendWindow : public QDialog {
    Q_OBJECT
public:
    explicit TLoadTrendWindow(QWidget* parent = nullptr);
    // Shows percent (a negative one leaves the bar) and lets the window system work now and then,
    // so that "&Abort" is heard. False once aborted.
    bool progress(int percent);
    bool aborted() const { return m_aborted; }
    QPushButton* abortButton() const { return m_abort; }
    QProgressBar* progressBar() const { return m_bar; }

private:
    QProgressBar* m_bar = nullptr;
    QPushButton* m_abort = nullptr;
    QElapsedTimer m_sinceEvents;
    bool m_aborted = false;
};

} // namespace zrv
