/*
 * Polls one serial or network link on a thread of its own. LinkWorker::start runs a LinkSession on
 * a new QThread. Each round, the session reopens the link if it is closed, scans for new nodes
 * when a scan is due, reads the readings of every node whose retry time has come, and then does
 * the slower jobs: event histories and at most one parameter digest. Results reach the gateway
 * only through the output, nodeState and fatal signals. The stop flag is watched by every request,
 * and the running transfer's abort flag is shared under m_abortMutex so that requestStop can end a
 * digest from another thread.
 */
#include "link_worker.h"

#include "gateway_log.h"
#include "identification.h"
#include "live_reading.h"
#include "network_scan.h"
#include "project.h"
#include "serial_setup.h"
#include "transfer.h"
#include "value_presentation.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace zrv::gateway {

class LinkSession;

namespace {

// A message box of the link's logic becomes a log line; a question is answered no (nothing the
// gateway does asks one it should answer yes to).
class LogPrompter : public Prompter {
public:
    // m_where is the link's name, used as the prefix of each log line.
    explicit LogPrompter(QString where) : m_where(std::move(where)) {}
    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton) override
    {
        // Kept so that failureReason can use the message when no communication error was recorded.
        m_last = text;
        LogLine(kind == MsgKind::Error ? LogLevel::Error : LogLevel::Warning, m_where + QStringLiteral(": ") + text);
        // No is chosen first and Abort second, so a Yes|No question gets No. Otherwise the default
        // button is used, or Ok when there is none.
        if (buttons & mbNo)
            return mbNo;
        if (buttons & mbAbort)
            return mbAbort;
        return defaultButton != mbNone ? defaultButton : mbOk;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    // Clearing the text means an old message cannot be reported as the reason for a later failure.
    QString takeLast() { return std::exchange(m_last, QString()); }

private:
    QString m_where;
    QString m_last;
};

// Requests that may be ignored are ignored; the reason is kept for the node's log line.
class QuietErrors : public CommErrorHandler {
public:
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override
    {
        m_last = text;
        // The text is kept for failureReason either way.
        return allowIgnore ? meaIgnore : meaAbort;
    }
    QString takeLast() { return std::exchange(m_last, QString()); }

private:
    QString m_last;
};

struct Node {
    int address = 0;
    QString name;
    std::unique_ptr<Project> project; // the node's own catalogue and rating basis
    // Rows of the node's signal table resolved from the configured signal names.
    std::vector<int> rows;
    // OR of the block masks of those rows and the trip rows; ReadNodeBlocks reads only these
    // blocks.
    int mask = 0;
    bool identified = false;
    std::optional<bool> online; // unknown until the first pass
    // Consecutive failed polls; they drive backoffMs and are reset by a good read.
    int failures = 0;
    // Clock time in ms before which run() does not poll the node.
    qint64 retryAtMs = 0;
    qint64 eventsAtMs = 0;
    qint64 digestAtMs = 0;
    // Starts true so that the first slowJobs pass after identification digests the node.
    bool digestPending = true;
    // Makes sure "keeps no event history" is logged only once per node.
    bool eventsReported = false;
    // Pre-incremented for each readings message, so the first one carries 1.
    qint64 round = 0;
    // Empty until the first good read. Any change publishes a trip message.
    QByteArray tripKey;
    // The identity last published. Re-identifying without a change publishes nothing.
    std::optional<NodeIdentity> identity;
    NodeMemory memory;
};

} // namespace

