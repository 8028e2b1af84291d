// The trend report (the chart as a picture with the signals, their colours and the cursor
// values), its preview, print, exports and e-mail, "Trend Information" and the chart copied to
// the clipboard.
#include "trend_recorder_window.h"

#include "busy_counter.h"
#include "monitor_report.h"
#include "project_information_window.h"
#include "report_export_page.h"
#include "report_output.h"
#include "report_print.h"
#include "send_mail.h"
#include "serial_setup.h"
#include "strip_chart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zrv {

namespace {

// Name passed through liveReportTexts to the shared live preview, print, export and mail code.
const QString kTrendReportName = QStringLiteral("ZRV PROJECT Trend");
// The chart picture is written under this name into the recording's folder each time a report is
// built, then read back from there.
const QString kChartPictureName = QStringLiteral("TRDCHART.PNG");
// Pixel size the chart is rendered at for the report; on paper the picture is then held to at most
// 120 mm high.
const QSize kChartPictureSize(750, 275);

} // namespace

// The print and copy actions are kept in members so they can be reached after the menu is built.
// The object names let other code find each action by name.
void TTrender::addReportActions(QMenu* menu)
{
    menu->addSeparator();
    menu->addAction(QStringLiteral("Print preview"), this, &TTrender::PreviewClick)->setObjectName(QStringLiteral("Preview1"));
    m_print1 = menu->addAction(QStringLiteral("Print..."), this, &TTrender::Print1Click);
    m_print1->setObjectName(QStringLiteral("Print1"));
    menu->addAction(QStringLiteral("Trend Information"), this, &TTrender::Comments1Click)
        ->setObjectName(QStringLiteral("Comments1"));
    m_copyAction = menu->addAction(QStringLiteral("Copy"), this, &TTrender::CopytoClipboard1Click);
    m_copyAction->setObjectName(QStringLiteral("CopytoClipboard1Action"));
    menu->addAction(QStringLiteral("Export"), this, &TTrender::Export1Click)->setObjectName(QStringLiteral("Export1"));
}

// The shared helper builds the page on the window's tabs; the "ExportPage" name is what
// Export1Click searches for to switch to it.
QWidget* TTrender::buildTrendExportPage()
{
    QWidget* page =
        buildExportMailPage(m_pages, reportPageSetup(QStringLiteral("Trend Report"), QStringLiteral("Trend &Information")));
    page->setObjectName(QStringLiteral("ExportPage"));
    return page;
}

// The folder of the current recording file; the report's chart picture is written there.
QString TTrender::reportFolder() const { return QFileInfo(m_recording->recordingFilePath()).absolutePath(); }

