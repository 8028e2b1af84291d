// zrv-gateway: every starter's readings, trips and events on an MQTT broker, unattended.
#include "gateway.h"
#include "gateway_log.h"
#include "gateway_messages.h"
#include "project.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zrv;
using namespace zrv::gateway;

namespace {

void printErr(const QString& text) { std::fprintf(stderr, "zrv-gateway: %s\n", text.toLocal8Bit().constData()); }

// The signal names of every link against the catalogue; the starters' own firmware is checked
// again when each is identified.
bool checkSignals(const GatewayConfig& c)
{
    ProgramFlags flags;
    Project p(flags);
    bool ok = true;
    for (const LinkConfig& l : c.links) {
        std::vector<int> rows;
        QString why;
        if (!ResolveSignals(p.signalTable, l.signalList, rows, &why)) {
            printErr(QStringLiteral("%1: signals: %2").arg(l.signalsOrigin.text(), why));
            ok = false;
        }
        for (const auto& [node, list] : l.nodeSignals) {
            if (!ResolveSignals(p.signalTable, list, rows, &why)) {
                printErr(QStringLiteral("%1: signals.%2: %3").arg(l.nodeSignalsOrigin.at(node).text()).arg(node).arg(why));
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrv-gateway"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    const QStringList args = app.arguments().mid(1);

    GatewayConfig config;
    CommandLine command;
    QStringList errors;
    const bool loaded = LoadConfiguration(args, config, command, errors);
    if (command.help) {
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (command.version) {
        std::printf("zrv-gateway %s\n", PROJECT_VERSION);
        return 0;
    }
    if (!loaded) {
        for (const QString& e : errors)
            printErr(e);
        return 2;
    }
    if (command.check) {
        if (!checkSignals(config))
            return 2;
        int nodes = 0;
        for (const LinkConfig& l : config.links)
            nodes += static_cast<int>(l.nodes.size());
        std::printf("%s: configuration good: %d link%s, %d nodes named%s, broker %s, topics %s/%s/...\n",
                    (config.sourceFile.isEmpty() ? QStringLiteral("command line") : config.sourceFile).toLocal8Bit().constData(),
                    static_cast<int>(config.links.size()), config.links.size() == 1 ? "" : "s", nodes,
                    std::any_of(config.links.begin(), config.links.end(), [](const LinkConfig& l) { return l.scan; })
                        ? " (and a scan)"
                        : "",
                    config.broker.url.toLocal8Bit().constData(), config.broker.prefix.toLocal8Bit().constData(),
                    config.broker.site.toLocal8Bit().constData());
        return 0;
    }

    InstallLogMessageHandler();
    SetVerbose(command.verbose);
    QString why;
    if (!Gateway::installSignalHandlers(&why)) {
        LogError(why);
        return 1;
    }
    Gateway gateway(config, args);
    int code = 0;
    if (!gateway.start(&code))
        return code;
    app.exec();
    return gateway.exitCode();
}
