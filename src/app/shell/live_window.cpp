/*
 * Shared parts of the live windows that watch a starter. The constructor keeps references to the
 * project, the link and the prompter, and owns a mail sender and a report-information dialog. A
 * subclass lays out its window in a fixed order: buildMenus, its own menus,
 * addNetworkAndHelpMenus, then beginToolPanel, its buttons made by toolButton, and endToolPanel.
 * Scan, network-tree and help commands go through the std::function members the main window sets,
 * and each is skipped when it is empty. Node lists come from the link and signal lists from the
 * project's signal table. The report steps call liveReport and liveReportTexts each time, so every
 * preview, print, export or mail shows the window as it is at that moment.
 */
#include "live_window.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "network_nodes.h"
#include "project_information_window.h"
#include "report_output.h"
#include "report_print.h"
#include "serial_setup.h"
#include "signal_table.h"
#include "ui_helpers.h"

#include <QAction>
#include <QEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QWidgetItem>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace zrv {

LiveWindow::LiveWindow(Project& project, TSerialSetup& link, Prompter& prompter, const QString& helpTopic,
                       QWidget* parent)
    : QDialog(parent),
      m_project(project),
      m_link(link),
      m_prompter(prompter),
      m_helpTopic(helpTopic),
      m_mail(std::make_unique<MailSender>(prompter))
{
    // The dialog is parented to this window, so Qt deletes it with the window, and the same dialog
    // is reused for every edit of the report lines.
    m_reportInfo = new TUserInformation2(this);
}

LiveWindow::~LiveWindow() = default;

void LiveWindow::setMailSettings(const MailSettings& settings)
{
    // This replaces the sender outright, so a MailSender reference taken earlier through
    // mailSender() refers to a destroyed object afterwards.
    m_mail = std::make_unique<MailSender>(m_prompter, settings);
}

// ---- menus ----------------------------------------------------------------------------------

QMenu* LiveWindow::buildMenus(QVBoxLayout* root, bool hiddenControlMenu)
{
    // addNetworkAndHelpMenus and enableNetworkMenu both work on this bar and its actions, so
    // buildMenus and addNetworkAndHelpMenus must run before either is used.
    m_menus = new QMenuBar(this);
    QMenu* file = m_menus->addMenu(QStringLiteral("&File"));
    if (hiddenControlMenu) {
        QMenu* control = m_menus->addMenu(QStringLiteral("&Control"));
        // The Control menu exists and keeps its place in the bar, ahead of any menus added later,
        // but its title is hidden.
        control->menuAction()->setVisible(false);
    }
    // setMenuBar places the bar above all of the layout's items instead of making it one of them.
    root->setMenuBar(m_menus);
    return file;
}

void LiveWindow::addNetworkAndHelpMenus()
{
    QMenu* network = m_menus->addMenu(QStringLiteral("&Network"));
    // Both actions are kept so that enableNetworkMenu can grey them out. Each one goes through a
    // FromMenu wrapper, so the subclass's networkWindowOpening runs first.
    m_scanMenu = network->addAction(QStringLiteral("&Scan Network"), this, [this] { scanNetworkFromMenu(); });
    m_treeMenu = network->addAction(QStringLiteral("Network &Tree"), this, [this] { showNetworkTreeFromMenu(); });
    QMenu* help = m_menus->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Help"), this, [this] { openHelp(); });
}

// networkScanned is called even when no scanNetwork hook is set or the scan found nothing, so the
// subclass refills its lists in every case.
void LiveWindow::scanNetworkFromMenu()
{
    networkWindowOpening();
    if (scanNetwork)
        scanNetwork();
    networkScanned();
}

// No networkScanned follows here, because showing the tree does not scan.
void LiveWindow::showNetworkTreeFromMenu()
{
    networkWindowOpening();
    if (showNetworkTree)
        showNetworkTree();
}

