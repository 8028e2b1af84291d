#pragma once
// The monitor panel (TMoni, "Monitor Panel"): four meters, each with a signal, a network node
// and a meter of its kind (angular gauge, sliding scale, LED display, strip chart, linear gauge)
// with its numeric displays; "Monitor On" runs the polling loop inside the command, "Demo On/Off"
// shows generated values; monitor files, the meter setups, and the one-page report with its
// preview, print, exports and e-mail.
#include "chart_data.h"
#include "live_window.h"
#include "frame_clock.h"
#include "meter_settings.h"
#include "monitor_file.h"
#include "monitor_loop.h"
#include "monitor_report.h"
#include "settings_store.h"
#include "project.h"
#include "prompter.h"
#include "report_export.h"
#include "send_mail.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <limits>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace zrv {

class AngularGauge;
class LedDisplay;
class LinearGauge;
class MeterWidget;
class SlidingScale;
class StripChart;
class TSerialSetup;
class TScale;
class TSetMoni;
class TUserInformation2;

namespace monmsg {
inline const QString Offline = QStringLiteral(
    "You are currently OFFLINE, in order to use the monitor panel real-time you must first establish communication "
    "with the unit.\rSelect the \"Go Online\" option from the main window to establish communication.");
inline const QString ScanFirst = QStringLiteral("Please scan network first !");
inline const QString NoSignal = QStringLiteral("No signal(s) selected !");
inline const QString CommFailed = QStringLiteral("Communication failed, monitor function stopped!, Press Start to Retry.");
using livemsg::CommLost;
using livemsg::ScanQuestion;
inline const QString ExtensionWarning = QStringLiteral(
    "The Extension specified does not match the monitor panel's file extension, the program will automatically "
    "update the specified extension to the correct extension.");
using livemsg::NoNetwork;
} // namespace monmsg

class TMoni : public LiveWindow {
    Q_OBJECT
public:
    // settingsFile empty: the user's settings file.
    TMoni(Project& project, TSerialSetup& link, Prompter& prompter, QWidget* parent = nullptr,
          const QString& settingsFile = QString());
    ~TMoni() override;

    // Shown modally (FormShow ... FormClose).
    int execute();
    void FormShow();

    // Commands.
    void StartBClick();
    void STOPBClick();
    void DemoModeClick();
    void ExitButtonClick();
    void btnResetMaxClick(int meter);
    void MonSigChange(int meter);
    void SelectMeterClick(int meter);
    void ScaleClick(int meter);
    void Savesetup1Click();
    void Loadsetup1Click();
    void PreviewClick();
    void print1Click();
    void exportClick(report::ReportFormat format);
    void CreateMailClick();
    void ReportInfoClick();

    // Sets meter n up (with the "Type" dialog or without), stores and applies its settings.
    void MonitorSetup(int meter, bool withDialog);
    int GetNum(int meter) const;
    bool SignalIsSelected(int meter) const;
    void ResetAllGauges();

    // Texts of the status line (every 500 ms).
    QString statusPanel1() const;
    QString statusPanel2() const;

