#include "live_window.h"
#include "window_geometry.h"

#include "busy_counter.h"
#include "network_nodes.h"
#include "project_information_window.h"
#include "report_output.h"
#include "report_print.h"
#include "serial_setup.h"
#include "ui_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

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
    m_reportInfo = new TUserInformation2(this);
}

LiveWindow::~LiveWindow() = default;

void LiveWindow::setMailSettings(const MailSettings& settings)
{
    m_mail = std::make_unique<MailSender>(m_prompter, settings);
}

// ---- menus ----------------------------------------------------------------------------------

QMenu* LiveWindow::buildMenus(QVBoxLayout* root, bool hiddenControlMenu)
{
    m_menus = new QMenuBar(this);
    QMenu* file = m_menus->addMenu(QStringLiteral("&File"));
    if (hiddenControlMenu) {
        QMenu* control = m_menus->addMenu(QStringLiteral("&Control"));
        control->menuAction()->setVisible(false);
    }
    root->setMenuBar(m_menus);
    return file;
}

void LiveWindow::addNetworkAndHelpMenus()
{
    QMenu* network = m_menus->addMenu(QStringLiteral("&Network"));
    m_scanMenu = network->addAction(QStringLiteral("&Scan Network"), this, [this] { scanNetworkFromMenu(); });
    m_treeMenu = network->addAction(QStringLiteral("Network &Tree"), this, [this] { showNetworkTreeFromMenu(); });
    QMenu* help = m_menus->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Help"), this, [this] { openHelp(); });
}

void LiveWindow::scanNetworkFromMenu()
{
    networkWindowOpening();
    if (scanNetwork)
        scanNetwork();
    networkScanned();
}

void LiveWindow::showNetworkTreeFromMenu()
{
    networkWindowOpening();
    if (showNetworkTree)
        showNetworkTree();
}

void LiveWindow::openHelp()
{
    if (showHelp)
        showHelp(m_helpTopic);
}

// ---- tool panel -----------------------------------------------------------------------------

QHBoxLayout* LiveWindow::beginToolPanel(QVBoxLayout* root, int buttonHeight)
{
    m_toolButtonHeight = buttonHeight;
    m_toolPanel = new QWidget(this);
    m_toolPanel->setObjectName(QStringLiteral("ToolPanel"));
    m_toolPanelRow = new QHBoxLayout(m_toolPanel);
    m_toolPanelRow->setContentsMargins(0, 0, 8, 0);
    m_toolPanelRow->setSpacing(6);
    // The window's own buttons scroll sideways on a narrow window; Help and Close stay in view.
    auto* own = new QWidget(m_toolPanel);
    own->setObjectName(QStringLiteral("ToolPanelButtons"));
    auto* row = new QHBoxLayout(own);
    row->setContentsMargins(8, 6, 0, 6);
    m_toolPanelScroll = sidewaysScroller(own, m_toolPanel);
    m_toolPanelRow->addWidget(m_toolPanelScroll, 1);
    root->addWidget(m_toolPanel);
    return row;
}

QPushButton* LiveWindow::toolButton(const QString& caption, const QString& icon, const QString& name)
{
    auto* b = hintedButton(caption, QString(), m_toolPanel, 0);
    b->setObjectName(name);
    if (!icon.isEmpty())
        b->setIcon(QIcon(icon));
    if (m_toolButtonHeight > 0)
        b->setMinimumHeight(m_toolButtonHeight);
    return b;
}

void LiveWindow::endToolPanel(QHBoxLayout* row, const std::function<void()>& close)
{
    auto* help = toolButton(QStringLiteral("Help"), QStringLiteral(":/icons/help.svg"), QStringLiteral("HelpButton"));
    auto* closeButton = toolButton(QStringLiteral("Close"), QString(), QStringLiteral("CloseButton"));
    connect(help, &QPushButton::clicked, this, [this] { openHelp(); });
    connect(closeButton, &QPushButton::clicked, this, close);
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
    enableNetworkMenu(m_link.IsMultiDrop());
    for (QComboBox* list : lists) {
        list->clear();
        list->addItem(noNetwork);
        list->setCurrentIndex(0);
    }
    if (!m_link.IsMultiDrop())
        return;
    if (!m_link.NetworkScanned()) {
        if (!m_link.Online() || m_prompter.message(MsgKind::Confirmation, scanQuestion, mbYes | mbNo) != mbYes)
            return;
        if (scanNetwork)
            scanNetwork();
        if (!m_link.NetworkScanned())
            return;
    }
    const std::vector<int> nodes = m_link.NetworkNodes().presentAddresses();
    for (QComboBox* list : lists) {
        list->clear();
        for (int a : nodes)
            list->addItem(QStringLiteral("Node ") + NodeAddressText(a), a);
        const int at = list->findData(static_cast<int>(m_link.NodeAddress()));
        list->setCurrentIndex(at >= 0 ? at : 0);
    }
}

// ---- the start guard ------------------------------------------------------------------------

bool LiveWindow::linkOnlineOrSay(MsgKind kind, const QString& offlineText)
{
    if (m_link.Online())
        return true;
    m_prompter.message(kind, offlineText, mbOk);
    return false;
}

bool LiveWindow::networkScannedOrSay(const QString& scanFirstText)
{
    if (!m_link.IsMultiDrop() || m_link.NetworkScanned())
        return true;
    m_prompter.message(MsgKind::Information, scanFirstText, mbOk);
    return false;
}

// ---- the report -----------------------------------------------------------------------------

QWidget* LiveWindow::buildExportMailPage(QWidget* parent, const ReportExportPageSetup& setup)
{
    return buildReportExportPage(parent, this, setup, m_mailForm);
}

void LiveWindow::previewReport()
{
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
    report::ReportOutput(m_prompter).exportWithDialog(liveReport(), format, liveReportTexts().fileName, m_exportFolder);
}

void LiveWindow::mailReport()
{
    const LiveReportTexts texts = liveReportTexts();
    mailReportFromForm(m_mailForm, [this] { return liveReport(); }, mailFolder(), texts.fileName, texts.mailOpening,
                       texts.mailIdle, m_prompter, *m_mail);
}

void LiveWindow::editReportInformation()
{
    QStringList lines = m_reportLines;
    if (m_reportInfo->execute(&lines, false))
        m_reportLines = lines;
}

} // namespace zrv
