/*
 * Implements the starter diagnostics dialog, a tabbed window with status, event-history, event-log
 * and export pages, plus a small dialog that shows one history event field by field. An
 * event-history read fetches records one at a time from the starter through EventHistoryReader.
 * Each record goes into m_records and becomes a list line tagged with its slot, and the details
 * dialog and the log export find records by that slot or by position. The event log lives in m_log
 * and is mirrored into a plain-text editor; it is loaded on the first show and saved automatically
 * when the dialog closes or finishes. The atomic flags m_eventStop and m_stopFlag let Cancel,
 * closing and destruction end link work still in progress.
 */
#include "status_window.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "identification.h"
#include "report_export.h"
#include "report_model.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTimer>

namespace zrv {

namespace {

const QString& kOfflineText = statmsg::Offline;
const QString kNoHistoryText = QStringLiteral("The starter keeps no event history.");
const QString kReadFailedText = QStringLiteral("The starter did not answer; the event history is incomplete.");
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");

// Slot of a history line: 1..64 for an event, 0 for the closing line.
constexpr int kSlotRole = Qt::UserRole + 1;

// Restyles only the bar's chunk, so the progress bar serves as a coloured indicator; readHistory
// sets it red while reading and lime once every record is in.
void setLedColour(QProgressBar* bar, const char* colour)
{
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }").arg(QLatin1String(colour)));
}

} // namespace

// ---- TfrmEventDetails ---------------------------------------------------------------------------

