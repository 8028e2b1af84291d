/*
 * Builds one SimulatedStarter per NodeSpec. All nodes share one catalogue, one elapsed-time clock
 * and one 100 ms timer that ticks every node. handle() first asks the FaultEngine for a plan. That
 * plan can lose the request, answer with an injected exception, or let the request through to one
 * node (or, for address 0, to every node). It can then alter the node's answer. Every log line is
 * stamped with the seconds since the clock started.
 */
#include "sim_network.h"

#include <QDateTime>
#include <cstdio>

namespace zrv::sim {

SimNetwork::SimNetwork(const std::vector<NodeSpec>& nodes, MotorMode motor, qint64 accessWindowMs, FaultEngine faults,
                       bool trace, QObject* parent)
    : QObject(parent), m_faults(std::move(faults)), m_trace(trace)
{
    // The clock must run before the nodes are built, because each node takes nowMs() as its start
    // time and the tick lambda reads the same clock.
    m_clock.start();
    // One wall-clock reading is shared by all nodes, so their seeded event timestamps are the
    // same.
    const QDateTime wallClock = QDateTime::currentDateTime();
    for (const NodeSpec& n : nodes) {
        StarterSettings s;
        s.firmwareCode = n.firmwareCode;
        s.motor = motor;
        s.accessWindowMs = accessWindowMs;
        s.parameters = n.parameters;
        s.signalOverrides = n.signalOverrides;
        s.speed = n.speed;
        m_nodes[n.address] = std::make_unique<SimulatedStarter>(n.address, s, m_catalogue, wallClock, nowMs(),
                                                                [this](const QString& l) { log(l); });
    }
    // Every 100 ms each node's motor model is advanced to the current clock value.
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        const qint64 now = nowMs();
        for (auto& [address, node] : m_nodes)
            node->tick(now);
    });
    m_tick.start();
}

void SimNetwork::setHistory(const SimHistory& history)
{
    // Seed leaves in place the history each starter seeded in its constructor.
    if (history.kind == HistoryKind::Seed)
        return;
    for (auto& [address, node] : m_nodes)
        node->setHistory(history.records);
}

void SimNetwork::log(const QString& line) const
{
    // The stamp is seconds and milliseconds; for example, 12345 ms prints as "    12.345".
    const qint64 ms = m_clock.isValid() ? m_clock.elapsed() : 0;
    std::fprintf(stderr, "zrv-sim [%6lld.%03lld] %s\n", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000),
                 line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void SimNetwork::printCounters() const
{
    for (const auto& [address, node] : m_nodes)
        log(node->countersLine(nowMs()));
}

const SimulatedStarter* SimNetwork::node(std::uint8_t address) const
{
    auto it = m_nodes.find(address);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

// The answer with its frame intact but its content not fitting the request.
static QByteArray mismatchedAnswer(QByteArray pdu)
{
    // Exception answers (function code with its high bit set) and PDUs shorter than two bytes come
    // back unchanged.
    if (pdu.size() < 2 || (static_cast<std::uint8_t>(pdu[0]) & 0x80) != 0)
        return pdu; // exception answers stay as they are
    switch (static_cast<std::uint8_t>(pdu[0])) {
    // For a read answer the byte count drops by 2; for example, 0x14 for ten registers becomes
    // 0x12, which no longer matches the data after it.
    case 3: pdu[1] = static_cast<char>(static_cast<std::uint8_t>(pdu[1]) - 2); break; // the byte count
    case 16:
        if (pdu.size() >= 3)
            pdu[2] = static_cast<char>(static_cast<std::uint8_t>(pdu[2]) + 1); // the first register
        break;
    // Single writes, mask writes, echoes and commands get the lowest bit of their last byte
    // flipped.
    default: pdu[pdu.size() - 1] = static_cast<char>(pdu[pdu.size() - 1] ^ 0x01); break; // the echo
    }
    return pdu;
}

Reply SimNetwork::handle(Medium medium, std::uint8_t address, const QByteArray& pdu, const QString& peer)
{
    const qint64 now = nowMs();
    const RequestInfo info = describeRequest(medium, address, pdu);
    Reply r;
    r.address = address;
    // The plan is decided from the request description before any node sees the request; dropAfter
    // is only passed back for the TCP channel to act on.
    r.faults = m_faults.plan(info);
    r.dropAfter = m_faults.dropAfter(info);
    if (m_trace) {
        log(QStringLiteral("%1 %2 request to %3: %4").arg(mediumName(medium), peer).arg(address).arg(QString::fromLatin1(pdu.toHex(' '))));
        if (!r.faults.applied.isEmpty())
            log(QStringLiteral("faults: %1").arg(r.faults.applied.join(QStringLiteral("; "))));
    }
    if (r.faults.noAnswer || r.faults.drop)
        return r; // the request is lost on the way: nothing is processed
    if (r.faults.exception != 0) {
        // The injected exception comes before the address checks, so it answers even a broadcast
        // or an absent address; an empty PDU gets function code 0x80.
        r.silent = false;
        r.pdu.append(static_cast<char>(static_cast<std::uint8_t>(pdu.isEmpty() ? 0 : pdu[0]) | 0x80));
        r.pdu.append(static_cast<char>(r.faults.exception));
        return r;
    }
    if (address == 0) {
        // Broadcast: every starter acts, none answers.
        for (auto& [a, node] : m_nodes)
            node->handle(pdu, now);
        return r;
    }
    auto it = m_nodes.find(address);
    // An address with no node stays silent.
    if (it == m_nodes.end())
        return r;
    r.pdu = it->second->handle(pdu, now);
    // A node returning an empty PDU means nothing is sent.
    r.silent = r.pdu.isEmpty();
    // The answer is altered after silent is set, and an empty PDU comes back from mismatchedAnswer
    // unchanged, so a silent reply stays silent.
    if (r.faults.wrongEcho)
        r.pdu = mismatchedAnswer(r.pdu);
    if (m_trace && !r.silent)
        log(QStringLiteral("%1 %2 answer of %3: %4").arg(mediumName(medium), peer).arg(address).arg(QString::fromLatin1(r.pdu.toHex(' '))));
    return r;
}

} // namespace zrv::sim