// Lives for one run of the worker thread. It owns the link's project, serial setup, model
// selection and parameter transfer, and it keeps the nodes in a std::map, so every pass visits
// them in ascending address order.
class LinkSession {
public:
    // Order matters: the serial setup needs the project and prompter, the selection needs the
    // link, and the transfer needs the selection. The abort flag is published under the mutex so
    // that requestStop can reach a digest in progress.
    LinkSession(LinkWorker& worker, const WorkerSettings& s, const StateStore* store, CancelFlag& stop)
        : m_w(worker), m_s(s), m_store(store), m_stop(stop), m_prompter(s.link.name)
    {
        ProgramFlags flags;
        flags.ShowScanResults = false;
        flags.NodesToScan = s.link.scanMax;
        m_project = std::make_unique<Project>(flags);
        m_project->applyFlags(flags);
        m_link = std::make_unique<TSerialSetup>(*m_project, m_prompter);
        m_link->link().setErrorHandler(&m_errors);
        m_selection = std::make_unique<ModelSelection>(*m_project, m_prompter, *m_link);
        m_selection->FormCreate();
        m_transfer = std::make_unique<ParameterTransfer>(*m_link, *m_selection);
        m_transfer->setLimitSource([](const ParameterTable& t, int row, int column) {
            return std::make_pair(ParameterMinimum(t, row, column), ParameterMaximum(t, row, column));
        });
        m_transfer->setDependentRefresh([this] {
            UpdateMotorFlaLimits(m_project->parameters, m_project->state.ControlModeColumn);
        });
        m_transfer->setStopRequest(&m_stop);
        {
            std::lock_guard<std::mutex> lock(m_w.m_abortMutex);
            m_w.m_transferAbort = &m_transfer->abortFlag();
        }
        m_clock.start();
        for (int address : s.link.nodes)
            addNode(address);
    }

    // The pointer is cleared in the body, before the members, including m_transfer, are destroyed,
    // so requestStop never writes to a freed flag.
    ~LinkSession()
    {
        {
            std::lock_guard<std::mutex> lock(m_w.m_abortMutex);
            m_w.m_transferAbort = nullptr;
        }
        m_link->Close_Communications();
    }

    // Rounds start every intervalMs. With 1000 ms and a round that took 300 ms, it waits 700 ms; a
    // round of 1200 ms is followed at once by the next.
    void run()
    {
        qint64 nextScanMs = 0;
        while (!cancelled(&m_stop)) {
            const qint64 roundStart = now();
            if (!m_link->Online() && roundStart >= m_linkRetryAtMs)
                openLink();
            if (m_link->Online() && m_s.link.scan && roundStart >= nextScanMs) {
                scan();
                // A scanEveryMinutes of 0 or less scans only once.
                nextScanMs = m_s.link.scanEveryMinutes > 0 ? now() + qint64(m_s.link.scanEveryMinutes) * 60000
                                                           : std::numeric_limits<qint64>::max();
            }
            if (m_link->Online()) {
                for (auto& [address, node] : m_nodes) {
                    // linkLost inside poll closes the link, so the rest of the nodes wait for the
                    // reopen.
                    if (cancelled(&m_stop) || !m_link->Online())
                        break;
                    if (now() >= node.retryAtMs)
                        poll(node);
                }
                slowJobs();
            }
            const qint64 left = roundStart + m_s.intervalMs - now();
            if (left > 0 && !cancelled(&m_stop))
                m_link->client().CancellableWait(static_cast<int>(left), &m_stop);
        }
    }

private:
    qint64 now() const { return m_clock.elapsed(); }
    // Starts at intervalMs, but never less than 500, and doubles for each failure after the first,
    // capped at retryMaxSeconds. With 1000 ms and 60 s, failures 1, 2, 3 give 1, 2 and 4 s, and
    // the 7th gives 64 s, capped to 60 s.
    qint64 backoffMs(int failures) const
    {
        const qint64 maxMs = qint64(m_s.retryMaxSeconds) * 1000;
        qint64 ms = std::max(m_s.intervalMs, 500);
        for (int k = 1; k < failures && ms < maxMs; ++k)
            ms *= 2;
        return std::min(ms, maxMs);
    }

    void addNode(int address)
    {
        // Addresses both configured and found by a scan are added once, so the memory is not
        // loaded again.
        if (m_nodes.count(address))
            return;
        Node n;
        n.address = address;
        n.name = NodeTopicName(m_s.link.name, address);
        ProgramFlags flags;
        flags.ShowScanResults = false;
        n.project = std::make_unique<Project>(flags);
        if (m_store) {
            QString why;
            n.memory = m_store->load(n.name, &why);
            // A damaged file only warns; the node starts with an empty memory.
            if (!why.isEmpty())
                LogWarning(why);
        }
        m_nodes.emplace(address, std::move(n));
    }

