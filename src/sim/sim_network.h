#pragma once
// The simulated network: the starters by address, the fault engine in front of them, the clock
// and the timer that moves the live values on, and the log on stderr.
#include "sim_faults.h"
#include "sim_history.h"
#include "simulated_starter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

namespace zrv::sim {

struct NodeSpec {
    std::uint8_t address = 247;
    int firmwareCode = 746;
    std::vector<std::pair<int, std::uint16_t>> parameters; // --param presets of this node
    std::vector<SignalOverride> signalOverrides;           // --signal holds and ramps of this node
    double speed = 1.0;                                    // --speed
};

// What a channel does with one request.
struct Reply {
    bool silent = true;      // send nothing (no node, a broadcast, or noanswer)
    std::uint8_t address = 0;
    QByteArray pdu;          // the answer PDU when not silent
    FaultPlan faults;
    int dropAfter = 0;       // close the TCP connection after this many requests (0: never)
};

class SimNetwork : public QObject {
    Q_OBJECT
public:
    SimNetwork(const std::vector<NodeSpec>& nodes, MotorMode motor, qint64 accessWindowMs, FaultEngine faults,
               bool trace, QObject* parent = nullptr);
    // Every node starts with this event history instead of the seeded one (unless kind Seed).
    void setHistory(const SimHistory& history);

    // The request of one frame; address is the slave address or unit identifier.
    Reply handle(Medium medium, std::uint8_t address, const QByteArray& pdu, const QString& peer);

    bool echoesEverything() const { return m_faults.echoesEverything(); }
    bool hasSingleNode() const { return m_nodes.size() == 1; }
    std::uint8_t singleNodeAddress() const { return m_nodes.begin()->first; }
    qint64 nowMs() const { return m_clock.elapsed(); }
    bool trace() const { return m_trace; }
    void log(const QString& line) const;
    void printCounters() const;
    const SimulatedStarter* node(std::uint8_t address) const;

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    StarterCatalogue m_catalogue;
    FaultEngine m_faults;
    bool m_trace;
    std::map<std::uint8_t, std::unique_ptr<SimulatedStarter>> m_nodes;
};

} // namespace zrv::sim
