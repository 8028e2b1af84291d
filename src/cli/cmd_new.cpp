// zrv-cli new: writes the defaults of a firmware row as a parameter file, by the Save As rules
// (extension put right with a warning, an existing file replaced only with --yes).
#include "cli_command.h"
#include "cli_files.h"
#include "console_prompter.h"
#include "parameter_file_commands.h"
#include "project_information.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

int runNew(CliContext& c)
{
    const bool yes = takeFlag(c.args, QStringLiteral("--yes"));
    const bool custom = takeFlag(c.args, QStringLiteral("--custom"));
    QString fwText, out;
    const bool haveFirmware = takeOption(c.args, QStringLiteral("--firmware"), &fwText);
    const bool haveOut = takeOption(c.args, QStringLiteral("--out"), &out);
    ProjectInformation info;
    takeOption(c.args, QStringLiteral("--name"), &info.projectName);
    takeOption(c.args, QStringLiteral("--user"), &info.userName);
    for (QString line; takeOption(c.args, QStringLiteral("--info"), &line);)
        info.lines << line;
    if (!haveFirmware || !haveOut || out.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli new --firmware ROW --out FILE [--custom] [--name TEXT] [--user TEXT] [--info LINE]... [--yes]\n";
        return 2;
    }
    bool ok = false;
    const int firmware = fwText.toInt(&ok);
    if (!ok || firmware < 0 || firmware >= kMaxFirmwareRows) {
        c.err << "zrv-cli: --firmware takes a firmware row from 0 to " << kMaxFirmwareRows - 1 << "\n";
        return 2;
    }
    if (info.lines.size() > kInfoLines)
        c.err << "warning: only the first " << kInfoLines << " information lines are kept\n";

    // Custom firmware rows need custom mode, as "show" and the program's own Open do: a file the
    // reader would refuse is not written either.
    if (firmware > kLastBuiltInFirmwareRow && !custom) {
        c.err << "zrv-cli: Firmware Version not supported by program. (firmware row " << firmware
              << " is custom firmware: --custom allows it)\n";
        return 1;
    }
    if (!checkOutputFolder(c.err, "new", out))
        return 1;
    ProgramFlags flags;
    flags.CustomMode = custom;
    Project project(flags);
    project.applyFlags(flags);
    project.selectFirmware(firmware);
    storeProjectInformation(project.state, info);

    ConsolePrompter prompter(c.err, yes);
    prompter.setSaveFileName(out);
    ParameterFileHooks hooks;
    ParameterFileCommands commands(project, prompter, hooks);
    const bool withInfo = !info.projectName.isEmpty() || !info.userName.isEmpty() || !info.lines.isEmpty();
    commands.setProjectInfoMode(withInfo ? ProjectInfoMode::Include : ProjectInfoMode::Omit);
    if (!commands.SaveProjectAs()) {
        prompter.explainRefusal("nothing written");
        return 1;
    }
    c.out << project.state.ProjectFileName << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(newFile, "new",
                "new --firmware ROW --out FILE [--custom] [--name TEXT] [--user TEXT] [--info LINE]... [--yes]   write the defaults of a firmware row as a parameter file",
                runNew);