TfrmEventDetails::TfrmEventDetails(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmEventDetails"));
    setWindowTitle(QStringLiteral("Event Details"));
    auto* form = new QFormLayout;
    // Row order is Timestamp, Event, then one row per EventValueFields entry, and m_values follows
    // that order. With three value fields there are five rows, and setEvent fills rows 2 to 4 from
    // values[0] to values[2].
    QStringList labels = {QStringLiteral("Timestamp"), QStringLiteral("Event")};
    for (const EventValueField& f : EventValueFields())
        labels << QString::fromLatin1(f.label);
    for (const QString& l : labels) {
        auto* value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(260);
        form->addRow(l + u':', value);
        m_values.push_back(value);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close Event Details"));
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(close, 0, Qt::AlignRight);
}

// Indexes 0 and 1 always exist because the constructor adds the two fixed rows. QStringList::value
// returns an empty string past the end, so a short values list blanks the remaining rows instead
// of failing.
void TfrmEventDetails::setEvent(const QString& timestamp, const QString& event, const QStringList& values)
{
    m_values[0]->setText(timestamp);
    m_values[1]->setText(event);
    for (std::size_t k = 2; k < m_values.size(); ++k)
        m_values[k]->setText(values.value(static_cast<int>(k - 2)));
}

// An index outside 0..m_values.size()-1 yields an empty QString rather than touching the vector.
QString TfrmEventDetails::valueText(int index) const
{
    return index >= 0 && index < static_cast<int>(m_values.size()) ? m_values[static_cast<std::size_t>(index)]->text()
                                                                    : QString();
}

// ---- TStatFault ---------------------------------------------------------------------------------

TStatFault::TStatFault(TSerialSetup& link, QWidget* parent, const QString& logPath)
    : LiveWindow(link.project(), link, link.prompter(), QStringLiteral("Diagnostics_Panel"), parent),
      m_log(link.prompter()),
      m_logPath(logPath.isEmpty() ? AutomaticEventLogPath(link.project().state.ProgramFolder) : logPath)
{
    // The initialiser has already picked m_logPath: an empty logPath argument falls back to
    // AutomaticEventLogPath under the project's ProgramFolder.
    setObjectName(QStringLiteral("TStatFault"));
    setWindowTitle(QStringLiteral("Status and Fault Diagnoses"));
    m_tabs = new QTabWidget;
    relayoutOnlyWhenHintsChange(m_tabs);
    // The build order must match the Page enumerators, because showPage and currentPage convert
    // between a Page value and an index into m_pages.
    m_pages = {buildStatusPage(), buildHistoryPage(), buildLogPage(), buildExportPage()};
    m_tabs->addTab(m_pages[StatusPage], QStringLiteral("Status"));
    m_tabs->addTab(m_pages[EventHistoryPage], QStringLiteral("Event History"));
    m_tabs->addTab(m_pages[EventLogPage], QStringLiteral("Event Log"));
    m_tabs->addTab(m_pages[ExportPage], QStringLiteral("Export / E-Mail"));

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close Status Panel"));
    // QDialog::close delivers a close event, so closeEvent runs saveOnClose before the window goes
    // away.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    m_panel1 = new QLabel;
    m_panel1->setFrameShape(QFrame::StyledPanel);
    m_panel1->setMinimumWidth(80);
    m_panel1->setAlignment(Qt::AlignCenter);
    m_panel2 = new QLabel;
    m_panel2->setFrameShape(QFrame::StyledPanel);
    m_led = new QProgressBar;
    // The range is the record count, so the bar's value is the number of history records read so
    // far.
    m_led->setRange(0, kHistoryRecords);
    m_led->setValue(0);
    m_led->setTextVisible(false);
    m_led->setFixedHeight(14);
    m_led->setFixedWidth(160);
    auto* note = new QLabel(QStringLiteral("Status page updates at 100%"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panel1);
    bottom->addWidget(m_panel2, 1);
    bottom->addWidget(m_led);
    bottom->addWidget(note);
    bottom->addSpacing(12);
    bottom->addWidget(close);
    auto* v = new QVBoxLayout(this);
    buildMenu(v);
    v->addWidget(scrollingContainer(m_tabs, this), 1);
    v->addLayout(bottom);

    // Both timers tick every 500 ms. The demo timer is only created here, while the status timer
    // starts at once and keeps the bottom panels current.
    m_demoTimer = new QTimer(this);
    m_demoTimer->setInterval(500);
    connect(m_demoTimer, &QTimer::timeout, this, &TStatFault::demoTick);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(500);
    connect(m_statusTimer, &QTimer::timeout, this, &TStatFault::refreshStatusBar);
    m_statusTimer->start();
    pollingButtons(false);
    refreshStatusBar();
    fitOnScreen(this, QSize(1240, 760));
}

TStatFault::~TStatFault()
{
    // Raises both stop flags so that any wait or read still polling them gives up.
    m_eventStop.store(true);
    m_stopFlag.store(true);
}

QWidget* TStatFault::buildHistoryPage()
{
    auto* page = new QWidget;
    auto* title = new QLabel(QStringLiteral("Event History"));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    title->setFont(f);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("lstEvntHist"));
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A double-click passes the item's row to showDetails, which then looks up the record by the
    // item's slot.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { showDetails(m_list->row(item)); });

    m_refresh = new QPushButton(QStringLiteral("Refresh"));
    m_refresh->setToolTip(QStringLiteral("Read the event history from the ZRV"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    // Enabled only while a read is running or waiting for the poll loop; readHistory and
    // CancelClick toggle it.
    m_cancel->setEnabled(false);
    m_saveToLog = new QPushButton(QStringLiteral("Save to Event Log"));
    m_saveToLog->setToolTip(QStringLiteral("Save Event History to Event Log"));
    m_saveToLog->setFlat(true);
    m_saveToLog->setStyleSheet(QStringLiteral("QPushButton { color: #1a5fb4; text-decoration: underline; }"));
    m_exportCsv = new QPushButton(QStringLiteral("Export CSV..."));
    m_exportCsv->setToolTip(QStringLiteral("Save the decoded event history as a CSV file"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { RefreshClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(m_saveToLog, &QPushButton::clicked, this, [this] { SaveToEventLogClick(); });
    connect(m_exportCsv, &QPushButton::clicked, this, [this] { ExportCsvClick(); });
    m_historyStatus = new QLabel(QStringLiteral("Click Refresh to read the event history of the ZRV."));
    m_historyFirmware = new QLabel;
    m_historyFirmware->setObjectName(QStringLiteral("HistoryFirmware"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_cancel);
    buttons->addSpacing(16);
    buttons->addWidget(m_saveToLog);
    buttons->addStretch(1);
    buttons->addWidget(m_exportCsv);
    auto* v = new QVBoxLayout(page);
    v->addWidget(title);
    v->addWidget(m_list, 1);
    auto* statusLine = new QHBoxLayout;
    statusLine->addWidget(m_historyStatus, 1);
    statusLine->addWidget(m_historyFirmware);
    v->addLayout(statusLine);
    v->addLayout(buttons);
    return page;
}

QWidget* TStatFault::buildLogPage()
{
    auto* page = new QWidget;
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("InfoCenter"));
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Mirrors user edits into m_log line by line. The m_settingMemo guard skips this while
    // memoFromLog fills the editor, so a reload does not write m_log back into itself.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingMemo)
            m_log.setLines(m_memo->toPlainText().split(u'\n'));
    });
    // Each entry pairs a button label and tooltip with the member function its click calls.
    struct ButtonSpec {
        const char* text;
        const char* hint;
        void (TStatFault::*click)();
    };
    const ButtonSpec specs[] = {
        {"Open...", "Open previously saved event log", &TStatFault::OpenLogClick},
        {"Save...", "Save event log", &TStatFault::SaveLogClick},
        {"Print...", "Print event log contents", &TStatFault::PrintLogClick},
        {"Copy", "Copy event log contents to Windows clipboard", &TStatFault::CopyLogClick},
        {"Clear", "Clear event log", &TStatFault::ClearLogClick},
    };
    auto* buttons = new QHBoxLayout;
    for (const ButtonSpec& s : specs) {
        auto* b = new QPushButton(QString::fromLatin1(s.text));
        b->setToolTip(QString::fromLatin1(s.hint));
        // The member pointer is copied into the lambda because specs is a local array that no
        // longer exists once buildLogPage returns.
        const auto click = s.click;
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* v = new QVBoxLayout(page);
    v->addLayout(buttons);
    v->addWidget(m_memo, 1);
    return page;
}

void TStatFault::showPage(Page page) { m_tabs->setCurrentWidget(m_pages[static_cast<std::size_t>(page)]); }

// Falls back to StatusPage when the current tab widget is none of the four pages.
TStatFault::Page TStatFault::currentPage() const
{
    for (std::size_t k = 0; k < m_pages.size(); ++k)
        if (m_tabs->currentWidget() == m_pages[k])
            return static_cast<Page>(k);
    return StatusPage;
}

void TStatFault::updateCaption()
{
    setWindowTitle(m_link.Online() ? QStringLiteral("ZRV Status : ONLINE") : QStringLiteral("ZRV Status : OFFLINE"));
}

void TStatFault::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The automatic log is loaded once, on the first show, and dated today. Later shows keep the
    // current log and any edits to it.
    if (!m_logLoaded) {
        m_log.loadAutomatic(m_logPath, QDate::currentDate());
        m_logLoaded = true;
        memoFromLog();
    }
    // Show events that come from the window system return here, so only shows the program triggers
    // reset the status state.
    if (e->spontaneous())
        return;
    updateCaption();
    // While polling runs, the status flag, the indicator, the demo and the node list are left
    // alone so the running poll is not disturbed.
    if (!m_polling) {
        m_statusRead = false;
        m_led->setValue(0);
        stopDemo();
        fillNodeList();
    }
    setRtdNames();
    refreshStatusBar();
}

void TStatFault::memoFromLog()
{
    // Keeps the textChanged handler from rewriting m_log with the text being loaded.
    m_settingMemo = true;
    m_memo->setPlainText(m_log.lines().join(u'\n'));
    m_settingMemo = false;
    // Moves to the end so the newest log lines are in view.
    m_memo->moveCursor(QTextCursor::End);
    m_memo->ensureCursorVisible();
}

// closeEvent and done both call this, because the dialog can be dismissed through either path.
void TStatFault::saveOnClose()
{
    m_eventStop.store(true);
    m_stopFlag.store(true);
    m_polling = false;
    stopDemo();
    // A log that was never loaded is not written over the automatic log file.
    if (m_logLoaded)
        m_log.saveAutomatic(m_logPath);
    if (m_details)
        m_details->hide();
}

void TStatFault::closeEvent(QCloseEvent* e)
{
    saveOnClose();
    QDialog::closeEvent(e);
}

void TStatFault::done(int r)
{
    saveOnClose();
    QDialog::done(r);
}

// Returns true only when a direct read finished completely. It returns false if a read is already
// running, the link is offline, or the request was handed to the poll loop.
bool TStatFault::RefreshClick()
{
    if (m_reading)
        return false;
    if (!m_link.Online()) {
        m_prompter.information(kOfflineText);
        return false;
    }
    if (m_polling) {
        // The poll loop owns the link: the history is read at the start of its next pass.
        m_historyRequested = true;
        m_refresh->setEnabled(false);
        m_cancel->setEnabled(true);
        return false;
    }
    BusyScope busy;
    return readHistory();
}

bool TStatFault::readHistory()
{ // the heartbeat stays off the link meanwhile
    // The flags and controls set here are undone at the end of the method, whatever the outcome,
    // so Refresh is available again afterwards.
    m_reading = true;
    m_eventStop.store(false);
    m_led->setRange(0, kHistoryRecords);
    m_refresh->setEnabled(false);
    m_cancel->setEnabled(true);
    m_list->clear();
    m_records.clear();
    setLedColour(m_led, "red");
    m_led->setValue(0);
    m_historyStatus->setText(QStringLiteral("Reading the event history..."));
    // The history is the starter's, not the project's: its event codes follow the starter's own
    // firmware (a 6.86 starter beside a 7.46 project names other trips with the same codes).
    const std::uint8_t node = statusNode();
    // The starter's firmware is identified again only when the node changed or the last attempt
    // failed (row -1). Otherwise the cached row is reused, which saves an identification exchange
    // on every refresh.
    if (m_historyNode != node || m_historyFirmwareRow < 0) {
        const StarterFirmware identified = IdentifyStarterFirmware(m_link, node, &m_eventStop);
        m_historyNode = node;
        m_historyFirmwareRow = identified.row;
        if (identified.row >= 0) {
            m_historyFirmware->setText(QStringLiteral("Event texts of firmware %1 (node %2)")
                                           .arg(identified.versionText, NodeAddressText(node)));
        } else {
            const FLASH_REC* own = m_project.firmware.row(m_project.state.FirmwareIndex);
            m_historyFirmware->setText(
                QStringLiteral("Starter not identified: event texts of the project's firmware %1")
                    .arg(own ? own->FlashVersionDisplay : QString()));
        }
    }
    // A row of -1 means the starter was not identified, so the project's own firmware row decodes
    // the events instead.
    const int firmwareRow = m_historyFirmwareRow >= 0 ? m_historyFirmwareRow : m_project.state.FirmwareIndex;

    EventHistoryReader reader(m_link.link());
    // showDetails reads slot n as m_records[n-1]. That holds when the reader reports records
    // numbered 1, 2, 3 and so on, in order, each pushed here before its list item exists.
    reader.setRecordRead([this, firmwareRow](int number, const EventRecord& r) {
        m_records.push_back(r);
        auto* item = new QListWidgetItem(EventHistoryLine(number, DecodeEventRecord(r, firmwareRow)));
        item->setData(kSlotRole, number);
        m_list->addItem(item);
        m_list->scrollToItem(item);
        m_led->setValue(number);
    });
    const EventHistoryRead h = reader.read(node, m_project.signalTable.EventLogBase(), &m_eventStop);
    const bool complete = h.complete();
    // Only a complete read adds the closing line. It carries slot 0, so showDetails ignores it,
    // and it turns the indicator lime after a 250 ms pause that the stop flag can cut short.
    if (complete) {
        auto* item = new QListWidgetItem(evtmsg::AllEventsRead);
        item->setData(kSlotRole, 0);
        m_list->addItem(item);
        m_led->setValue(kHistoryRecords);
        m_link.client().CancellableWait(250, &m_eventStop);
        setLedColour(m_led, "lime");
    }
    switch (h.outcome) {
    case EventHistoryRead::Outcome::Complete:
        m_historyStatus->setText(QStringLiteral("%1 events read.").arg(m_records.size()));
        break;
    case EventHistoryRead::Outcome::NoHistory: m_historyStatus->setText(kNoHistoryText); break;
    case EventHistoryRead::Outcome::Cancelled: m_historyStatus->setText(QStringLiteral("Cancelled.")); break;
    case EventHistoryRead::Outcome::Failed: m_historyStatus->setText(kReadFailedText); break;
    }
    // Setting the stop flag again marks the reader as idle. Cancel and close also set it, and the
    // next read clears it at the start.
    m_eventStop.store(true);
    m_reading = false;
    m_refresh->setEnabled(true);
    m_cancel->setEnabled(false);
    return complete;
}

void TStatFault::CancelClick()
{
    // Stops a running read and also withdraws a request still queued for the poll loop.
    m_eventStop.store(true);
    m_historyRequested = false;
    m_cancel->setEnabled(false);
}

QStringList TStatFault::historyLines() const
{
    QStringList l;
    for (int i = 0; i < m_list->count(); ++i)
        l << m_list->item(i)->text();
    return l;
}

// Parses the shown line. For "7: [10:15:02] Trip", open is 1 and close is 12, so the timestamp is
// mid(4, 8) = "10:15:02" and the event is mid(14) = "Trip". If a marker is missing, the timestamp
// is left empty.
void TStatFault::showDetails(int line)
{
    QListWidgetItem* item = m_list->item(line);
    if (!item)
        return;
    const int slot = item->data(kSlotRole).toInt();
    if (slot < 1 || slot > static_cast<int>(m_records.size()))
        return;
    const QString text = item->text();
    const int open = static_cast<int>(text.indexOf(QLatin1String(": [")));
    const int close = static_cast<int>(text.indexOf(QLatin1String("] "), open + 3));
    const QString timestamp = open >= 0 && close > open ? text.mid(open + 3, close - open - 3) : QString();
    const QString event = close > open ? text.mid(close + 2) : QString();
    const EventRecord& r = m_records[static_cast<std::size_t>(slot - 1)];
    QStringList values;
    for (const EventValueField& f : EventValueFields())
        values << EventValueText(m_project.signalTable, r, f.word);
    // The details dialog is created once as a child of this window, then reused and raised on
    // later double-clicks.
    if (!m_details)
        m_details = new TfrmEventDetails(this);
    m_details->setEvent(timestamp, event, values);
    m_details->show();
    m_details->raise();
}

void TStatFault::SaveToEventLogClick()
{
    const int selected = m_list->currentRow();
    QStringList added;
    int position = 0;
    // Lines that do not start with the event prefix, such as status or closing lines, are skipped.
    // The nth matching line is paired with m_records[n-1], and the loop stops when matching lines
    // outnumber the records.
    for (int i = 0; i < m_list->count(); ++i) {
        const QString line = m_list->item(i)->text();
        if (!line.startsWith(evtmsg::LinePrefix, Qt::CaseInsensitive))
            continue;
        ++position;
        if (position > static_cast<int>(m_records.size()))
            break;
        added << EventLogLinesFor(line, m_project.signalTable, m_records[static_cast<std::size_t>(position - 1)]);
    }
    // If nothing matched, the log and editor stay untouched.
    if (added.isEmpty())
        return;
    m_log.append(added);
    memoFromLog();
    m_list->setCurrentRow(selected);
}

void TStatFault::ExportCsvClick()
{
    FileDialogRequest r;
    r.caption = QStringLiteral("Export Event History");
    r.fileName = QStringLiteral("ZRV Event History.csv");
    r.filter = kCsvFilter;
    r.defaultSuffix = QStringLiteral("csv");
    QString path = m_prompter.saveFileName(r);
    if (path.isEmpty())
        return;
    // Appends ".csv" whenever the suffix differs, ignoring case: "history.txt" becomes
    // "history.txt.csv", while "history.CSV" is kept as is.
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".csv");
    QString error;
    // Uses the identified starter firmware row, as readHistory did, so the CSV decodes events the
    // same way as the list.
    if (!report::writeWholeFile(path, EventHistoryCsv(m_records, m_historyFirmwareRow >= 0 ? m_historyFirmwareRow : m_project.state.FirmwareIndex,
                                                      m_project.signalTable),
                                &error))
        m_prompter.error(report::exportErrorText(path, error));
}

void TStatFault::OpenLogClick()
{
    // The open request starts in the folder of the automatic log, and the editor is refreshed only
    // when the open succeeds.
    if (m_log.open(QFileInfo(m_logPath).absolutePath()))
        memoFromLog();
}

void TStatFault::SaveLogClick()
{
    m_log.save(ProposedEventLogName(m_project.state.ProjectFileName, m_project.state.ProjectName));
}

// Returns false when the painter cannot start on the printer; otherwise it returns the result of
// ending the painting.
bool TStatFault::printLines(QPrinter& printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    p.setFont(font);
    const QFontMetrics fm(font, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // y holds the baseline: the first line sits one ascent below the page top, and each further
    // line is one lineSpacing lower.
    int y = fm.ascent();
    QStringList lines = m_log.lines();
    // A blank line separates the log from the report footer.
    lines << QString() << report::ReportFooterText();
    for (const QString& line : lines) {
        // A new page starts when the next line's descent would fall below the printable height,
        // and the baseline resets to the top.
        if (y + fm.descent() > page.height()) {
            printer.newPage();
            y = fm.ascent();
        }
        p.drawText(0, y, line);
        y += fm.lineSpacing();
    }
    return p.end();
}

void TStatFault::PrintLogClick()
{
    // A cleared or empty editor leaves m_log either empty or holding one empty line, and both
    // count as nothing to print.
    if (m_log.lines().isEmpty() || (m_log.lines().size() == 1 && m_log.lines().first().isEmpty())) {
        m_prompter.warning(logmsg::NothingToPrint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Most laptops in the field have no printer: the log goes to a PDF instead.
        QString path;
        // An injected m_pdfFallback supplies the PDF path in place of the save dialog.
        if (m_pdfFallback) {
            path = m_pdfFallback();
        } else {
            FileDialogRequest r;
            r.caption = QStringLiteral("No printer is installed: save the event log as PDF");
            r.fileName = QStringLiteral("ZRV Event Log.pdf");
            r.filter = QStringLiteral("PDF (*.pdf)");
            r.defaultSuffix = QStringLiteral("pdf");
            path = m_prompter.saveFileName(r);
        }
        if (path.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    if (!printLines(printer))
        m_prompter.error(logmsg::PrintFailed);
}

void TStatFault::CopyLogClick()
{
    // QTextCursor::selectedText separates lines with U+2029, which is turned back into '\n'. When
    // nothing is selected, the whole log is copied.
    const QString selected = m_memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    QApplication::clipboard()->setText(selected.isEmpty() ? m_memo->toPlainText() : selected);
}

void TStatFault::ClearLogClick()
{
    // The editor is reloaded only when m_log reports that it cleared the log.
    if (m_log.clear(QDate::currentDate()))
        memoFromLog();
}

} // namespace zrv
