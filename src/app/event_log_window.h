#pragma once
// The status window "Status and Fault Diagnoses" (TStatFault) with its event pages: "Event
// History" (the starter's last 64 events read from the link, details of one event, "Save to Event
// Log", CSV export) and "Event Log" (the user's own log: open, save, print, copy, clear; kept in
// ZRVLOG.TXT between runs), and the event details window (TfrmEventDetails).
#include "event_history.h"
#include "event_log.h"
#include "serial_setup.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>

class QLabel;
class QPrinter;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zrv {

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

class TStatFault : public QDialog {
    Q_OBJECT
public:
    enum Page { EventHistoryPage, EventLogPage };

    // logPath empty: ZRVLOG.TXT where AutomaticEventLogPath puts it.
    TStatFault(TSerialSetup& link, QWidget* parent = nullptr, const QString& logPath = {});
    ~TStatFault() override;

    void showPage(Page page);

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

    // Where "print" goes when there is no printer: a PDF of the log (tests point it elsewhere).
    void setPdfFallback(std::function<QString()> chooseFile) { m_pdfFallback = std::move(chooseFile); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    QWidget* buildHistoryPage();
    QWidget* buildLogPage();
    void memoFromLog();
    void saveOnClose();
    bool printLines(QPrinter& printer);
    void updateCaption();

    TSerialSetup& m_link;
    Project& m_project;
    Prompter& m_prompter;
    EventLog m_log;
    QString m_logPath;
    bool m_logLoaded = false;
    bool m_settingMemo = false;

    std::vector<EventRecord> m_records;
    std::atomic<bool> m_eventStop{true};
    bool m_reading = false;

    QTabWidget* m_tabs = nullptr;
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
