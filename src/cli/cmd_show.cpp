// zrv-cli show: a parameter file's header and parameters as the parameter overview shows them.
#include "cli_command.h"
#include "cli_files.h"
#include "console_prompter.h"
#include "parameter_file_commands.h"
#include "project_information.h"
#include "value_presentation.h"

#include <QFileInfo>

using namespace zrv;
using namespace zrv::cli;

namespace {

int runShow(CliContext& c)
{
    const bool yes = takeFlag(c.args, QStringLiteral("--yes"));
    const bool custom = takeFlag(c.args, QStringLiteral("--custom"));
    // Exactly one argument may be left after --yes and --custom are taken, and it may not look
    // like an option.
    if (c.args.size() != 1 || c.args.first().startsWith(QLatin1String("--"))) {
        reportExtraArgument(c, 1);
        c.err << "usage: zrv-cli show FILE [--custom] [--yes]\n";
        return 2;
    }
    const QString path = c.args.first();
    if (!checkInputFile(c.err, "show", path))
        return 1;

    ConsolePrompter prompter(c.err, yes);
    const std::unique_ptr<Project> opened = OpenFileProject(path, custom, prompter);
    if (!opened)
        return 1;
    const Project& project = *opened;

    const ProjectState& s = project.state;
    // firmware.row may give null for the state's firmware index; the firmware text is then left
    // empty.
    const FLASH_REC* fw = project.firmware.row(s.FirmwareIndex);
    c.out << "File:         " << QFileInfo(path).absoluteFilePath() << "\n";
    c.out << "Model:        " << project.models.modelName(s.ModelNumber) << "\n";
    c.out << "Firmware:     " << (fw ? fw->FlashStr : QString()) << " (flash number " << s.FlashNumber
          << ", firmware row " << s.FirmwareIndex << ")\n";
    c.out << "Project name: " << s.ProjectName << "\n";
    c.out << "User name:    " << s.UserName << "\n";
    const ProjectInformation info = projectInformation(s);
    // The first information line carries the label and later lines are indented to the same
    // column.
    for (qsizetype i = 0; i < info.lines.size(); ++i)
        c.out << (i == 0 ? "Information:  " : "              ") << info.lines[i] << "\n";
    c.out << "\n";

    // The overview's columns: No., Address, Parameter, Program Setting, Info (Program), Default,
    // Modified; the rows it lists: standard application, selected firmware, no continuation rows.
    c.out << "No.\tAddress\tParameter\tProgram Setting\tInfo (Program)\tDefault\tModified\n";
    const ParameterTable& t = project.parameters;
    for (int n = 1; n <= t.count(); ++n) {
        const PRM_REC* r = t.row(n);
        // A row is listed only if it has application bit 1 set, exists in the selected firmware
        // and is not a continuation row.
        if (!r->APPLICATION_ID.test(1) || !t.ExistsInFirmware(n) || r->IsContinuation)
            continue;
        const parameter_info work = ParameterInfo(t, n, pvsWorking);
        const parameter_info def = ParameterInfo(t, n, pvsDefault);
        // Monitor-only parameters show "--" as the default and are never counted as modified.
        // Other rows are modified when the default and working value texts differ, without
        // comparing units.
        const QString defaultText = r->MONITOR_ONLY ? QStringLiteral("--") : def.Prm_Value + def.Prm_Unit_wSp;
        const bool modified = !r->MONITOR_ONLY && def.Prm_Value != work.Prm_Value;
        // Columns are tab-separated in the order of the heading printed above, with modified as 1
        // or 0.
        c.out << work.Prm_Number << '\t' << work.Prm_Addr << '\t' << work.Prm_Title << '\t'
              << work.Prm_Value + work.Prm_Unit_wSp << '\t' << work.Prm_Info << '\t' << defaultText << '\t'
              << (modified ? "1" : "0") << '\n';
    }
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(show, "show", "show FILE [--custom] [--yes]   print a parameter file as the overview shows it", runShow);
