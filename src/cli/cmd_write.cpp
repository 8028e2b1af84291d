// zrv-cli write: a parameter file's values into the starter, committed to its memory.
#include "cli_files.h"
#include "cli_link.h"
#include "parameter_file_commands.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

// Steps in order: check the arguments, check the input file (exit 1), load the file into the
// session's project, then open the link. A bad file therefore fails before the starter is reached.
// Questions raised while writing go to the session's prompter, so --yes decides them.
int runWrite(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    QString in;
    if (!takeOption(c.args, QStringLiteral("--in"), &in) || in.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli write --in FILE " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    // A file problem exits with 1, not 2.
    if (!checkInputFile(c.err, "write", in))
        return 1;
    ParameterFileHooks fileHooks;
    ParameterFileCommands files(s.project(), s.prompter(), fileHooks);
    if (!files.OpenParameterFile(in, OpenOrigin::CommandLine))
        return s.fail(QStringLiteral("write"));
    if (!s.open())
        return s.fail(QStringLiteral("write"));
    if (!s.commands().Writesettingstodrive1Click())
        return s.fail(QStringLiteral("write"));
    c.out << "Wrote " << in << " to node " << s.link().NodeAddress() << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(write, "write", "write --in FILE [link options]   a parameter file into the starter (asks first; --yes answers)", runWrite);