    void openLink()
    {
        const TVexModbus_Settings settings = m_s.link.modbusSettings();
        // Several nodes: the link is a network, each request names its node.
        const int identifier = m_s.link.link.identifier + 10;
        // Success resets the count and the last problem, so a later failure starts at the shortest
        // backoff and is logged again.
        if (m_link->OpenDirect(settings, identifier, false)) {
            LogInfo(QStringLiteral("%1: link %2 open").arg(m_s.link.name, m_s.link.url));
            m_linkFailures = 0;
            m_linkProblem.clear();
            return;
        }
        const QString why = m_link->client().LastOpenError();
        ++m_linkFailures;
        m_linkRetryAtMs = now() + backoffMs(m_linkFailures);
        // The same reason is logged only once, not on every retry.
        if (why != m_linkProblem) {
            m_linkProblem = why;
            LogWarning(QStringLiteral("%1: cannot open %2: %3; trying again").arg(m_s.link.name, m_s.link.url, why));
        }
        // setOnline reports only changes, so nodes already offline stay quiet.
        for (auto& [address, node] : m_nodes)
            setOnline(node, false, QStringLiteral("link not open: ") + why);
    }

    void linkLost()
    {
        LogWarning(QStringLiteral("%1: link %2 lost; reopening").arg(m_s.link.name, m_s.link.url));
        m_link->Close_Communications();
        m_linkFailures = 1;
        // The reopen is scheduled at the first backoff step, as for a first failed open.
        m_linkRetryAtMs = now() + backoffMs(1);
        for (auto& [address, node] : m_nodes)
            setOnline(node, false, QStringLiteral("link lost"));
    }

    void scan()
    {
        NetworkScan scan(*m_link);
        scan.setQuick(true);
        // The scan's progress callback is where the worker's stop flag is passed on to the scan's
        // own cancel flag.
        scan.changed = [&] {
            if (cancelled(&m_stop))
                scan.cancelFlag().store(true);
        };
        std::vector<int> found;
        scan.nodeFound = [&](int address, int) { found.push_back(address); };
        m_project->flags.NodesToScan = m_s.link.scanMax;
        RunNetworkScan(*m_link, scan);
        int added = 0;
        for (int a : found) {
            if (!m_nodes.count(a)) {
                addNode(a);
                ++added;
            }
        }
        // Sorted only for the log line; nodes were already added in the order found.
        std::sort(found.begin(), found.end());
        QStringList list;
        for (int a : found)
            list << QString::number(a);
        LogInfo(QStringLiteral("%1: scan of nodes 1..%2 found %3 (%4 new)")
                    .arg(m_s.link.name)
                    .arg(m_s.link.scanMax)
                    .arg(list.isEmpty() ? QStringLiteral("none") : list.join(u','))
                    .arg(added));
        // A scan that left the link closed gets it reopened in the next round without waiting.
        if (!m_link->Online())
            m_linkRetryAtMs = now();
    }

    void setOnline(Node& n, bool online, const QString& reason)
    {
        // While the state is still unknown, the first value is always reported; after that, only
        // changes are.
        if (n.online && *n.online == online)
            return;
        n.online = online;
        if (online)
            LogInfo(QStringLiteral("%1: online").arg(n.name));
        else
            LogWarning(QStringLiteral("%1: offline (%2)").arg(n.name, reason));
        Q_EMIT m_w.nodeState(n.name, online, reason);
    }

    void fail(Node& n, const QString& reason)
    {
        ++n.failures;
        // Forces identification again at the next poll, as the node may have been replaced or
        // reflashed.
        n.identified = false;
        n.retryAtMs = now() + backoffMs(n.failures);
        setOnline(n, false, reason);
    }

    QString failureReason(const QString& what)
    {
        // Both takeLast calls always run, so neither stored text survives to explain a later
        // failure. The order of preference is the communication error, then the prompter's
        // message, then the link's last invalid response or error code.
        QString why = m_errors.takeLast();
        const QString said = m_prompter.takeLast();
        if (why.isEmpty())
            why = said;
        if (why.isEmpty()) {
            const auto& f = m_link->link().lastFailure();
            why = f.invalidResponse.isEmpty() ? (f.error == vmeNone ? QString() : ModbusLink::ErrorText(f.error, checkResponseErrorText(f.error))) : f.invalidResponse;
        }
        return why.isEmpty() ? what : what + QStringLiteral(": ") + why;
    }

