// zrv-cli: the program's core without windows, for scripting and fleets.
#include "cli_command.h"
#include "errors.h"
#include "project.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>
#include <vector>

namespace zrv::cli {

static std::vector<CommandInfo>& commands()
{
    static std::vector<CommandInfo> list;
    return list;
}

bool registerCommand(const CommandInfo& info)
{
    commands().push_back(info);
    return true;
}

bool takeOption(QStringList& args, const QString& name, QString* value)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            *value = args[i + 1];
            args.remove(i, 2);
            return true;
        }
        if (args[i].startsWith(name + u'=')) {
            *value = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return true;
        }
    }
    return false;
}

bool takeFlag(QStringList& args, const QString& name) { return args.removeAll(name) > 0; }

} // namespace zrv::cli

using namespace zrv;
using namespace zrv::cli;

// The help text is also where the man page and the shell completion come from (help2man and
// the completion generator read it at build time), so every option a command takes is named in
// its synopsis line, and the link options in their own section.
static void printUsage(QTextStream& s)
{
    s << "Usage: zrv-cli COMMAND [options]\n"
         "The ZRV Terva core without windows: parameter files, reports, and ZRV soft starters over\n"
         "Modbus TCP, RTU over TCP and serial lines.\n"
         "\n"
         "Commands:\n";
    for (const CommandInfo& c : commands())
        s << "  " << c.synopsis << "\n";
    s << "\n"
         "Link options (the commands with [link options]):\n"
         "  --link URL            tcp://HOST:PORT, rtu-tcp://HOST:PORT or\n"
         "                        serial:DEVICE?baud=19200&parity=none&stop=1&if=rs232&echo=0;\n"
         "                        without it the saved communication settings of zrv-terva\n"
         "  --node N              node address 1..254\n"
         "  --delay MS            pause before each request\n"
         "  --timeout MS          response time-out\n"
         "  --attempts N          attempts before an error\n"
         "  --retry-pause MS      pause after a failed attempt\n"
         "  --ignore-errors       answer a communication error with Ignore where it is offered\n"
         "  --yes                 answer yes to the program's questions\n"
         "\n"
         "Serial ports:\n"
         "  A serial device (/dev/ttyUSB0, /dev/ttyS0) can be opened only by members of the group\n"
         "  that owns it, on Debian \"dialout\": join it with \"sudo adduser $USER dialout\", then\n"
         "  log out and log in again.\n"
         "\n"
         "Other options:\n"
         "  -h, --help            show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0 done, 1 failed (the reason on stderr), 2 bad arguments, 130 or 143 interrupted.\n";
}

static int usage(QTextStream& err)
{
    printUsage(err);
    return 2;
}

int main(int argc, char** argv)
{
    // A command that lays out pages needs fonts, hence a QGuiApplication; it never shows a
    // window, so the offscreen platform serves wherever the command runs.
    bool fonts = false;
    if (argc > 1)
        for (const CommandInfo& c : commands())
            fonts = fonts || (c.fonts && std::strcmp(argv[1], c.name) == 0);
    if (fonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        fonts ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    app.setApplicationName(QStringLiteral("zrv-terva"));
    app.setOrganizationName(QStringLiteral("QUELLARIN"));
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    // Asked for, the help is the result: stdout and success.
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage(out);
        return 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out << "zrv-cli " << kProgramVersion << "\n";
        return 0;
    }
    const QString name = args.takeFirst();
    for (const CommandInfo& c : commands()) {
        if (name != QLatin1String(c.name))
            continue;
        CliContext ctx{args, out, err};
        try {
            const int rc = c.run(ctx);
            out.flush();
            err.flush();
            return rc;
        } catch (const CatalogueBuildError& e) {
            out.flush();
            err << e.text() << "\n";
            return 3;
        }
    }
    err << "zrv-cli: unknown command \"" << name << "\"\n";
    return usage(err);
}