// Flushes first, then adds title, print time and footer, status, project and information groups,
// the chart picture and one row of fields per signal. The information text is this window's own
// lines; when it has none, the project's non-empty information lines are used instead. For
// example, project lines "A", "", "B" become "A\rB".
report::Report TTrender::buildTrendReport()
{
    m_frames.flush(); // the chart and the labels up to the last reading
    using namespace report;
    const ProjectState& s = m_project.state;
    const bool network = m_link.IsMultiDrop();
    const bool cursor = m_chart->mode() == ChartMode::Cursor;
    Report r;
    r.title = QStringLiteral("Trend Recorder Report");
    r.printedAt = QDateTime::currentDateTime();
    r.footerText = ReportFooterText(); // "PrintFooter"

    ReportFieldGroup& state = r.addTitleGroup(QStringLiteral("Status"), QStringLiteral("Trend Recorder:"));
    state.addField(QStringLiteral("Online_Label"), QStringLiteral("Status:"),
                   RichText::plain(MonitorOnlineLabel(m_link.Online(), demoRunning())));
    ReportFieldGroup& projectGroup = r.addTitleGroup(QStringLiteral("Project"), QString());
    projectGroup.addField(QStringLiteral("ProjectName"), QStringLiteral("Project:"), RichText::plain(s.ProjectName));
    projectGroup.addField(QStringLiteral("UserName"), QStringLiteral("User:"), RichText::plain(s.UserName));
    ReportFieldGroup& information = r.addTitleGroup(QStringLiteral("Information"), QStringLiteral("Information"));
    QStringList lines = m_reportLines;
    if (lines.isEmpty()) {
        for (const INFO_REC& line : s.ProjectInfo)
            if (!line.LINE.isEmpty())
                lines << line.LINE;
    }
    information.addField(QStringLiteral("UserInfo"), QString(), RichText::plain(lines.join(u'\r')));

    // The chart goes through a picture file in the private work folder; no picture without it.
    const QString picture = QDir(reportFolder()).filePath(kChartPictureName);
    // The old picture is removed first, so a failed folder creation or render leaves no file. The
    // QImage below is then null and no earlier chart reaches the report.
    QFile::remove(picture);
    if (QDir().mkpath(reportFolder())) {
        // The window's labels are small beside its side panel; on paper they are printed full size.
        const double screenScale = m_chart->view().fontScale;
        // The screen font scale is saved and put back after the render, so the window keeps its
        // on-screen look.
        m_chart->setFontScale(1.0);
        m_chart->render(kChartPictureSize).save(picture, "PNG");
        m_chart->setFontScale(screenScale);
    }
    const QImage chart(picture);
    if (!chart.isNull())
        r.addPicture(QStringLiteral("Chart01"), QString(), chart).maxHeightMm = 120;

    // One row per signal: its colour and name, its node on a network, its value at the cursor.
    ReportFieldGroup& signalsBlock =
        r.addFieldBlock(QStringLiteral("Signals"), QStringLiteral("Signals"), 1 + (network ? 1 : 0) + (cursor ? 1 : 0));
    // The block's column count is 1, plus 1 on a multi-drop network, plus 1 in cursor mode; a
    // network chart in cursor mode gives 3. Node and cursor fields are added even when hidden, so
    // every signal has the same set of field names.
    for (int n = 1; n <= kTrendChannels; ++n) {
        const Channel& c = ch(n);
        ReportField& sig = signalsBlock.addField(QStringLiteral("Signal%1").arg(n), QStringLiteral("%1:").arg(n),
                                                 RichText::plain(c.signal->currentText()));
        // The chart counts channels from 0 and ch() from 1, hence n - 1.
        sig.swatch = m_chart->channel(n - 1).color.rgba(); // "Sig1Color".."Sig6Color"
        ReportField& node = signalsBlock.addField(QStringLiteral("Node0%1").arg(n), QStringLiteral("Node:"),
                                                  RichText::plain(network ? c.node->currentText() : QString()));
        node.visible = network; // "fmvNetwNode"
        ReportField& value = signalsBlock.addField(QStringLiteral("fmvSgnl%1_CursValu").arg(n),
                                                   QStringLiteral("Cursor:"), RichText::plain(c.value->text()));
        value.visible = cursor;
    }
    return r;
}

// Name, opening text and idle text that the shared live report code uses for this window.
LiveReportTexts TTrender::liveReportTexts() const { return {kTrendReportName, kMonMailOpeningText, kMonMailIdleText}; }

void TTrender::PreviewClick() { previewReport(); }
void TTrender::Print1Click() { printReport(); }
void TTrender::exportClick(report::ReportFormat format) { exportReport(format); }
void TTrender::CreateMailClick() { mailReport(); }
void TTrender::Comments1Click() { editReportInformation(); }

void TTrender::CopytoClipboard1Click()
{
    // Renders at the widget's current size with the screen font scale, unlike the report's fixed
    // 750x275 picture at full font size.
    QApplication::clipboard()->setImage(m_chart->render(m_chart->size()));
}

void TTrender::Export1Click()
{
    // Switches the tabs to the export page by looking it up through its object name.
    m_pages->setCurrentIndex(m_pages->indexOf(m_pages->findChild<QWidget*>(QStringLiteral("ExportPage"))));
}

} // namespace zrv
