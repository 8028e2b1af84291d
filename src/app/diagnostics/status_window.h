#pragma once
// The status window "Status and Fault Diagnoses" (TStatFault): the "Status" page (node choice,
// "Diagnostics On" polling the starter through the live-reading unit, the demonstration, lamps,
// power, currents, voltages, RTDs, timers and relays), the "Event History" page (the starter's
// last 64 events, details of one event, "Save to Event Log", CSV export), the "Event Log" page
// (the user's own log: open, save, print, copy, clear; kept in ZRVLOG.TXT between runs) and the
// "Export / E-Mail" page of the two-page status report; and the event details window
// (TfrmEventDetails). The status page itself lives in status_page.cpp.
#include "live_window.h"
#include "event_history.h"
#include "event_log.h"
#include "serial_setup.h"
#include "report_output.h"
#include "send_mail.h"
#include "status_display.h"
#include "status_report.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QAction;
class QGroupBox;
class QTimer;
class QLineEdit;
class QVBoxLayout;
class QPrinter;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zrv {

class LedLamp;

class TfrmEventDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEventDetails(QWidget* parent = nullptr);
    // The labels' texts: "Timestamp", "Event", then the eight values.
    void setEvent(const QString& timestamp, const QString& event, const QStringList& values);
    QString valueText(int index) const; // 0 Timestamp, 1 Event, 2.. the values

private:
    std::vector<QLabel*> m_values;
};

class TStatFault : public LiveWindow {
    Q_OBJECT
public:
    enum Page { StatusPage, EventHistoryPage, EventLogPage, ExportPage };

    // logPath empty: ZRVLOG.TXT where AutomaticEventLogPath puts it.
    TStatFault(TSerialSetup& link, QWidget* parent = nullptr, const QString& logPath = {});
    ~TStatFault() override;

    void showPage(Page page);
    Page currentPage() const;

