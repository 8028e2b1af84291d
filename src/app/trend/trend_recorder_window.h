#pragma once
// The trend recorder (TTrender, "Trend Recorder"): six channels, each a signal of a node drawn in
// its colour and width, on one strip chart that carries both the actual values (chart channels
// 0..5) and their percentages of full scale (6..11); "Trender On" runs the acquisition loop inside
// the command, gated by the trigger; Rec. On / Rec. Off / Save write the recording and the trend
// file. Opened offline the window is a playback window only.
#include "chart_data.h"
#include "export_ring.h"
#include "frame_clock.h"
#include "live_window.h"
#include "long_term_schedule.h"
#include "project.h"
#include "prompter.h"
#include "report_export.h"
#include "settings_store.h"
#include "trend_loop.h"
#include "trend_recording.h"
#include "trend_settings.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDial;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QButtonGroup;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QSlider;
class QTabWidget;

namespace zrv {

class LedLamp;
class MailSender;
class StripChart;
class TLoadTrendWindow;
class TSerialSetup;
class TUserInformation2;
struct MailSettings;
enum class ChartMode;
namespace report {
struct Report;
}

namespace trendmsg {
inline const QString Offline = QStringLiteral(
    "You are currently OFFLINE, in order to use the trend recorder real-time you must first establish communication "
    "with the unit.\rSelect the \"Go Online\" option from the main window to establish communication.");
inline const QString ScanFirst = QStringLiteral("Please scan network first!");
inline const QString CommFailed = QStringLiteral("Communication failed, Trend recorder stopped!, Press Start to Retry.");
using livemsg::CommLost;
inline const QString DemoOffline = QStringLiteral("Demo mode can only be used offline.");
using livemsg::ScanQuestion;
inline const QString MinimumExceedsMaximum = QStringLiteral("Minimum level exceeds maximum level.");
inline const QString SelectBaseFileName = QStringLiteral("Select Base File Name");
using livemsg::NoNetwork;
inline const QString SampleRateText =
    QStringLiteral("Example: Sample rate set to 4 means that 1 out of 4 samples is stored.");
} // namespace trendmsg

class TTrender : public LiveWindow {
    Q_OBJECT
public:
    // settingsFile empty: the user's settings file; workFolder empty: the private working folder.
    TTrender(Project& project, TSerialSetup& link, Prompter& prompter, QWidget* parent = nullptr,
             const QString& settingsFile = QString(), const QString& workFolder = QString());
    ~TTrender() override;

    // Where "Trender On" reads from; empty: the starter over the link (tests put a source of
    // their own here to run a long acquisition in seconds).
    std::function<std::unique_ptr<SampleSource>()> makeSource;
    // The custom-rate dialog; the default asks with an input dialog. Returns the rate or 0 (cancel).
    std::function<int(int current)> askCustomRate;

    // Shown modally (FormShow, FormActivate ... FormClose).
    int execute();
    void FormShow();
    void FormActivate();
    // The window closed: acquisition off, timers stopped, settings written.
    void FormClose();

    // Commands.
    void StartBClick();
    void StopBClick();
    void RecordingClick();
    void Turn_record_off();
    void SaveRecordClick();
    void ClearBClick();
    void DemoModeClick();
    void CustRateClick();
    void CloseBClick();
    void SigColorxMouseDown(int signal);
    void btnLongTermFileClick();
    // The automatic start/stop list and date edits of long-term trending (the edits' rules run
    // when an edit is left).
    void LongTermStartModeChange(int item);
    void LongTermStartEdited();
    void LongTermStopEdited();
    void CSVClick();
    // "Signal Colors" (TSigColor): six swatches, each changed and stored at once.
    void SetSignalColorsClick();
    // The colour dialog; the default is QColorDialog. Returns an invalid colour on cancel.
    std::function<QColor(const QColor& current)> chooseColor;
    void SampleBoxChange(int item);
    void TIMEBASEChange();
    void SignalChange(int signal);
    void S1CCClick(int signal);

    // The chart.
    void Plot_Array(int mode, int signal, fixed_t value, fixed_t maximum, fixed_t minimum);
    void ResetYAxis(bool reset);
    void Osc1_ClearData();

    QString statusPanel1() const;
    QString statusPanel2() const;