    // ---- for the report, the tests and the screenshots ----------------------------------------
    MonitorLoop& loop() { return m_loop; }
    bool demoRunning() const { return m_loop.DemoRunning(); }
    bool MonitorActive() const { return m_loop.MonitorActive(); }
    QComboBox* signalSelector(int meter) const { return meterAt(meter).signal; }
    QComboBox* nodeSelector(int meter) const { return meterAt(meter).node; }
    QLabel* valueDisplay(int meter) const { return meterAt(meter).v; }
    QLabel* valueDisplayA(int meter) const { return meterAt(meter).va; }
    AngularGauge* angularGauge(int meter) const { return meterAt(meter).gauge; }
    SlidingScale* slidingScale(int meter) const { return meterAt(meter).sliding; }
    LedDisplay* ledDisplay(int meter) const { return meterAt(meter).led; }
    StripChart* stripChart(int meter) const { return meterAt(meter).chart; }
    const ChartData& chartData(int meter) const { return *meterAt(meter).data; }
    LinearGauge* linearGauge(int meter) const { return meterAt(meter).linear; }
    QPushButton* resetMaxButton(int meter) const { return meterAt(meter).resetMax; }
    QWidget* visibleMeter(int meter) const;
    const MeterSettings& meterSettings(int meter) const { return meterAt(meter).settings; }
    double& meterScaleMax(int slot) { return m_scaleMax[static_cast<std::size_t>(slot - 1)]; }
    bool& meterScaleActive(int slot) { return m_scaleActive[static_cast<std::size_t>(slot - 1)]; }
    TSetMoni* meterDialog() const { return m_setMoni; }
    TScale* scaleDialog() const { return m_scale; }
    QTabWidget* pages() const { return m_pages; }
    QAction* demoMenuCommand() const { return m_demoMenu; }
    QLineEdit* recipientField() const { return mailForm().to; }
    QLineEdit* subjectField() const { return mailForm().subject; }
    QPlainTextEdit* messageField() const { return mailForm().body; }
    // The report as the panel stands now.
    report::Report buildReport() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void networkScanned() override { fillNodeSelectors(); }
    report::Report liveReport() override { return buildReport(); }
    LiveReportTexts liveReportTexts() const override;

private:
    struct Meter {
        QComboBox* signal = nullptr;
        QComboBox* node = nullptr;
        QStackedWidget* stack = nullptr;
        AngularGauge* gauge = nullptr;
        SlidingScale* sliding = nullptr;
        LedDisplay* led = nullptr;
        StripChart* chart = nullptr;
        LinearGauge* linear = nullptr;
        std::unique_ptr<ChartData> data;
        QLabel* v = nullptr;
        QLabel* va = nullptr;         // the highest reading since "Reset Max" or the signal's choice
        QLabel* vaCaption = nullptr;  // "Max"
        double maxValue = std::numeric_limits<double>::quiet_NaN();
        QLabel* unitsLabel = nullptr; // hidden, as the dial text's source
        QPushButton* resetMax = nullptr;
        QPushButton* type = nullptr;
        QPushButton* scale = nullptr;
        MeterSettings settings;
        QString lastValueText;
    };
    Meter& meterAt(int meter) { return m_meters[static_cast<std::size_t>(meter - 1)]; }
    const Meter& meterAt(int meter) const { return m_meters[static_cast<std::size_t>(meter - 1)]; }

    QWidget* buildMeter(int n);
    QWidget* buildReportPage();
    void FormClose();
    void fillNodeSelectors();
    void readMeterSettings();
    void fillSignalSelectors();
    void applyMeterLook(int meter);
    void resetChartAxes();
    void showMeterType(int meter);
    void setSelectorsEnabled(bool on);
    void updateMeter(int meter, const MeterValue& v);
    // The scale, decimals and unit of a meter's signal on all its meters and its strip chart.
    void applyScale(int meter, const MeterValue& v);
    void showNoValue(int meter);
    // A meter's signal was chosen (or set by a monitor file): its unit and scale at once, "-"
    // until its first reading, the maximum and the trace of the signal before it gone.
    void showNewSignal(int meter);
    void resetMaximum(int meter);
    void updateUnits();
    void runLoop(SampleSource& source, const std::array<std::uint8_t, kMeterCount>& nodes,
                 const std::array<int, kMeterCount>& rows);
    void runPending();
    void refreshStatus();
    void selectRow(int meter, int row);
    std::array<std::uint8_t, kMeterCount> pollNodes() const;
    std::array<int, kMeterCount> selectedRows() const;
    MonitorReportData reportData() const;
    TReg& settings();

    QString m_settingsFile;
    std::unique_ptr<TReg> m_reg;
    MonitorLoop m_loop;
    // The meters' repaints, gathered into frames of the screen (readings come faster while the
    // loop runs than a screen shows them).
    mutable FrameClock m_frames;
    std::array<Meter, kMeterCount> m_meters;
    std::array<double, kScaleSlots> m_scaleMax{};
    std::array<bool, kScaleSlots> m_scaleActive{};
    int m_filledFlash = -1;
    bool m_openedOffline = true;
    enum class Pending { None, Start, Demo } m_pending = Pending::None;

    QTabWidget* m_pages = nullptr;
    QAction* m_demoMenu = nullptr;
    QLabel* m_status1 = nullptr;
    QLabel* m_status2 = nullptr;
    QTimer m_statusTimer;
    TSetMoni* m_setMoni = nullptr;
    TScale* m_scale = nullptr;
};

} // namespace zrv