    // Status.
    // "Diagnostics On": polls the starter until stopped (returns then).
    void StartStatClick();
    // "Diagnostics Off".
    void STOPBClick();
    // "Demo On/Off".
    void DemoClick();
    void ScanNetworkClick();
    void NetworkTreeClick();
    bool polling() const { return m_polling; }
    bool demoRunning() const;
    bool statusRead() const { return m_statusRead; }
    // Passes of the status poll completed since the window was made (each ends with its
    // 250 ms wait).
    int pollPasses() const { return m_pollPasses; }
    // The values shown are left from a failed poll or another starter (greyed).
    bool valuesStale() const { return m_valuesStale; }
    const StatusView& statusView() const { return m_view; }
    QComboBox* nodeList() const { return m_nodeList; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QString statusPanel1() const;
    QString statusPanel2() const;
    LedLamp* powerLamp() const { return m_powerLamp; }
    LedLamp* faultLamp() const { return m_faultLamp; }
    LedLamp* relayLamp(int relay) const { return m_relayLamps[static_cast<std::size_t>(relay - 1)]; }
    QLabel* lastTripLabel() const { return m_lastTrip; }
    QLabel* motorLabel(int item) const { return m_motor[static_cast<std::size_t>(item - 1)]; }
    QLabel* powerLabel(int item) const { return m_power[static_cast<std::size_t>(item - 1)]; }
    QLabel* rtdNameLabel(int rtd) const { return m_rtdName[static_cast<std::size_t>(rtd - 1)]; }
    QLabel* rtdLabel(int rtd) const { return m_rtd[static_cast<std::size_t>(rtd - 1)]; }
    QLabel* rtdMaxLabel(int rtd) const { return m_rtdMax[static_cast<std::size_t>(rtd - 1)]; }
    QLabel* hotNumberLabel(int item) const { return m_hotNumber[static_cast<std::size_t>(item - 1)]; }
    QLabel* hotTemperatureLabel(int item) const { return m_hotTemperature[static_cast<std::size_t>(item - 1)]; }
    QLabel* timerLabel(int item) const { return m_timer[static_cast<std::size_t>(item - 1)]; }

    // The status report: "Status Report Preview", "Print Report", the export buttons and
    // "Create E-Mail" of the "Export / E-Mail" page.
    report::Report buildStatusReport() const;
    void PreviewClick();
    void PrintReportClick();
    void exportClick(report::ReportFormat format);
    void CreateMailClick();
    QLineEdit* mailAddress() const { return mailForm().to; }
    QLineEdit* mailSubject() const { return mailForm().subject; }
    QPlainTextEdit* mailText() const { return mailForm().body; }

    // Event history.
    // "Refresh": reads the history from the link's node (online only). True when it completed
    // (an empty history included).
    bool RefreshClick();
    void CancelClick();
    void SaveToEventLogClick();
    void ExportCsvClick();
    // Double click on a line: the details window (lines with a slot only).
    void showDetails(int line);
    QStringList historyLines() const;
    const std::vector<EventRecord>& records() const { return m_records; }
    bool readingHistory() const { return m_reading; }
    TfrmEventDetails* detailsWindow() const { return m_details; }

    // Event log.
    void OpenLogClick();
    void SaveLogClick();
    void PrintLogClick();
    void CopyLogClick();
    void ClearLogClick();
    EventLog& log() { return m_log; }
    QString logPath() const { return m_logPath; }
    QPlainTextEdit* logMemo() const { return m_memo; }
    QListWidget* historyList() const { return m_list; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* historyStatus() const { return m_historyStatus; }
    // "Event texts of firmware 6.86 (node 247)": the firmware the shown records decode with.
    QLabel* historyFirmware() const { return m_historyFirmware; }

    // Where "print" goes when there is no printer: a PDF of the log (tests point it elsewhere).
    void setPdfFallback(std::function<QString()> chooseFile) { m_pdfFallback = std::move(chooseFile); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    void networkWindowOpening() override;
    void networkScanned() override;
    report::Report liveReport() override { return buildStatusReport(); }
    LiveReportTexts liveReportTexts() const override;

private:
    QWidget* buildStatusPage();
    QWidget* buildExportPage();
    QWidget* buildHistoryPage();
    void buildMenu(QVBoxLayout* layout);
    void fillNodeList();
    void nodeChange();
    std::uint8_t statusNode() const;
    bool pollOnce();
    void showStatus(bool demo);
    void setValuesStale(bool stale);
    void demoTick();
    void stopDemo();
    void pollingButtons(bool on);
    void refreshStatusBar();
    void setRtdNames();
    bool readHistory();
    QWidget* buildLogPage();
    void memoFromLog();
    void saveOnClose();
    bool printLines(QPrinter& printer);
    void updateCaption();

    EventLog m_log;
    QString m_logPath;
    bool m_logLoaded = false;
    bool m_settingMemo = false;

    std::vector<EventRecord> m_records;
    // The records decode with the firmware of the starter they came from, identified before the
    // history is read (node -1: not yet identified since Diagnostics On).
    int m_historyNode = -1;
    int m_historyFirmwareRow = -1;
    QLabel* m_historyFirmware = nullptr;
    std::atomic<bool> m_eventStop{true};
    bool m_reading = false;

    QTabWidget* m_tabs = nullptr;
    std::array<QWidget*, 4> m_pages{};

    // Status.
    CancelFlag m_stopFlag{true};
    bool m_polling = false;
    bool m_statusRead = false;
    int m_pollPasses = 0;
    bool m_historyRequested = false;
    bool m_valuesStale = false;
    StatusView m_view;
    QTimer* m_demoTimer = nullptr;
    QTimer* m_statusTimer = nullptr;
    QComboBox* m_nodeList = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_demo = nullptr;
    QAction* m_startMenu = nullptr;
    QAction* m_stopMenu = nullptr;
    QLabel* m_panel1 = nullptr;
    QLabel* m_panel2 = nullptr;
    LedLamp* m_powerLamp = nullptr;
    LedLamp* m_faultLamp = nullptr;
    QLabel* m_lastTrip = nullptr;
    std::array<QLabel*, 4> m_power{};
    std::array<QLabel*, 10> m_motor{};
    std::array<QLabel*, kStatusRtds> m_rtdName{};
    std::array<QLabel*, kStatusRtds> m_rtd{};
    std::array<QLabel*, kStatusRtds> m_rtdMax{};
    std::array<QLabel*, 4> m_hotNumber{};
    std::array<QLabel*, 4> m_hotTemperature{};
    std::array<QLabel*, kStatusTimers> m_timer{};
    std::array<LedLamp*, kStatusRelays> m_relayLamps{};
    QListWidget* m_list = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_saveToLog = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QProgressBar* m_led = nullptr;
    QLabel* m_historyStatus = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPointer<TfrmEventDetails> m_details;
    std::function<QString()> m_pdfFallback;
};

} // namespace zrv