void LiveWindow::openHelp()
{
    // When no hook is set, both the Help menu and the Help button do nothing.
    if (showHelp)
        showHelp(m_helpTopic);
}

// ---- tool panel -----------------------------------------------------------------------------

QHBoxLayout* LiveWindow::beginToolPanel(QVBoxLayout* root, int buttonHeight)
{
    // This is stored before any toolButton call, because toolButton reads it to set each button's
    // minimum height.
    m_toolButtonHeight = buttonHeight;
    m_toolPanel = new QWidget(this);
    m_toolPanel->setObjectName(QStringLiteral("ToolPanel"));
    // The outer row holds the scrolling strip of the window's own buttons with stretch 1.
    // endToolPanel then adds Help and Close to this row, outside the scroller, so they stay in
    // view.
    m_toolPanelRow = new QHBoxLayout(m_toolPanel);
    m_toolPanelRow->setContentsMargins(0, 0, 8, 0);
    m_toolPanelRow->setSpacing(6);
    // The window's own buttons scroll sideways on a narrow window; Help and Close stay in view.
    auto* own = new QWidget(m_toolPanel);
    own->setObjectName(QStringLiteral("ToolPanelButtons"));
    auto* row = new QHBoxLayout(own);
    row->setContentsMargins(8, 6, 0, 6);
    // The row handed back belongs to the widget inside the scroller, so the buttons a caller adds
    // to it scroll sideways.
    m_toolPanelScroll = sidewaysScroller(own, m_toolPanel);
    m_toolPanelRow->addWidget(m_toolPanelScroll, 1);
    root->addWidget(m_toolPanel);
    return row;
}

QPushButton* LiveWindow::toolButton(const QString& caption, const QString& icon, const QString& name)
{
    // Each button starts as a child of the tool panel. The layout it is later added to, either the
    // scrolled row or the outer row, reparents it to that layout's widget.
    auto* b = hintedButton(caption, QString(), m_toolPanel, 0);
    b->setObjectName(name);
    if (!icon.isEmpty())
        b->setIcon(QIcon(icon));
    // A height of 0, the default of beginToolPanel, leaves the button at its own height.
    if (m_toolButtonHeight > 0)
        b->setMinimumHeight(m_toolButtonHeight);
    return b;
}

void LiveWindow::endToolPanel(QHBoxLayout* row, const std::function<void()>& close)
{
    // Help takes the same openHelp path as the Help menu, so both follow the showHelp hook and the
    // window's help topic.
    auto* help = toolButton(QStringLiteral("Help"), QStringLiteral(":/icons/help.svg"), QStringLiteral("HelpButton"));
    auto* closeButton = toolButton(QStringLiteral("Close"), QString(), QStringLiteral("CloseButton"));
    connect(help, &QPushButton::clicked, this, [this] { openHelp(); });
    // close is copied into the connection, so the subclass chooses what Close does.
    connect(closeButton, &QPushButton::clicked, this, close);
    // The stretch keeps the window's own buttons packed at the left of the scrolled strip.
    row->addStretch(1);
    m_toolPanelRow->addWidget(help);
    m_toolPanelRow->addWidget(closeButton);
}

// ---- network --------------------------------------------------------------------------------

void LiveWindow::enableNetworkMenu(bool enabled)
{
    m_scanMenu->setEnabled(enabled);
    m_treeMenu->setEnabled(enabled);
}