    // Identifies the node's model and firmware, points its own project at that firmware, resolves
    // the configured signals and loads the rating basis. A signal name the firmware does not know
    // is fatal: the link stops. The identity and any discovery messages are published only when
    // they differ from the last ones.
    bool identify(Node& n)
    {
        m_link->setNodeAddress(static_cast<std::uint8_t>(n.address));
        if (!m_selection->scandriveprocedure(1))
            return false;
        const int row = m_selection->identifiedFirmwareRow();
        if (n.project->state.FirmwareIndex != row)
            n.project->selectFirmware(row);
        SignalTable& t = n.project->signalTable;
        QString why;
        if (!ResolveSignals(t, m_s.link.signalsOf(n.address), n.rows, &why)) {
            const auto it = m_s.link.nodeSignalsOrigin.find(n.address);
            // A node's own signal list is named as the origin when it has one; otherwise the
            // link-wide one is.
            const ConfigOrigin& origin = it == m_s.link.nodeSignalsOrigin.end() ? m_s.link.signalsOrigin : it->second;
            Q_EMIT m_w.fatal(QStringLiteral("%1: %2 (firmware %3): %4")
                                 .arg(origin.text(), n.name, m_selection->identifiedVersionText(), why));
            m_stop.store(true);
            return false;
        }
        n.mask = 0;
        for (int row : n.rows)
            n.mask |= t.blockMaskOfRow(row);
        // The trip and alarm relays and the last trip, for the trip topic.
        n.mask |= t.blockMaskOfRow(t.roleRow(deiRelay1Status)) | t.blockMaskOfRow(t.roleRow(deiLastTripCause));
        if (!LoadRatingBasis(*n.project, m_link->link(), static_cast<std::uint8_t>(n.address), 1, false, &m_stop))
            return false;
        t.ScalingSlot = 1;

        NodeIdentity id;
        id.link = m_s.link.name;
        id.node = n.address;
        id.model = m_project->models.modelDisplayName(m_selection->identifiedModelNumber());
        id.firmware = m_selection->identifiedVersionText();
        id.firmwareCode = m_selection->identifiedCode();
        id.flashNumber = m_selection->identifiedFlashNumber();
        id.firmwareRow = row;
        if (!n.identity || !(*n.identity == id)) {
            WorkerOutput out;
            out.nodeName = n.name;
            out.messages.push_back({m_s.topics.node(n.name, "identity"),
                                    IdentityPayload(id, t, n.rows, QDateTime::currentDateTime()), true,
                                    MessageKind::Identity});
            if (m_s.haDiscovery) {
                for (OutMessage& m : DiscoveryMessages(m_s.haPrefix, m_s.topics, n.name, id, t, n.rows))
                    out.messages.push_back(std::move(m));
            }
            if (n.identity)
                LogInfo(QStringLiteral("%1: now %2 firmware %3").arg(n.name, id.model, id.firmware));
            n.identity = id;
            Q_EMIT m_w.output(out);
        }
        n.identified = true;
        // Events are checked in the next slowJobs pass.
        n.eventsAtMs = 0;
        return true;
    }

    void poll(Node& n)
    {
        // A cancelled request counts as no failure. A lost link is handled for all nodes at once;
        // any other problem backs off only this node.
        if (!n.identified && !identify(n)) {
            if (cancelled(&m_stop))
                return;
            if (m_link->CheckLinkLost())
                return linkLost();
            return fail(n, failureReason(QStringLiteral("not identified")));
        }
        SignalTable& t = n.project->signalTable;
        t.ScalingSlot = 1;
        if (!ReadNodeBlocks(t, m_link->link(), static_cast<std::uint8_t>(n.address), n.mask, &m_stop)) {
            if (cancelled(&m_stop))
                return;
            if (m_link->CheckLinkLost())
                return linkLost();
            return fail(n, failureReason(QStringLiteral("no answer")));
        }
        n.failures = 0;
        const QDateTime time = QDateTime::currentDateTime();
        WorkerOutput out;
        out.nodeName = n.name;
        out.messages.push_back({m_s.topics.node(n.name, "readings"), ReadingsPayload(t, n.rows, time, ++n.round), false,
                                MessageKind::Reading});
        const QByteArray tripKey = TripKey(t);
        if (tripKey != n.tripKey) {
            // A new trip or alarm usually comes with a new event: look at once.
            if (!n.tripKey.isEmpty())
                n.eventsAtMs = 0;
            n.tripKey = tripKey;
            out.messages.push_back({m_s.topics.node(n.name, "trip"), TripPayload(t, time), true, MessageKind::Trip});
        }
        setOnline(n, true, {});
        Q_EMIT m_w.output(out);
    }

