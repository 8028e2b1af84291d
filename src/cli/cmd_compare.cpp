// zrv-cli compare: a parameter file against the starter, parameter by parameter as the comparison
// view shows them. Exit status 0: the same; 1: different; 2: error.
#include "cli_files.h"
#include "cli_json.h"
#include "cli_link.h"
#include <QJsonArray>
#include "value_presentation.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

// Compares a parameter file with the starter. It opens the link, runs the program's comparison
// command and lists each read parameter whose shown value differs, as text rows or JSON. It
// returns 0 when nothing differs and 1 otherwise.
int runCompare(CliContext& c)
{
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    const bool json = takeFlag(c.args, QStringLiteral("--json"));
    QString in;
    if (!takeOption(c.args, QStringLiteral("--in"), &in) || in.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli compare --in FILE [--json] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    // The input file is checked before the link is opened.
    if (!checkInputFile(c.err, "compare", in))
        return 2;
    if (!s.open())
        return s.fail(QStringLiteral("compare"), 2);
    // The --in path is handed to the prompter before CompareFiletodrive1Click runs; a false return
    // from that command ends through s.fail.
    s.prompter().setOpenFileName(in);
    if (!s.commands().CompareFiletodrive1Click())
        return s.fail(QStringLiteral("compare"), 2);

    // The rows the comparison view lists that were read; a row differs when its texts differ.
    const ParameterTable& t = s.project().parameters;
    int differences = 0;
    QJsonArray rows;
    for (int n : s.transfer().ReadList()) {
        const PRM_REC* r = t.row(n);
        // Rows without application bit 1, continuation rows and monitor-only rows are skipped, as
        // are rows outside ReadList.
        if (!r->APPLICATION_ID.test(1) || r->IsContinuation || r->MONITOR_ONLY)
            continue;
        const parameter_info work = ParameterInfo(t, n, pvsWorking);
        const parameter_info read = ParameterInfo(t, n, pvsRead);
        // The values are compared as displayed text without units, so raw values that format alike
        // count as the same.
        if (work.Prm_Value == read.Prm_Value)
            continue;
        if (json) {
            ++differences;
            rows.append(QJsonObject{{QStringLiteral("number"), work.Prm_Number},
                                    {QStringLiteral("address"), work.Prm_Addr},
                                    {QStringLiteral("parameter"), work.Prm_Title},
                                    {QStringLiteral("program"), QString(work.Prm_Value + work.Prm_Unit_wSp)},
                                    {QStringLiteral("programInfo"), work.Prm_Info},
                                    {QStringLiteral("starter"), QString(read.Prm_Value + read.Prm_Unit_wSp)},
                                    {QStringLiteral("starterInfo"), read.Prm_Info}});
            continue;
        }
        // The header is printed only before the first difference, so an identical starter prints
        // nothing to stdout in text mode.
        if (differences++ == 0)
            c.out << "No.\tAddress\tParameter\tProgram Setting\tInfo (Program)\tZRV Setting\tInfo (ZRV)\n";
        c.out << work.Prm_Number << '\t' << work.Prm_Addr << '\t' << work.Prm_Title << '\t'
              << work.Prm_Value + work.Prm_Unit_wSp << '\t' << work.Prm_Info << '\t' << read.Prm_Value + read.Prm_Unit_wSp
              << '\t' << read.Prm_Info << '\n';
    }
    if (json)
        printJson(c.out, QJsonObject{{QStringLiteral("file"), in},
                                     {QStringLiteral("node"), static_cast<int>(s.link().NodeAddress())},
                                     {QStringLiteral("series"), s.project().state.CompareSeries},
                                     {QStringLiteral("firmware"), s.project().state.CompareFirmware},
                                     {QStringLiteral("differences"), rows},
                                     {QStringLiteral("same"), differences == 0}});
    // The summary goes to stderr in both modes. counted picks the singular or plural text.
    c.err << (differences == 0 ? QStringLiteral("The starter holds the file's values.")
                               : counted(differences, "parameter differs.", "parameters differ."))
          << "\n";
    return differences == 0 ? 0 : 1;
}

} // namespace

ZRV_CLI_COMMAND(compare, "compare", "compare --in FILE [--json] [link options]   list the parameters the starter holds differently (exit 0 same, 1 different, 2 error)", runCompare);
