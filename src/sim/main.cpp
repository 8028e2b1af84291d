// zrv-sim: a simulated ZRV soft starter (or a multi-drop network of them) as a Modbus slave.
#include "errors.h"
#include "sim_channels.h"
#include "sim_network.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket pair that carries signals into the event loop. onSignal writes to index 1, and the
// QSocketNotifier in main watches index 0.
int g_signalPipe[2] = {-1, -1};

// Only calls write, which may be used in a signal handler. The signal number fits in one byte and
// is read back by main's notifier.
void onSignal(int sig)
{
    const char c = static_cast<char>(sig);
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// Flushes after each line so that a parent reading stdout through a pipe sees each line, "ready"
// included, at once.
void printLine(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrv-sim"));
    using namespace zrv::sim;

    QString error;
    // The program name is dropped before parsing. Bad options exit with 2, setup failures with 1,
    // and help or version with 0.
    const auto options = parseSimOptions(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "zrv-sim: %s\nTry 'zrv-sim --help'.\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (options->help) {
        std::fputs(simUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options->version) {
        printLine(QStringLiteral("zrv-sim %1").arg(QStringLiteral(PROJECT_VERSION)));
        return 0;
    }

    // Created before the handlers are installed, so a signal that arrives right after sigaction
    // always has a descriptor to write to.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("zrv-sim: socketpair");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls interrupted by these signals. SIGPIPE is ignored, so writing
    // to a closed socket returns an error instead of ending the process.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGUSR1, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The user's faults are added before addTriggerRegisters. The whole engine is then moved into
    // the network, so it is complete before construction.
    FaultEngine faults;
    for (const FaultSpec& f : options->faults)
        faults.add(f);
    faults.addTriggerRegisters();

    std::unique_ptr<SimNetwork> network;
    // Only CatalogueBuildError is caught, and setHistory runs inside the same try.
    try {
        network = std::make_unique<SimNetwork>(options->nodes, options->motor, options->accessWindowMs, std::move(faults),
                                               options->trace);
        network->setHistory(options->history);
    } catch (const zrv::CatalogueBuildError& e) {
        std::fprintf(stderr, "zrv-sim: the parameter catalogue failed to build: %s\n", e.what());
        return 1;
    }

    // The channels refer to the network, so they are cleared after exec returns and before the
    // earlier-declared network is destroyed.
    std::vector<std::unique_ptr<QObject>> listeners;
    QStringList lines;
    // Any channel that fails ends the program with 1 before "ready" is printed.
    for (const TcpSpec& t : options->tcp) {
        auto l = std::make_unique<TcpListener>(*network, t.medium, t.order);
        if (!l->listen(t.address, t.port, &error)) {
            std::fprintf(stderr, "zrv-sim: cannot listen on %s:%u (%s): %s\n", t.host.toLocal8Bit().constData(), t.port,
                         mediumName(t.medium).toLocal8Bit().constData(), error.toLocal8Bit().constData());
            return 1;
        }
        lines << l->listeningText();
        listeners.push_back(std::move(l));
    }
    for (const SerialSettings& s : options->serial) {
        auto c = std::make_unique<SerialChannel>(*network, s);
        if (!c->open(&error)) {
            std::fprintf(stderr, "zrv-sim: cannot open serial device %s: %s\n", s.device.toLocal8Bit().constData(),
                         error.toLocal8Bit().constData());
            return 1;
        }
        lines << c->listeningText();
        listeners.push_back(std::move(c));
    }

    QStringList nodes;
    for (const NodeSpec& n : options->nodes)
        nodes << QStringLiteral("%1 (firmware %2)").arg(n.address).arg(n.firmwareCode);
    network->log(QStringLiteral("nodes: %1").arg(nodes.join(QStringLiteral(", "))));
    for (const FaultSpec& f : options->faults)
        network->log(QStringLiteral("fault: %1").arg(f.text));
    // The listening lines are printed only after every channel is open, and "ready" comes last, so
    // a reader can wait for it.
    for (const QString& l : lines)
        printLine(l);
    printLine(QStringLiteral("ready"));

    // Each byte is one signal. Counters are printed for every signal received, and only SIGTERM
    // and SIGINT stop the loop with exit code 0.
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(g_signalPipe[0], &c, 1) != 1)
            return;
        network->printCounters();
        if (c == SIGTERM || c == SIGINT) {
            network->log(QStringLiteral("stopping"));
            QCoreApplication::exit(0);
        }
    });

    const int rc = QCoreApplication::exec();
    listeners.clear();
    return rc;
}