    // After the readings of a round: the event histories that are due, and at most one parameter
    // digest (it takes seconds on a serial line), so that no node's readings wait for them.
    void slowJobs()
    {
        bool digested = false;
        // Nodes are visited in address order, so with several digests pending, the lowest address
        // goes first and the rest follow in later rounds.
        for (auto& [address, n] : m_nodes) {
            if (cancelled(&m_stop) || !m_link->Online())
                return;
            // An online state that is unknown counts as offline.
            if (!n.identified || !n.online || !*n.online)
                continue;
            if (now() >= n.eventsAtMs)
                checkEvents(n);
            if (!digested && (n.digestPending || now() >= n.digestAtMs) && !cancelled(&m_stop) && m_link->Online()) {
                digest(n);
                digested = true;
            }
        }
    }

    void checkEvents(Node& n)
    {
        // The next check is scheduled before reading, so a failure also waits the full period.
        n.eventsAtMs = now() + qint64(m_s.eventsEverySeconds) * 1000;
        EventHistoryReader reader(m_link->link());
        reader.setPacing(false);
        const std::optional<EventRecord> known = n.memory.newestEvent;
        // The reader stops at the record last published. With no memory it reads the whole
        // history.
        reader.setStopAt([&known](int, const EventRecord& r) { return known && r == *known; });
        const EventHistoryRead h = reader.read(static_cast<std::uint8_t>(n.address), n.project->signalTable.EventLogBase(), &m_stop);
        if (h.outcome == EventHistoryRead::Outcome::Cancelled)
            return;
        if (h.outcome == EventHistoryRead::Outcome::Failed) {
            LogWarning(QStringLiteral("%1: the event history could not be read (record %2); trying again in %3 s")
                           .arg(n.name)
                           .arg(h.records.size() + 1)
                           .arg(m_s.eventsEverySeconds));
            // Discards the stored communication error so it does not explain a later, unrelated
            // failure.
            m_errors.takeLast();
            return;
        }
        if (h.outcome == EventHistoryRead::Outcome::NoHistory && !n.eventsReported) {
            LogInfo(QStringLiteral("%1: the starter keeps no event history").arg(n.name));
            n.eventsReported = true;
        }
        // A starter that logs an event while its history is read shifts every record down by one:
        // the record read last is read again. The copy is not an event of its own.
        std::vector<EventRecord> records;
        // Drops consecutive copies only, so A, B, B, C becomes A, B, C.
        for (const EventRecord& r : h.records)
            if (records.empty() || !(r == records.back()))
                records.push_back(r);
        // Records come newest first. If the last one is the known record, it is not new: with N2,
        // N1, K and K known, fresh is 2.
        const bool metKnown = known && !records.empty() && records.back() == *known;
        const std::size_t fresh = metKnown ? records.size() - 1 : records.size();
        // Having read a full history without meeting the known record means some events were lost
        // between checks.
        if (known && !metKnown && records.size() >= static_cast<std::size_t>(kHistoryRecords))
            LogWarning(QStringLiteral("%1: more than %2 events since the last one published; older ones are gone from "
                                      "the starter")
                           .arg(n.name)
                           .arg(kHistoryRecords));
        if (fresh == 0)
            return;
        WorkerOutput out;
        out.nodeName = n.name;
        const QDateTime received = QDateTime::currentDateTime();
        // Oldest first, as they happened.
        for (std::size_t i = fresh; i-- > 0;)
            out.messages.push_back({m_s.topics.node(n.name, "events"),
                                    EventPayload(records[i], n.project->state.FirmwareIndex, n.project->signalTable, received),
                                    false, MessageKind::Event});
        out.newestEvent = records.front();
        // Updated at once, so the next check stops here even before the gateway has saved the
        // file.
        n.memory.newestEvent = records.front();
        LogInfo(QStringLiteral("%1: %2 new event%3").arg(n.name).arg(fresh).arg(fresh == 1 ? "" : "s"));
        Q_EMIT m_w.output(out);
    }

