// The "Status" page of the status window: the node list, "Diagnostics On" polling the starter,
// the demonstration, and the display of lamps, power, currents, voltages, RTDs, timers and relays.
#include "status_window.h"

#include "busy_counter.h"
#include "led_lamp.h"
#include "report_export.h"
#include "report_export_page.h"
#include "report_print.h"
#include "ui_helpers.h"
#include "live_reading.h"
#include "network_nodes.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zrv {

namespace {

// Builds the panel used for every polled value. It is right-aligned, has a fixed height and a dark
// background, and goes grey while its stale property is true.
QLabel* valueLabel()
{
    auto* l = new QLabel(QStringLiteral("-"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(90);
    // On a tall window the rows spread out and the value boxes keep their height; they go into
    // their grids centred (an unaligned fixed box would keep its whole row from growing).
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    // A value left from a failed poll or from another starter is greyed until it is read again.
    l->setStyleSheet(QStringLiteral("QLabel { background: #101820; color: #7CFC00; padding: 1px 6px; "
                                    "font-family: monospace; font-weight: bold; }"
                                    "QLabel[stale=\"true\"] { color: #5c6670; }"));
    // stale starts as false, so the property selector matches from creation and setValuesStale
    // only flips the value.
    l->setProperty("stale", false);
    // The text can be selected with the mouse, so a reading can be copied.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Unit text is set back to normal weight inside bold groups. The minimum width of 44 keeps the
// unit column aligned across rows.
QLabel* unitLabel(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(false);
    l->setFont(f);
    l->setMinimumWidth(44);
    return l;
}

// Gives the group a bold title. Child labels inherit the bold font, which is why caption and
// unitLabel set it back to normal.
QGroupBox* group(const QString& title)
{
    auto* g = new QGroupBox(title);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    return g;
}

// Captions inside a bold group stay in the normal weight.
QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(false);
    l->setFont(f);
    return l;
}

} // namespace

QWidget* TStatFault::buildStatusPage()
{
    auto* page = new QWidget;

    // Top bar.
    m_nodeList = new QComboBox;
    m_nodeList->setObjectName(QStringLiteral("Node1"));
    m_nodeList->setMinimumWidth(120);
    // activated fires only on a user's choice, not on setCurrentIndex. fillNodeList therefore
    // calls nodeChange itself after choosing an item.
    connect(m_nodeList, &QComboBox::activated, this, [this] { nodeChange(); });
    m_start = new QPushButton(QStringLiteral("Diagnostics On"));
    m_start->setToolTip(QStringLiteral("Start Diagnostics"));
    m_stop = new QPushButton(QStringLiteral("Diagnostics Off"));
    m_stop->setToolTip(QStringLiteral("Stop Diagnostics"));
    m_demo = new QPushButton(QStringLiteral("Demo On/Off"));
    m_demo->setToolTip(QStringLiteral("Run Demo Mode"));
    auto* preview = new QPushButton(QStringLiteral("Status Report Preview"));
    auto* print = new QPushButton(QStringLiteral("Print Report"));
    connect(preview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(print, &QPushButton::clicked, this, [this] { PrintReportClick(); });
    auto* help = new QPushButton(QStringLiteral("Help"));
    connect(m_start, &QPushButton::clicked, this, [this] { StartStatClick(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { STOPBClick(); });
    connect(m_demo, &QPushButton::clicked, this, [this] { DemoClick(); });
    // Help does nothing until the owner sets showHelp.
    connect(help, &QPushButton::clicked, this, [this] {
        if (showHelp)
            showHelp(QStringLiteral("Diagnostics_Panel"));
    });
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Network:")));
    top->addWidget(m_nodeList);
    top->addSpacing(12);
    top->addWidget(m_start);
    top->addWidget(m_stop);
    top->addWidget(m_demo);
    top->addStretch(1);
    top->addWidget(preview);
    top->addWidget(print);
    top->addWidget(help);

    // Lamps and last trip.
    auto* lamps = group(QStringLiteral("Starter"));
    m_powerLamp = new LedLamp(QColor(0, 200, 0), QStringLiteral("ZRV Power On"));
    m_powerLamp->setObjectName(QStringLiteral("POWERON"));
    m_faultLamp = new LedLamp(QColor(230, 0, 0), QStringLiteral("Fault"));
    m_faultLamp->setObjectName(QStringLiteral("FAULT"));
    for (LedLamp* l : {m_powerLamp, m_faultLamp})
        l->setDiameter(18);
    m_lastTrip = valueLabel();
    m_lastTrip->setObjectName(QStringLiteral("LASTTRIP"));
    // The last-trip panel holds text rather than a number, so it is left-aligned and wider than
    // the other values.
    m_lastTrip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lastTrip->setMinimumWidth(220);
    {
        auto* g = new QGridLayout(lamps);
        g->addWidget(m_powerLamp, 0, 0);
        g->addWidget(m_faultLamp, 0, 1);
        g->addWidget(caption(QStringLiteral("Last Trip")), 1, 0);
        g->addWidget(m_lastTrip, 1, 1, Qt::AlignVCenter);
    }

    // Builds one caption/value/unit row per entry of labels and creates the value labels as it
    // goes. captions and units must have at least labels.size() entries. Each row has stretch 1,
    // so extra height is shared equally.
    auto rows = [](QGroupBox* box, const auto& captions, auto& labels, const auto& units) {
        auto* g = new QGridLayout(box);
        g->setVerticalSpacing(3);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            labels[k] = valueLabel();
            g->addWidget(caption(captions[k]), static_cast<int>(k), 0);
            g->addWidget(labels[k], static_cast<int>(k), 1, Qt::AlignVCenter);
            g->addWidget(unitLabel(units[k]), static_cast<int>(k), 2);
            g->setRowStretch(static_cast<int>(k), 1);
        }
        // Column 0 takes the spare width, which keeps the values and units together at the right.
        g->setColumnStretch(0, 1);
    };
    auto* power = group(QStringLiteral("Power"));
    rows(power, StatusPowerCaptions(), m_power, StatusPowerUnits());
    auto* motor = group(QStringLiteral("Currents and Voltages"));
    rows(motor, StatusMotorCaptions(), m_motor, StatusMotorUnits());
    auto* timers = group(QStringLiteral("Protection Timers"));
    {
        // Timers have no units. An array of empty strings still creates the unit column, so the
        // layout matches the other groups.
        std::array<QString, kStatusTimers> none;
        rows(timers, StatusTimerCaptions(), m_timer, none);
    }
    auto* relays = group(QStringLiteral("Relay Outputs"));
    {
        auto* g = new QGridLayout(relays);
        for (int k = 0; k < kStatusRelays; ++k) {
            auto* lamp = new LedLamp(QColor(255, 170, 0), StatusRelayCaptions()[static_cast<std::size_t>(k)]);
            lamp->setObjectName(QStringLiteral("R%1").arg(k + 1));
            m_relayLamps[static_cast<std::size_t>(k)] = lamp;
            // Relays fill four rows per column: k = 5, the sixth relay, goes to row 1 of column 1.
            g->addWidget(lamp, k % 4, k / 4);
        }
    }

    auto* rtds = group(QStringLiteral("RTD Temperatures"));
    {
        auto* g = new QGridLayout(rtds);
        g->setVerticalSpacing(3);
        g->addWidget(caption(QStringLiteral("RTD")), 0, 0);
        auto* now = caption(QStringLiteral("Temperature"));
        auto* max = caption(QStringLiteral("Max Temp Since Clear"));
        now->setAlignment(Qt::AlignRight);
        max->setAlignment(Qt::AlignRight);
        g->addWidget(now, 0, 1);
        g->addWidget(max, 0, 2);
        // Row 0 holds the headings, so RTD k sits in row k + 1.
        for (int k = 0; k < kStatusRtds; ++k) {
            const auto i = static_cast<std::size_t>(k);
            m_rtdName[i] = caption(QString());
            m_rtdName[i]->setObjectName(QStringLiteral("lblNameRTD%1").arg(k + 1));
            m_rtd[i] = valueLabel();
            m_rtdMax[i] = valueLabel();
            g->addWidget(m_rtdName[i], k + 1, 0);
            g->addWidget(m_rtd[i], k + 1, 1, Qt::AlignVCenter);
            g->addWidget(m_rtdMax[i], k + 1, 2, Qt::AlignVCenter);
            g->addWidget(unitLabel(statmsg::TemperatureUnits), k + 1, 3);
        }
        // The four hottest-RTD rows sit below the separator in row kStatusRtds + 1, so they start
        // at kStatusRtds + 2. Each number spans columns 0 and 1, and its temperature sits under
        // the Max Temp heading.
        const QString hot[] = {QStringLiteral("Hottest Stator RTD"), QStringLiteral("Hottest Non-Stator RTD"),
                               QStringLiteral("Last Trip Hot Stator RTD"), QStringLiteral("Last Trip Hot Non-Stator RTD")};
        auto* sep = new QFrame;
        sep->setFrameShape(QFrame::HLine);
        g->addWidget(sep, kStatusRtds + 1, 0, 1, 4);
        for (int k = 0; k < 4; ++k) {
            const auto i = static_cast<std::size_t>(k);
            m_hotNumber[i] = valueLabel();
            m_hotNumber[i]->setMinimumWidth(40);
            m_hotTemperature[i] = valueLabel();
            auto* name = new QHBoxLayout;
            name->addWidget(caption(hot[k]), 1);
            name->addWidget(caption(QStringLiteral("#")));
            name->addWidget(m_hotNumber[i]);
            g->addLayout(name, kStatusRtds + 2 + k, 0, 1, 2, Qt::AlignVCenter);
            g->addWidget(m_hotTemperature[i], kStatusRtds + 2 + k, 2, Qt::AlignVCenter);
            g->addWidget(unitLabel(statmsg::TemperatureUnits), kStatusRtds + 2 + k, 3);
        }
        g->setColumnStretch(0, 1);
        // Extra height goes to every row alike, not to the heading alone.
        for (int r = 0; r < g->rowCount(); ++r)
            g->setRowStretch(r, 1);
    }

    auto* toHistory = new QPushButton(QStringLiteral("Event History"));
    auto* toLog = new QPushButton(QStringLiteral("Event Log"));
    connect(toHistory, &QPushButton::clicked, this, [this] { showPage(EventHistoryPage); });
    connect(toLog, &QPushButton::clicked, this, [this] { showPage(EventLogPage); });
    auto* toExport = new QPushButton(QStringLiteral("Export / E-Mail"));
    connect(toExport, &QPushButton::clicked, this, [this] { showPage(ExportPage); });

    // The groups share the window's height by their number of rows, so a tall window spreads
    // the rows out instead of leaving the lower half empty.
    auto* left = new QVBoxLayout;
    left->addWidget(lamps, 2);
    // Each group's stretch factor is its row count: the lamp group counts 2, and the relays count
    // 4 for their four rows.
    left->addWidget(power, static_cast<int>(m_power.size()));
    left->addWidget(motor, static_cast<int>(m_motor.size()));
    auto* middle = new QVBoxLayout;
    middle->addWidget(rtds, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(timers, static_cast<int>(m_timer.size()));
    right->addWidget(relays, 4);
    auto* pageButtons = new QHBoxLayout;
    pageButtons->addWidget(toHistory);
    pageButtons->addWidget(toLog);
    pageButtons->addWidget(toExport);
    right->addLayout(pageButtons);
    auto* columns = new QHBoxLayout;
    // The three columns share the width 3 : 4 : 3, with the RTD column the widest.
    columns->addLayout(left, 3);
    columns->addLayout(middle, 4);
    columns->addLayout(right, 3);
    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addLayout(columns, 1);
    return page;
}

void TStatFault::buildMenu(QVBoxLayout* layout)
{
    QMenu* file = buildMenus(layout, false);
    // The start and stop actions are kept so that pollingButtons can enable them together with the
    // buttons.
    m_startMenu = file->addAction(QStringLiteral("Diagnostics On"), this, [this] { StartStatClick(); });
    m_stopMenu = file->addAction(QStringLiteral("Diagnostics Off"), this, [this] { STOPBClick(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Print preview"), this, [this] { PreviewClick(); });
    file->addAction(QStringLiteral("Print..."), this, [this] { PrintReportClick(); });
    file->addSeparator();
    file->addAction(QStringLiteral("Demo Mode"), this, [this] { DemoClick(); });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QDialog::close);
    addNetworkAndHelpMenus();
}

void TStatFault::fillNodeList()
{
    // The NoNetwork placeholder remains only when there is no network. The branches below replace
    // it or leave the list empty.
    m_nodeList->clear();
    m_nodeList->addItem(statmsg::NoNetwork);
    const bool online = m_link.Online();
    // The node list and the network menu are enabled only for a multi-drop link that is online.
    const bool network = m_link.IsMultiDrop() && online;
    m_nodeList->setEnabled(network);
    enableNetworkMenu(network);
    if (!network)
        return;
    // Lists the present addresses with each address as the item's data and selects the link's
    // current node, or the first one if it is absent. setCurrentIndex emits no activated signal,
    // so nodeChange is called directly.
    auto fill = [this] {
        m_nodeList->clear();
        for (int a : m_link.NetworkNodes().presentAddresses())
            m_nodeList->addItem(QStringLiteral("Node ") + NodeAddressText(a), a);
        const int at = m_nodeList->findData(static_cast<int>(m_link.NodeAddress()));
        if (m_nodeList->count() > 0) {
            m_nodeList->setCurrentIndex(at >= 0 ? at : 0);
            nodeChange();
        }
    };
    // If the network has not been scanned, the user is asked first. After a Yes, the list is
    // filled only if the scan left the network scanned. A No or a failed scan leaves the list
    // empty.
    if (m_link.NetworkScanned()) {
        fill();
    } else if (m_prompter.message(MsgKind::Confirmation, statmsg::ScanQuestion, mbYes | mbNo) == mbYes) {
        if (scanNetwork)
            scanNetwork();
        if (m_link.NetworkScanned())
            fill();
        else
            m_nodeList->clear();
    } else {
        m_nodeList->clear();
    }
}

namespace {
// "Node 007" gives 7; anything else 0.
int nodeOfText(const QString& text)
{
    // Characters 5 to 7 follow the "Node " prefix: "Node 007" gives "007", which is 7. Text whose
    // digits don't parse gives 0.
    bool ok = false;
    const int n = text.mid(5, 3).trimmed().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

void TStatFault::nodeChange()
{
    // On a single-drop link, or with an empty list, the node address is left unchanged.
    if (!m_link.IsMultiDrop() || m_nodeList->count() == 0)
        return;
    const int n = nodeOfText(m_nodeList->currentText());
    if (n >= 1 && n <= kMaxNetworkNodes) {
        // What is shown belongs to the starter read before.
        if (m_statusRead && n != m_link.NodeAddress())
            setValuesStale(true);
        // This changes the node address of the link itself, not only the node this window uses.
        m_link.setNodeAddress(static_cast<std::uint8_t>(n));
    }
}

std::uint8_t TStatFault::statusNode() const
{
    // On multi-drop the list's choice is used when it parses to a valid node. Otherwise, or on a
    // single-drop link, the link's own address is used.
    if (m_link.IsMultiDrop()) {
        const int n = nodeOfText(m_nodeList->currentText());
        if (n >= 1 && n <= kMaxNetworkNodes)
            return static_cast<std::uint8_t>(n);
    }
    return m_link.NodeAddress();
}

void TStatFault::setRtdNames()
{
    const std::array<QString, kStatusRtds> names = StatusRtdNames(m_project.parameters);
    for (std::size_t k = 0; k < names.size(); ++k)
        m_rtdName[k]->setText(names[k]);
}

void TStatFault::pollingButtons(bool on)
{
    // Start is enabled only while idle. Stop is enabled while polling and also while the demo
    // runs, because STOPBClick also ends the demo.
    m_start->setEnabled(!on);
    m_startMenu->setEnabled(!on);
    m_stop->setEnabled(on || demoRunning());
    m_stopMenu->setEnabled(on || demoRunning());
}

bool TStatFault::demoRunning() const { return m_demoTimer && m_demoTimer->isActive(); }

void TStatFault::stopDemo()
{
    if (m_demoTimer)
        m_demoTimer->stop();
    // pollingButtons uses the buttons, so it is skipped while m_start is still null.
    if (m_start)
        pollingButtons(m_polling);
}

// The polling loop runs inside this click and returns only when stopped. The m_polling guard turns
// away a second click delivered through processEvents in the loop.
void TStatFault::StartStatClick()
{
    if (m_polling)
        return;
    if (!linkOnlineOrSay(MsgKind::Information, statmsg::Offline))
        return;
    // The demo is stopped only once the link is known to be online. If the scan check that follows
    // fails, the demo stays stopped and no polling starts.
    stopDemo();
    if (!networkScannedOrSay(statmsg::ScanFirst))
        return;
    pollingButtons(true);
    m_refresh->setEnabled(true);
    m_cancel->setEnabled(false);
    // The stop flag is cleared before m_polling is set, so a stop left over from the last run
    // cannot end this one at once.
    m_stopFlag.store(false);
    m_polling = true;
    // The history belongs with the status: read at the first pass, decoded with the firmware of
    // the starter identified anew now (another starter may sit at the node since last time).
    m_historyNode = -1;
    m_historyRequested = true;
    m_led->setRange(0, kStatusPollSteps);
    m_led->setValue(0);
    refreshStatusBar();
    {
        ViewPollingScope viewPolling; // the heartbeat stays off the link meanwhile
        while (!m_stopFlag.load()) {
            // processEvents lets a click on Stop set m_stopFlag. The flag is checked right
            // afterwards, so no further poll is started.
            QApplication::processEvents();
            if (m_stopFlag.load())
                break;
            if (!m_link.Online()) {
                setValuesStale(true);
                m_prompter.message(MsgKind::Information, statmsg::CommLost, mbOk);
                break;
            }
            // A failed poll while stopping counts as a user stop and is not reported. Any other
            // failure greys the values, beeps, warns once and ends the loop.
            if (!pollOnce()) {
                if (m_stopFlag.load())
                    break;
                setValuesStale(true);
                m_stopFlag.store(true);
                QApplication::beep();
                m_prompter.message(MsgKind::Warning, statmsg::CommFailed, mbOk);
                break;
            }
            showStatus(false);
        }
    }
    // Whether the loop ended by Stop, by a lost link or by an error, the buttons and the status
    // bar return to idle here.
    m_polling = false;
    m_historyRequested = false;
    pollingButtons(false);
    m_refresh->setEnabled(false);
    m_cancel->setEnabled(false);
    refreshStatusBar();
}

// On the first pass the history is read before any status. A stop raised meanwhile ends the pass
// as a failure, which StartStatClick treats as a user stop.
bool TStatFault::pollOnce()
{
    const std::uint8_t node = statusNode();
    if (m_historyRequested) {
        m_historyRequested = false;
        readHistory();
        m_refresh->setEnabled(true);
        if (m_stopFlag.load())
            return false;
    }
    m_led->setRange(0, kStatusPollSteps);
    const bool ok = PollStatus(m_project, m_link.link(), node, !m_link.IsMultiDrop(), &m_stopFlag,
                               [this](int step) { m_led->setValue(step); });
    if (!ok)
        return false;
    // A pause between passes that m_stopFlag cuts short, so Stop takes effect at once. A pass
    // counts only when the poll succeeded.
    m_link.client().CancellableWait(kStatusPassWaitMs, &m_stopFlag);
    ++m_pollPasses;
    m_statusRead = true;
    return true;
}

void TStatFault::setValuesStale(bool stale)
{
    // Returning early when nothing changes avoids repolishing every label on each pass.
    if (m_valuesStale == stale)
        return;
    m_valuesStale = stale;
    // Only value labels are marked. The lamps keep their last state either way.
    auto mark = [stale](QLabel* l) {
        l->setProperty("stale", stale);
        // The property selector applies only after the style is polished again.
        l->style()->unpolish(l);
        l->style()->polish(l);
    };
    mark(m_lastTrip);
    for (QLabel* l : m_power)
        mark(l);
    for (QLabel* l : m_motor)
        mark(l);
    for (std::size_t k = 0; k < m_rtd.size(); ++k) {
        mark(m_rtd[k]);
        mark(m_rtdMax[k]);
    }
    for (std::size_t k = 0; k < m_hotNumber.size(); ++k) {
        mark(m_hotNumber[k]);
        mark(m_hotTemperature[k]);
    }
    for (QLabel* l : m_timer)
        mark(l);
}

void TStatFault::showStatus(bool demo)
{
    // Fresh values clear the grey first. setValuesStale does nothing when the values are already
    // current.
    setValuesStale(false);
    // m_view is kept after display because buildStatusReport reports from it.
    m_view = ComputeStatusView(m_project, demo);
    // Lamps repaint only when they change.
    if (m_powerLamp->isOn() != m_view.powerOn)
        m_powerLamp->setOn(m_view.powerOn);
    if (m_faultLamp->isOn() != m_view.fault)
        m_faultLamp->setOn(m_view.fault);
    for (std::size_t k = 0; k < m_relayLamps.size(); ++k)
        if (m_relayLamps[k]->isOn() != m_view.relays[k])
            m_relayLamps[k]->setOn(m_view.relays[k]);
    m_lastTrip->setText(m_view.lastTrip);
    for (std::size_t k = 0; k < m_power.size(); ++k)
        m_power[k]->setText(m_view.power[k]);
    for (std::size_t k = 0; k < m_motor.size(); ++k)
        m_motor[k]->setText(m_view.motor[k]);
    for (std::size_t k = 0; k < m_rtd.size(); ++k) {
        m_rtd[k]->setText(m_view.rtd[k]);
        m_rtdMax[k]->setText(m_view.rtdMax[k]);
    }
    for (std::size_t k = 0; k < m_hotNumber.size(); ++k) {
        m_hotNumber[k]->setText(m_view.hotNumber[k]);
        m_hotTemperature[k]->setText(m_view.hotTemperature[k]);
    }
    for (std::size_t k = 0; k < m_timer.size(); ++k)
        m_timer[k]->setText(m_view.timers[k]);
}

void TStatFault::STOPBClick()
{
    // While the demo runs, Stop ends only the demo and leaves the polling flags alone.
    if (demoRunning()) {
        stopDemo();
        refreshStatusBar();
        return;
    }
    // Raising the flags is enough: the loop in StartStatClick sees m_stopFlag after processEvents
    // or when a poll is cut short, and leaves on its own.
    m_stopFlag.store(true);
    m_eventStop.store(true);
    m_historyRequested = false;
    m_polling = false;
    pollingButtons(false);
    refreshStatusBar();
}

void TStatFault::DemoClick()
{
    // If polling is running, it is stopped before the demo timer starts. The loop exits once
    // control returns to it.
    if (m_polling && !demoRunning()) {
        STOPBClick();
        m_demoTimer->start();
    } else if (demoRunning()) {
        stopDemo();
    } else {
        m_demoTimer->start();
    }
    pollingButtons(m_polling);
    refreshStatusBar();
}

void TStatFault::demoTick()
{
    // Each demo tick sets the rating basis and the scaling slot to 1 before computing the demo
    // view from the project.
    ResetRatingBasis(m_project, 1);
    m_project.signalTable.ScalingSlot = 1;
    showStatus(true);
}

void TStatFault::ScanNetworkClick() { scanNetworkFromMenu(); }
void TStatFault::NetworkTreeClick() { showNetworkTreeFromMenu(); }

void TStatFault::networkWindowOpening()
{
    // Opening the network window stops status polling and also raises the event stop flag.
    STOPBClick();
    m_eventStop.store(true);
}

void TStatFault::networkScanned()
{
    // The list is refilled only when the scan left the network scanned. Otherwise it keeps its
    // current items.
    if (m_link.NetworkScanned())
        fillNodeList();
}

QString TStatFault::statusPanel1() const { return m_panel1->text(); }
QString TStatFault::statusPanel2() const { return m_panel2->text(); }

void TStatFault::refreshStatusBar()
{
    m_panel1->setText(linkStateText());
    // The second panel shows demo, polling or idle, based on the demo timer and m_polling.
    m_panel2->setText(loopStateText(demoRunning(), m_polling, QStringLiteral("real-time status and diagnostics")));
}

QWidget* TStatFault::buildExportPage()
{
    ReportExportPageSetup setup;
    setup.reportButtons = {
        {QStringLiteral("Status Report Preview"), QStringLiteral("Status Report"), QString(), QString(),
         [this] { PreviewClick(); }},
        {QStringLiteral("Print Report"), QStringLiteral("Print"), QString(), QString(), [this] { PrintReportClick(); }},
    };
    setup.exportHintPrefix = QStringLiteral("Export the status report as ");
    setup.onExport = [this](report::ReportFormat format) { exportClick(format); };
    setup.mail.toName = QStringLiteral("Addr");
    setup.mail.subjectName = QStringLiteral("SUBJECT");
    setup.mail.bodyName = QStringLiteral("Memo1");
    setup.mail.createHint = kStatusMailHint;
    setup.mail.createIcon = false;
    setup.mail.hintAboveStatus = kStatusMailHint;
    setup.mail.idleText = kStatusMailIdleText;
    setup.mail.onCreate = [this] { CreateMailClick(); };
    return buildExportMailPage(nullptr, setup);
}

LiveReportTexts TStatFault::liveReportTexts() const
{
    return {kStatusReportName, kStatusMailOpeningText, kStatusMailIdleText};
}

report::Report TStatFault::buildStatusReport() const
{
    StatusReportData d;
    // The report uses the view last shown, which may be stale or from the demo if nothing newer
    // was read.
    d.view = m_view;
    for (std::size_t k = 0; k < d.rtdNames.size(); ++k)
        d.rtdNames[k] = m_rtdName[k]->text();
    d.multiDrop = m_link.IsMultiDrop();
    // The report records the node as the list shows it, including the placeholder text when there
    // is no network.
    d.nodeText = m_nodeList->currentText();
    d.online = m_link.Online();
    d.demoRunning = demoRunning();
    d.historyLines = historyLines();
    return StatusReport(m_project, d);
}

void TStatFault::PreviewClick() { previewReport(); }
void TStatFault::PrintReportClick() { printReport(); }
void TStatFault::exportClick(report::ReportFormat format) { exportReport(format); }
void TStatFault::CreateMailClick() { mailReport(); }

} // namespace zrv
