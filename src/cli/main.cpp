// zrv-cli: the program's core without windows, for scripting and fleets.
#include "cli_command.h"
#include "errors.h"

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

static int usage(QTextStream& err)
{
    err << "usage: zrv-cli COMMAND [options]\ncommands:\n";
    for (const CommandInfo& c : commands())
        err << "  " << c.synopsis << "\n";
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
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return usage(err);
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