void LiveWindow::fillNodeLists(const std::vector<QComboBox*>& lists, const QString& noNetwork,
                               const QString& scanQuestion)
{
    // The menu state is set from the link type before anything else, so every early return below
    // still leaves the menu right.
    enableNetworkMenu(m_link.IsMultiDrop());
    // Every list is first reset to the single noNetwork item. That item remains on a single link,
    // after a declined scan and after a failed scan.
    for (QComboBox* list : lists) {
        list->clear();
        list->addItem(noNetwork);
        list->setCurrentIndex(0);
    }
    if (!m_link.IsMultiDrop())
        return;
    if (!m_link.NetworkScanned()) {
        // When offline, no question is asked and the lists keep noNetwork.
        if (!m_link.Online() || m_prompter.message(MsgKind::Confirmation, scanQuestion, mbYes | mbNo) != mbYes)
            return;
        // Without a scanNetwork hook nothing scans, NetworkScanned stays false, and the check
        // below returns.
        if (scanNetwork)
            scanNetwork();
        // This is checked again because the scan may have been cancelled or may have failed.
        if (!m_link.NetworkScanned())
            return;
    }
    // Example: with nodes 3 and 7 and the link at node 7, each list gets two items and selects the
    // second. If the link's address is not among the nodes, the first node is selected.
    const std::vector<int> nodes = m_link.NetworkNodes().presentAddresses();
    for (QComboBox* list : lists) {
        // This second clear removes noNetwork. If the scan found no nodes, the lists end up empty.
        list->clear();
        for (int a : nodes)
            list->addItem(QStringLiteral("Node ") + NodeAddressText(a), a);
        const int at = list->findData(static_cast<int>(m_link.NodeAddress()));
        list->setCurrentIndex(at >= 0 ? at : 0);
    }
}

// ---- signals --------------------------------------------------------------------------------

LiveWindow::SignalListsFill LiveWindow::refillSignalLists(const std::vector<QComboBox*>& lists, bool recorder)
{
    // There is one pick list per combo box, and all of them are filled by a single
    // FillSignalSelectors call. ptrs points into picks, so picks must not be resized after this
    // line.
    std::vector<SignalPickList> picks(lists.size());
    std::vector<SignalPickList*> ptrs;
    SignalListsFill fill;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        ptrs.push_back(&picks[k]);
        // The indexes are taken before the refill clears the lists and are returned so the caller
        // can restore or compare the selections.
        fill.previous.push_back(lists[k]->currentIndex());
    }
    // The prompter lets the table speak to the user during the fill. Its count of offered signals
    // is returned unchanged.
    fill.added = m_project.signalTable.FillSignalSelectors(ptrs, recorder, &m_prompter);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        // The blocker stops clear and addItem from emitting index-change signals, so the window's
        // handlers see nothing of the refill. This holds even though the current index ends on the
        // first item.
        const QSignalBlocker block(lists[k]);
        lists[k]->clear();
        for (const SignalChoice& c : picks[k])
            lists[k]->addItem(c.text, c.row);
    }
    return fill;
}

// ---- the start guard ------------------------------------------------------------------------

bool LiveWindow::linkOnlineOrSay(MsgKind kind, const QString& offlineText)
{
    // When online this returns true without a message. When false, the caller stops its start.
    if (m_link.Online())
        return true;
    m_prompter.message(kind, offlineText, mbOk);
    return false;
}

bool LiveWindow::networkScannedOrSay(const QString& scanFirstText)
{
    // A single link needs no scan, so only an unscanned multi-drop link fails here. Callers check
    // after linkOnlineOrSay.
    if (!m_link.IsMultiDrop() || m_link.NetworkScanned())
        return true;
    m_prompter.message(MsgKind::Information, scanFirstText, mbOk);
    return false;
}

// ---- repaints while polling ------------------------------------------------------------------

namespace {

// This filter swallows a layout request on the pages when their size hint and minimum size hint
// match the pair seen at the last request that went through. Example: a reading going from 12.3 to
// 12.4 leaves both hints unchanged, so the pages do not lay out again, while a wider text changes
// the pair and gets through.
class HintsLayoutFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const std::pair<QSize, QSize> hints{w->sizeHint(), w->minimumSizeHint()};
            if (hints == m_hints)
                return true;
            m_hints = hints;
        }
        // All other events, and layout requests with new hints, are passed on as usual.
        return false;
    }