    void digest(Node& n)
    {
        n.digestPending = false;
        // max/2 leaves room for adding now() without overflow when periodic digests are off.
        const qint64 every = m_s.parametersEveryHours > 0 ? qint64(m_s.parametersEveryHours) * 3600000
                                                          : std::numeric_limits<qint64>::max() / 2;
        n.digestAtMs = now() + every;
        // The link's catalogue reads the parameters: it takes the node's firmware.
        const int row = n.project->state.FirmwareIndex;
        if (m_project->state.FirmwareIndex != row)
            m_project->selectFirmware(row);
        m_link->setNodeAddress(static_cast<std::uint8_t>(n.address));
        // A cancelled read just returns, since the session is ending.
        if (!m_transfer->ReadAllParameters(m_project->state.ControlModeColumn)) {
            if (cancelled(&m_stop))
                return;
            // Tried again at the next pass of a node that answers, not only hours later.
            n.digestPending = true;
            LogWarning(QStringLiteral("%1: the parameters could not be read for the digest: %2")
                           .arg(n.name, failureReason(QStringLiteral("read failed"))));
            if (m_link->CheckLinkLost())
                linkLost();
            return;
        }
        const ParameterSnapshot snap = ReadSnapshot(m_project->parameters, m_transfer->ReadList());
        const QDateTime time = QDateTime::currentDateTime();
        // Points into the stored memory, which is replaced only after the payload and change count
        // have used it.
        const ParameterSnapshot* before = n.memory.parameters ? &*n.memory.parameters : nullptr;
        const QString firmware = n.identity ? n.identity->firmware : QString();
        WorkerOutput out;
        out.nodeName = n.name;
        out.messages.push_back({m_s.topics.node(n.name, "parameters"),
                                ParametersPayload(snap, before, n.memory.parametersTime, firmware, time), true,
                                MessageKind::Parameters});
        // Without an earlier snapshot, nothing counts as changed.
        const std::size_t changes = before ? SnapshotChanges(*before, snap).size() : 0;
        LogInfo(QStringLiteral("%1: parameter digest of %2 parameters, %3 changed since the last")
                    .arg(n.name)
                    .arg(snap.size())
                    .arg(changes));
        out.parameters = snap;
        out.parametersTime = time;
        n.memory.parameters = snap;
        n.memory.parametersTime = time;
        Q_EMIT m_w.output(out);
    }

    LinkWorker& m_w;
    // Refers to the worker's own settings, which live as long as the worker.
    const WorkerSettings& m_s;
    // May be null, in which case nodes start with empty memories.
    const StateStore* m_store;
    CancelFlag& m_stop;
    LogPrompter m_prompter;
    QuietErrors m_errors;
    std::unique_ptr<Project> m_project;
    std::unique_ptr<TSerialSetup> m_link;
    std::unique_ptr<ModelSelection> m_selection;
    std::unique_ptr<ParameterTransfer> m_transfer;
    std::map<int, Node> m_nodes;
    QElapsedTimer m_clock;
    // Zero, so the first round opens the link at once.
    qint64 m_linkRetryAtMs = 0;
    int m_linkFailures = 0;
    QString m_linkProblem;
};

LinkWorker::LinkWorker(const WorkerSettings& settings, const StateStore* store, QObject* parent)
    : QObject(parent), m_settings(settings), m_store(store)
{
    // Registered once per process so that WorkerOutput can travel in queued signals to the
    // gateway's thread.
    static const int registered = qRegisterMetaType<zrv::gateway::WorkerOutput>();
    Q_UNUSED(registered);
}

LinkWorker::~LinkWorker() { stop(); }

void LinkWorker::start()
{
    // Cleared so that a worker stopped before can run again.
    m_stop.store(false);
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(m_settings.link.name);
    m_thread->start();
}

void LinkWorker::requestStop()
{
    m_stop.store(true);
    // The lock keeps the session from clearing the pointer while it is being used.
    std::lock_guard<std::mutex> lock(m_abortMutex);
    if (m_transferAbort)
        m_transferAbort->store(true);
}

void LinkWorker::stop()
{
    if (!m_thread)
        return;
    requestStop();
    // Waits for the session to end its current request and close the link.
    m_thread->wait();
    m_thread.reset();
}

void LinkWorker::run()
{
    try {
        // Built on the worker thread, so the link and its objects live there. An exception from
        // building or running it becomes a fatal signal.
        LinkSession session(*this, m_settings, m_store, m_stop);
        session.run();
    } catch (const std::exception& e) {
        Q_EMIT fatal(QStringLiteral("%1: %2").arg(m_settings.link.name, QString::fromLocal8Bit(e.what())));
    }
}

} // namespace zrv::gateway
