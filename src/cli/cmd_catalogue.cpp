// zrv-cli catalogue: prints the built parameter or signal table for review.
#include "cli_command.h"
#include "project.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

QString listText(const DESC_REC& l)
{
    QStringList items;
    for (int i = 0; i < l.TOTAL; ++i)
        items << QString::number(l.TRVALUE[static_cast<std::size_t>(i)]) + u'=' + l.STRARRAY[static_cast<std::size_t>(i)];
    return items.join(u'|');
}

int runCatalogue(CliContext& c)
{
    QString fwText;
    int firmware = 13;
    if (takeOption(c.args, QStringLiteral("--firmware"), &fwText)) {
        bool ok = false;
        firmware = fwText.toInt(&ok);
        if (!ok || firmware < 0 || firmware > 16) {
            c.err << "zrv-cli: --firmware takes a firmware row from 0 to 16\n";
            return 2;
        }
    }
    const bool signalRows = takeFlag(c.args, QStringLiteral("--signals"));
    if (!c.args.isEmpty()) {
        c.err << "zrv-cli: unexpected argument \"" << c.args.first() << "\"\n";
        return 2;
    }
    ProgramFlags flags;
    flags.CustomMode = firmware > 14;
    Project project(flags);
    project.applyFlags(flags);
    project.selectFirmware(firmware);
    const bool params = !signalRows;
    c.out << (params ? "row\tregister\tSaveId\tpage\ttitle\ttype\tminimum\tmaximum\tdefault\tunits\tlist\tfirmware\n"
                     : "row\tregister\tSaveId\tclass\ttitle\tminimum\tmaximum\tdivisor\tunits\n");
    if (params) {
        const ParameterTable& t = project.parameters;
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            c.out << n << '\t' << r->PRMADDR << '\t' << r->SaveId << '\t' << r->Menu << '\t' << r->Title << '\t'
                  << r->EDIT_TYPE << '\t' << Fixed(r->minimum()).toString() << '\t' << Fixed(r->maximum()).toString()
                  << '\t' << Fixed(r->Value_Index[DefaultColumn]).toString() << '\t' << r->units() << '\t'
                  << listText(r->ValueSTR) << '\t' << (t.ExistsInFirmware(n) ? "yes" : "no") << '\n';
        }
    } else {
        const SignalTable& t = project.signalTable;
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            c.out << n << '\t' << r->PRMADDR << '\t' << r->SaveId << '\t' << r->EDIT_TYPE << '\t' << r->Title << '\t'
                  << Fixed(r->minimum()).toString() << '\t' << Fixed(r->maximum()).toString() << '\t'
                  << Fixed(r->Range_Step.Divisor).toString() << '\t' << r->units() << '\n';
        }
    }
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(catalogue, "catalogue", "catalogue [--firmware ROW] [--signals]   print the parameter or signal table", runCatalogue);