private:
    // This starts as two default QSize values, which are invalid, so the first request with valid
    // hints always gets through.
    std::pair<QSize, QSize> m_hints;
};

// A box without a layout around one label: a label's new text asks its parent's layout to look
// again, and that walks every layout up to the pages; a parent without a layout gets a layout
// request instead, which this one passes on only when what the layout makes of the label's
// hints changed.
class SteadyLabelBox : public QWidget {
public:
    // The box copies the label's size policy and limits only here. Later changes to the label's
    // policy or limits do not reach the box.
    SteadyLabelBox(QLabel* label, QWidget* parent) : QWidget(parent), m_label(label)
    {
        setObjectName(label->objectName() + QStringLiteral("Box"));
        setSizePolicy(label->sizePolicy());
        setMinimumSize(label->minimumSize());
        setMaximumSize(label->maximumSize());
        // Once the box is the label's parent, the label's layout requests land in the box's
        // event() instead of in a layout. The caller must put the box into the layout where the
        // label was.
        label->setParent(this);
        label->move(0, 0);
        m_hints = hints();
        // The box watches the label's own events so that it can follow the label's hide and show.
        label->installEventFilter(this);
    }
    // The box reports the label's hints unchanged, so a layout gives it the room it would give the
    // label.
    QSize sizeHint() const override { return m_label->sizeHint(); }
    QSize minimumSizeHint() const override { return m_label->minimumSizeHint(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            // Example: a text that grows by one digit widens sizeHint, the array differs, and
            // updateGeometry tells the layouts above. A text of the same width leaves the array
            // equal, and nothing above is disturbed.
            if (const auto now = hints(); now != m_hints) {
                m_hints = now;
                updateGeometry();
            }
            // Every layout request is consumed, because the box has no layout of its own that
            // could use it.
            return true;
        }
        return QWidget::event(e);
    }
    // The label always fills the box, and the box's own size comes from the layout above.
    void resizeEvent(QResizeEvent*) override { m_label->setGeometry(rect()); }
    void showEvent(QShowEvent*) override
    {
        // Hidden, the box hears of no new text: the hints are looked at again when it shows.
        if (const auto now = hints(); now != m_hints) {
            m_hints = now;
            updateGeometry();
        }
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Hidden or shown, the label takes its room in the layout or gives it up as before.
        if (e->type() == QEvent::HideToParent)
            hide();
        else if (e->type() == QEvent::ShowToParent)
            show();
        // Returning false lets the label still handle its hide and show itself.
        return false;
    }

private:
    // What a layout makes of the label's hints (its own minimum and maximum applied): a reading
    // narrower than the label's minimum width changes none of them.
    std::array<QSize, 3> hints() const
    {
        // A temporary QWidgetItem reads the hints through the same rules a layout applies, so the
        // comparison matches what the layouts above would see.
        const QWidgetItem item(m_label);
        return {item.sizeHint(), item.minimumSize(), item.maximumSize()};
    }

    QLabel* m_label;
    // These are the hints the layouts above were last told about.
    std::array<QSize, 3> m_hints;
};

} // namespace

void LiveWindow::relayoutOnlyWhenHintsChange(QWidget* pages)
{
    // The filter is a child of pages, so it is deleted with them. Each call installs another
    // filter, and each filter keeps its own last pair.
    pages->installEventFilter(new HintsLayoutFilter(pages));
}

QWidget* LiveWindow::steadyLabelBox(QLabel* label)
{
    // The box takes the label's current parent, and the label moves into the box.
    return new SteadyLabelBox(label, label->parentWidget());
}

// ---- the status line ------------------------------------------------------------------------

QString LiveWindow::linkStateText() const
{
    return m_link.Online() ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
}