    // ---- for the tests and the screenshots -----------------------------------------------------
    TrendLoop& loop() { return m_loop; }
    TrendRecording& recording() { return *m_recording; }
    const ChartData& chartData() const { return m_data; }
    StripChart* chart() const { return m_chart; }
    bool running() const { return m_starting || m_loop.running() || m_demoTimer.isActive(); }
    bool demoRunning() const { return m_demoTimer.isActive(); }
    bool playbackOnly() const { return m_playbackOnly; }
    QComboBox* signalSelector(int n) const { return ch(n).signal; }
    QComboBox* nodeSelector(int n) const { return ch(n).node; }
    QCheckBox* onOffBox(int n) const { return ch(n).onOff; }
    QLabel* valueLabel(int n) const { return ch(n).value; }
    QLabel* scaleLabel(int n) const { return ch(n).scale; }
    QComboBox* widthSelector(int n) const { return ch(n).width; }
    QComboBox* triggerChannel() const { return m_triggerChannel; }
    QComboBox* edge() const { return m_edge; }
    QLineEdit* triggerLevel() const { return m_triggerLevel; }
    QCheckBox* singleShot() const { return m_singleShot; }
    QComboBox* sampleBox() const { return m_sampleBox; }
    QComboBox* timeBase() const { return m_timeBase; }
    QDial* knob() const { return m_knob; }
    QLabel* timeBaseLabel() const { return m_timeBaseLabel; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* recordOnButton() const { return m_recOn; }
    QPushButton* recordOffButton() const { return m_recOff; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* csvButton() const { return m_csv; }
    QCheckBox* realValuesBox() const { return m_realVal; }
    QCheckBox* legendBox() const { return m_legend; }
    QCheckBox* longTermBox() const { return m_longTerm; }
    QComboBox* longTermFrequency() const { return m_longTermFreq; }
    QLabel* longTermFileLabel() const { return m_longTermFileValue; }
    QComboBox* longTermStartMode() const { return m_longTermStartMode; }
    QDateTimeEdit* longTermStartEdit() const { return m_longTermStart; }
    QDateTimeEdit* longTermStopEdit() const { return m_longTermStop; }
    const LongTermDates& longTermDates() const { return m_longTermDates; }
    QLineEdit* scaleMinimum(int n) const { return m_scales[static_cast<std::size_t>(n - 1)].minimum; }
    QLineEdit* scaleMaximum(int n) const { return m_scales[static_cast<std::size_t>(n - 1)].maximum; }
    const SampleDivider& divider() const { return m_divider; }
    const ExportRing& exportRing() const { return m_ring; }
    const YAxisScaler& yAxis() const { return m_y; }
    const TrendSettings& trendSettings() const { return m_settings; }
    // The clock of the acquisition and of the automatic start (tests); empty: the system's.
    void setClock(std::function<QDateTime()> clock)
    {
        m_clock = clock;
        m_loop.clock = std::move(clock);
    }

    // ---- playback ----
    // "&Playback": the "Trend File" chooser, then the last recording or a file from disk.
    void PlaybackClick();
    // Loads a trend file (or, when the user agrees, the long-term series it belongs to) for
    // playback; interactive shows the loading window. True when the file was loaded.
    bool LoadTrendFile(const QString& path, bool interactive);
    void FASTREVERSE();
    void REVNORMAL();
    void FWDNORMAL();
    void FASTFORWARD();
    void HOME();
    void AUTOMATIC();
    void PLAYBACKBARChange(int position);
    // "Fit All": the whole playback (or whatever the chart holds) in one window.
    void FitAllClick();
    // A file handed over by the main window, loaded at the next activation.
    void setFileToLoad(const QString& path)
    {
        m_strFileToLoad = path;
        m_lastLoadOk = false;
    }
    QString fileToLoad() const { return m_strFileToLoad; }
    bool lastLoadSucceeded() const { return m_lastLoadOk; }
    // The project's Save As, for the save question before a file of another firmware replaces
    // the parameters; true when saved. Unset: the project cannot be saved from here.
    std::function<bool()> saveProject;
    // The "Trend File" chooser; the default is the TOscTransfer dialog. Returns 0 "&Open Trend file
    // from disk", 1 "&Playback last recording", anything else "&Cancel".
    std::function<int()> chooseTrendSource;
    // Told the percentage as a load proceeds, while the loading window is up.
    std::function<void(int percent)> loadProgressed;
    bool playbackActive() const { return m_playback; }
    bool automaticPlayback() const { return m_autoPlayback; }
    int playbackLines() const { return m_playLines; }
    double playbackFirstTime() const { return m_playFirst; }
    double playbackLastTime() const { return m_playLast; }
    int playbackTimerInterval() const;
    QStringList playbackFiles() const { return m_playFiles; }
    QSlider* playbackBar() const { return m_playBar; }
    QSlider* speedBar() const { return m_speedBar; }
    QLCDNumber* positionReadout() const { return m_posReadout; }
    QPushButton* playbackOpenButton() const { return m_playOpen; }
    TLoadTrendWindow* loadWindow() const { return m_loadWindow; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void networkScanned() override { fillNodeSelectors(); }
    report::Report liveReport() override { return buildTrendReport(); }
    LiveReportTexts liveReportTexts() const override;
    QString mailFolder() const override { return reportFolder(); }

private:
    struct Channel {
        QCheckBox* onOff = nullptr;
        QComboBox* signal = nullptr;
        QComboBox* node = nullptr;
        QPushButton* swatch = nullptr;
        QComboBox* width = nullptr;
        QLabel* value = nullptr;
        QLabel* scale = nullptr;
        fixed_t maximum = 0;
        fixed_t minimum = 0;
        QString units;
    };
    Channel& ch(int n) { return m_channels[static_cast<std::size_t>(n - 1)]; }
    const Channel& ch(int n) const { return m_channels[static_cast<std::size_t>(n - 1)]; }

    QWidget* buildChannelRow(int n);
    QWidget* buildSidePanel();
    QWidget* buildSetupPage();
    void applySetupPage();
    // "Time Span: " under the chart: the time base's text, or the window's own span after a zoom
    // or "Fit All".
    void showSpanTitle();
    void showLongTermDates();
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void scaleLimitLeft(int n, bool maximum);
    void readSettings();
    void applySettings();
    void storeSettingsFromControls();
    void fillSignalSelectors();
    void fillNodeSelectors();
    void setupChannels();
    void applyChannelLook(int n);
    void setSwatch(int n);
    void setSignalColor(int n, const QColor& color);
    QColor askColor(const QColor& current);
    void updateControls();
    void resetLabels();
    void finishLoop(TrendLoop::Result r);
    void refreshStatus();
    void tick();
    void demoTick();
    void openPoint(const QDateTime& at);
    void endLineFlat();
    int selectedRow(int n) const;
    std::array<int, kTrendChannels> selectedRows() const;
    std::array<std::uint8_t, kTrendChannels> pollNodes() const;
    TrendFileSetup fileSetup() const;
    TrendScaling scaling() const;
    YAxisScaler::Options yOptions() const;
    TReg& settings();

    // ---- playback ----
    QWidget* buildPlaybackBar();
    void updatePlaybackControls();
    // Live acquisition or the demo takes the chart over (and the window shown anew).
    void leavePlayback();
    void playbackTick();
    void followPlaybackPosition();
    void stopAutomaticPlayback();
    void setLoadingLock(bool locked);
    // Reads path (files: path or the series it belongs to) and shows it; false leaves the chart
    // and the project as they were.
    bool loadPlaybackData(const QString& path, QStringList files);
    bool showLoadProgress(int percent);
    QString m_strFileToLoad;
    bool m_playback = false;
    bool m_autoPlayback = false;
    bool m_loading = false;
    bool m_lastLoadOk = false;
    int m_playLines = 0;
    double m_playFirst = 0;
    double m_playLast = 0;
    double m_axisStart = 0;
    double m_axisSpan = 0;
    QStringList m_playFiles;
    TLoadTrendWindow* m_loadWindow = nullptr;
    QPushButton* m_playOpen = nullptr;
    QPushButton* m_fastReverse = nullptr;
    QPushButton* m_reverse = nullptr;
    QPushButton* m_automatic = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_fastForward = nullptr;
    QPushButton* m_home = nullptr;
    QSlider* m_playBar = nullptr;
    QSlider* m_speedBar = nullptr;
    QLCDNumber* m_posReadout = nullptr;
    // ---- end of playback ----

    QString m_settingsFile;
    std::unique_ptr<TReg> m_reg;
    TrendLoop m_loop;
    TrendSettings m_settings;
    SampleDivider m_divider;
    std::unique_ptr<TrendRecording> m_recording;
    ExportRing m_ring;
    YAxisScaler m_y;
    ChartData m_data{2 * kTrendChannels};
    // The chart's repaints while acquiring, painted inside the requests' waits.
    FrameClock m_frames;
    double m_pointTime = 0;
    bool m_playbackOnly = true;
    bool m_shown = false;
    bool m_closing = false;
    bool m_starting = false; // from the checks of "Trender On" until its loop has ended
    bool m_blink = false;
    int m_filledFlash = -1;
    QDateTime m_startTime;
    std::array<Channel, kTrendChannels> m_channels;

    QTabWidget* m_pages = nullptr;
    StripChart* m_chart = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_recOn = nullptr;
    QPushButton* m_recOff = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_demo = nullptr;
    QPushButton* m_custRate = nullptr;
    QPushButton* m_colors = nullptr;
    QPushButton* m_csv = nullptr;
    QWidget* m_triggerPanel = nullptr;
    QComboBox* m_triggerChannel = nullptr;
    QComboBox* m_edge = nullptr;
    QLineEdit* m_triggerLevel = nullptr;
    QCheckBox* m_singleShot = nullptr;
    LedLamp* m_trgLed = nullptr;
    LedLamp* m_recordLed = nullptr;
    QComboBox* m_sampleBox = nullptr;
    QComboBox* m_timeBase = nullptr;
    QDial* m_knob = nullptr;
    QLabel* m_timeBaseLabel = nullptr;
    QLabel* m_minTimeLabel = nullptr;
    QWidget* m_scalingPanel = nullptr;
    QCheckBox* m_autoY = nullptr;
    QCheckBox* m_maxY = nullptr;
    QCheckBox* m_minY = nullptr;
    QCheckBox* m_realVal = nullptr;
    QComboBox* m_yScale = nullptr;
    QCheckBox* m_legend = nullptr;
    QCheckBox* m_ampm = nullptr;
    QComboBox* m_grid = nullptr;
    struct Scale {
        QCheckBox* active = nullptr;
        QLineEdit* minimum = nullptr;
        QLineEdit* maximum = nullptr;
        QLineEdit* unit = nullptr;
    };
    std::array<Scale, kTrendChannels> m_scales;
    QCheckBox* m_longTerm = nullptr;
    QPushButton* m_longTermFile = nullptr;
    QLabel* m_longTermFileValue = nullptr;
    QComboBox* m_longTermFreq = nullptr;
    QComboBox* m_longTermStartMode = nullptr;
    QDateTimeEdit* m_longTermStart = nullptr;
    QDateTimeEdit* m_longTermStop = nullptr;
    LongTermDates m_longTermDates;
    std::function<QDateTime()> m_clock;
    QLabel* m_status1 = nullptr;
    QLabel* m_status2 = nullptr;
    QLabel* m_timeDisplay = nullptr;
    QLabel* m_dateDisplay = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_samples = nullptr;
    QTimer m_timer1;
    QTimer m_timer2;
    QTimer m_elapsedTimer;
    QTimer m_demoTimer;

    // ---- chart modes, measure, report ----
public:
    // Chart modes; they do nothing while the demo runs.
    void ZoomModeOn1Click();
    void ScrollModeOn1Click();
    void NormalModeOn1Click();
    void CursorModeOn1Click();
    // A press on the chart: left -> cursor mode, right -> plot mode (not in zoom, scroll or
    // measure mode, nor while acquiring).
    void OSC1MouseDown(Qt::MouseButton button);
    void TimeSelectChange(int item);
    void CSRCLRMouseDown();
    // The cursor moved: the value readout per signal, or the measure cursor being set.
    void OSC1CursorChange();
    // The chart's hint for its mode (refreshed every 250 ms); empty while hidden.
    void refreshChartHint();
    QString chartHint() const;

    void bibMeasModeClick();
    void spbMeasMode_Curs1Click();
    void spbMeasMode_Curs2Click();
    void bibMeasMode_CalcClick();
    void bibMeasMode_CnclClick();
    bool measureMode() const;
    // Point index of measure cursor 1 or 2, -1 while unset.
    qsizetype measureCursorIndex(int k) const { return m_measIndex[k == 1 ? 0 : 1]; }

    // Values plotted next (Plot_Array) belong to the chart point at time t (seconds since the
    // epoch): the file loader's and the tests' way to place points.
    void openChartPoint(double t) { m_pointTime = t; }

    report::Report buildTrendReport();
    void PreviewClick();
    void Print1Click();
    void exportClick(report::ReportFormat format);
    void CreateMailClick();
    void Comments1Click();
    void CopytoClipboard1Click();
    void Export1Click();
    // Where the report picture and the mail attachment are written (the private work folder).
    QString reportFolder() const;

    QPushButton* modeButton(const QString& objectName) const;
    QComboBox* timeSelect() const { return m_timeSelect; }
    QPushButton* cursorSwatch() const { return m_cursorSwatch; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* measurePage() const { return m_measPage; }
    QPushButton* measureCursorButton(int k) const { return m_measCursButton[k == 1 ? 0 : 1]; }
    QLineEdit* measureCursorField(int k) const { return m_measCursField[k == 1 ? 0 : 1]; }
    QLineEdit* measurePeriodField() const { return m_measPeriod; }
    QRadioButton* measureKind(int k) const { return m_measKind[static_cast<std::size_t>(k)]; }
    QPushButton* calculateButton() const { return m_measCalc; }
    QLabel* measureLabel(int n) const { return m_measRows[static_cast<std::size_t>(n - 1)].label; }
    QLineEdit* measureResult(int n) const { return m_measRows[static_cast<std::size_t>(n - 1)].field; }
    QLineEdit* recipientField() const { return mailForm().to; }
    QLineEdit* subjectField() const { return mailForm().subject; }

private:
    QWidget* buildChartModeBar();
    void buildMeasurePage(QWidget* signalsPage);
    QWidget* buildTrendExportPage();
    void addReportActions(QMenu* menu);
    void setChartMode(ChartMode mode);
    void updateChartModeControls();
    void leaveMeasureMode();
    void selectMeasureCursor(int k);
    void showMeasureCursors();
    void setMeasureCursorFromChart();
    // The channel whose points the cursor and the measure cursors count (TimeSelect's, or the
    // first with samples).
    int pointChannel() const;
    // Value of signal n at point `index` of its displayed channel in the signal's own units (back
    // from percent when percent is shown); NaN without a sample.
    double unitValue(int n, qsizetype index) const;
    QString unitValueText(int n, double value) const;
    QString axisTimeText(double t) const;

    QStackedWidget* m_signalStack = nullptr;
    QWidget* m_signalsPage = nullptr;
    QLabel* m_hintLabel = nullptr;
    QComboBox* m_timeSelect = nullptr;
    QPushButton* m_cursorSwatch = nullptr;
    std::vector<QPushButton*> m_modeButtons;
    QAction* m_print1 = nullptr;
    QAction* m_copyAction = nullptr;
    QPushButton* m_copyButton = nullptr;
    QTimer m_hintTimer;
    bool m_chartHintOn = true;
    QString m_modeHint;

    QWidget* m_measPage = nullptr;
    std::array<QPushButton*, 2> m_measCursButton{};
    std::array<QLineEdit*, 2> m_measCursField{};
    QLineEdit* m_measPeriod = nullptr;
    std::array<QRadioButton*, 4> m_measKind{};
    QPushButton* m_measCalc = nullptr;
    struct MeasureRow {
        QLabel* label = nullptr;
        QFrame* shape = nullptr;
        QLineEdit* field = nullptr;
    };
    std::array<MeasureRow, kTrendChannels> m_measRows;
    std::array<qsizetype, 2> m_measIndex{-1, -1};
    std::array<double, 2> m_measTime{};
    int m_measSelected = 0;
    bool m_measOriginalShowHint = true;
    int m_measOriginalMode = 0; // a ChartMode
    qsizetype m_measOriginalCursorIndex = -1;
    std::vector<std::pair<QWidget*, bool>> m_measDisabled;

    // ---- end of chart modes, measure, report ----
};

} // namespace zrv
