// zrv-cli: the program's core without windows, for scripting and fleets.
#include "errors.h"
#include "project.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace zrv;

namespace {
int usage(QTextStream& err)
{
    err << "usage: zrv-cli COMMAND [options]\n"
           "commands:\n"
           "  catalogue [--firmware ROW] [--signals]   print the parameter or signal table\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    try {
        Project project;
        Q_UNUSED(project);
        err << "zrv-cli: unknown command \"" << args.first() << "\"\n";
        return usage(err);
    } catch (const CatalogueBuildError& e) {
        err << e.text() << "\n";
        return 3;
    }
}