QString LiveWindow::loopStateText(bool demo, bool polling, const QString& startHint) const
{
    // The cases are checked in this order: the demonstration wins even offline, and polling counts
    // only while online. Example: polling on a lost link reads " STATUS: OFF".
    if (demo)
        return QStringLiteral(" STATUS: DEMO RUNNING");
    if (polling && m_link.Online())
        return QStringLiteral(" STATUS: ACTIVE");
    if (m_link.Online())
        return QStringLiteral(" STATUS: OFF (Click start button to activate %1)").arg(startHint);
    return QStringLiteral(" STATUS: OFF");
}

// ---- the report -----------------------------------------------------------------------------

ReportExportPageSetup LiveWindow::reportPageSetup(const QString& reportTitle, const QString& infoCaption)
{
    const QString what = reportTitle.toLower(); // "monitor report"
    ReportExportPageSetup setup;
    // Every button calls back into this window, so the report is built from the subclass's
    // liveReport at the moment of the click.
    setup.reportButtons = {
        {QStringLiteral("&Preview"), reportTitle, QStringLiteral("Preview"), QStringLiteral(":/icons/report.svg"),
         [this] { previewReport(); }},
        {QStringLiteral("P&rint"), QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral(":/icons/print.svg"),
         [this] { printReport(); }},
        {infoCaption, QStringLiteral("Information printed on the report"), QStringLiteral("ReportInfo"), QString(),
         [this] { editReportInformation(); }},
    };
    // Example: a reportTitle of "Monitor Report" gives the prefix "Export the monitor report as ".
    setup.exportHintPrefix = QStringLiteral("Export the %1 as ").arg(what);
    setup.onExport = [this](report::ReportFormat format) { exportReport(format); };
    setup.mail.toName = QStringLiteral("EmailFormAddr");
    setup.mail.subjectName = QStringLiteral("EmailSubject");
    setup.mail.bodyName = QStringLiteral("EmailBody");
    setup.mail.createHint = QStringLiteral("Email the %1").arg(what);
    setup.mail.createName = QStringLiteral("CreateMail");
    setup.mail.statusName = QStringLiteral("MAILSTAT");
    // The idle text is read from the subclass once, while the setup is made.
    setup.mail.idleText = liveReportTexts().mailIdle;
    setup.mail.onCreate = [this] { mailReport(); };
    return setup;
}

QWidget* LiveWindow::buildExportMailPage(QWidget* parent, const ReportExportPageSetup& setup)
{
    // m_mailForm is passed by reference and filled with the page's mail widgets, which mailReport
    // and mailStatus read later. This must therefore run before either of them is used.
    return buildReportExportPage(parent, this, setup, m_mailForm);
}

void LiveWindow::previewReport()
{
    // The busy counter is held while the report is built and shown.
    const BusyScope busy;
    showReportPreview(liveReport(), this);
}

void LiveWindow::printReport()
{
    const BusyScope busy;
    report::printReportWithDialog(liveReport(), m_prompter, this);
}

void LiveWindow::exportReport(report::ReportFormat format)
{
    const BusyScope busy;
    // A new ReportOutput is made for each export. Its dialog starts from m_exportFolder, as set by
    // setExportFolder, and proposes the subclass's file name.
    report::ReportOutput(m_prompter).exportWithDialog(liveReport(), format, liveReportTexts().fileName, m_exportFolder);
}

void LiveWindow::mailReport()
{
    const LiveReportTexts texts = liveReportTexts();
    // The report is passed as a callable, so it is built only when mailReportFromForm calls it.
    // The texts are read once and give the attachment name and both status texts.
    mailReportFromForm(m_mailForm, [this] { return liveReport(); }, mailFolder(), texts.fileName, texts.mailOpening,
                       texts.mailIdle, m_prompter, *m_mail);
}

void LiveWindow::editReportInformation()
{
    // The dialog edits a copy, and the stored lines change only when it returns true, so a
    // cancelled edit leaves them as they were.
    QStringList lines = m_reportLines;
    if (m_reportInfo->execute(&lines, false))
        m_reportLines = lines;
}

} // namespace zrv
