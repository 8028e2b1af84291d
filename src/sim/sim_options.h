#pragma once
// The command line of zrv-sim.
#include "motor_model.h"
#include "sim_channels.h"
#include "sim_faults.h"
#include "sim_history.h"
#include "sim_network.h"

#include <QHostAddress>
#include <QStringList>
#include <optional>
#include <vector>

namespace zrv::sim {

struct TcpSpec {
    Medium medium = Medium::Tcp;
    QString host;
    QHostAddress address;
    quint16 port = 0;
    CheckWordOrder order = CheckWordOrder::Standard; // RTU over TCP only
};

struct SimOptions {
    std::vector<TcpSpec> tcp;
    std::vector<SerialSettings> serial;
    std::vector<NodeSpec> nodes;
    std::vector<FaultSpec> faults;
    MotorMode motor = MotorMode::Cycle;
    SimHistory history;
    qint64 accessWindowMs = 30000;
    bool trace = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments (without the program name). nullopt and error on bad input.
std::optional<SimOptions> parseSimOptions(const QStringList& args, QString* error);
QString simUsage();

} // namespace zrv::sim
