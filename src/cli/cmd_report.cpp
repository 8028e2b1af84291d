// zrv-cli report: the parameter report of a parameter file, as the overview prints it, written
// in the format its extension names.
#include "cli_command.h"
#include "cli_files.h"
#include "cli_link.h"
#include "console_prompter.h"
#include "overview_table.h"
#include "parameter_file_commands.h"
#include "parameter_report.h"
#include "report_output.h"

#include <QDir>

using namespace zrv;
using namespace zrv::cli;

namespace {

// Lists the extensions of every known report format, for the message shown when an output name
// matches none of them.
QString formatList()
{
    QStringList extensions;
    for (const report::ReportFormatInfo& info : report::reportFormats())
        extensions << info.extension;
    return extensions.join(QStringLiteral(", "));
}

// The format the output name's extension names; nothing after saying so.
std::optional<report::ReportFormat> outputFormat(CliContext& c, const QString& out)
{
    // A missing format is reported here, so callers only return 2 on an empty result.
    const std::optional<report::ReportFormat> format = report::reportFormatForFile(out);
    if (!format)
        c.err << "zrv-cli report: the extension of \"" << out << "\" names no report format (" << formatList() << ")\n";
    return format;
}

// The file's project compared with the starter first, then the comparison report. The link
// options are compare's, so a plant is reported exactly as "zrv-cli compare" sees it.
int runComparisonReport(CliContext& c, const QString& link, bool passwords)
{
    // Only options that are not link-specific are taken before CliSession is built. The link
    // options are parsed by the session after the compare link is added as --link.
    const char* usage = "usage: zrv-cli report --in FILE --compare-link URL --out NAME.EXT [--node N] [--delay MS] "
                        "[--timeout MS] [--attempts N] [--retry-pause MS] [--ignore-errors] [--include-passwords] [--yes]\n";
    QString in, out, view;
    takeOption(c.args, QStringLiteral("--in"), &in);
    takeOption(c.args, QStringLiteral("--out"), &out);
    // --view is allowed only when it names "compare", because this path always writes the
    // comparison report.
    if (takeOption(c.args, QStringLiteral("--view"), &view) && view != QLatin1String("compare")) {
        c.err << "zrv-cli report: --compare-link writes the comparison report; --view " << view
              << " does not go with it\n";
        return 2;
    }
    if (takeFlag(c.args, QStringLiteral("--custom"))) {
        c.err << "zrv-cli report: with --compare-link custom mode follows the saved program settings; --custom does "
                 "not go with it\n";
        return 2;
    }
    if (link.isEmpty() || in.isEmpty() || out.isEmpty()) {
        reportExtraArgument(c);
        c.err << usage;
        return 2;
    }
    const std::optional<report::ReportFormat> format = outputFormat(c, out);
    if (!format)
        return 2;
    QString other;
    // An explicit --link is refused because the --compare-link value is appended as --link next,
    // and the session would then see two.
    if (takeOption(c.args, QStringLiteral("--link"), &other)) {
        c.err << "zrv-cli report: --compare-link names the link; --link does not go with it\n";
        return 2;
    }
    c.args << QStringLiteral("--link") << link;
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    // Leftovers are checked after the session has taken its link options, so only words no one
    // consumed are reported.
    if (!c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << usage;
        return 2;
    }
    if (!checkInputFile(c.err, "report", in))
        return 1;
    // Writing over the parameter file being compared is refused before the starter is opened.
    if (sameFile(in, out)) {
        c.err << "zrv-cli report: " << out << " is the input file; the report needs a name of its own\n";
        return 2;
    }
    if (!s.open())
        return s.fail(QStringLiteral("report"));
    // The compare command picks its file through the prompter's open-file name, so the file is
    // given as an absolute path from the current folder.
    s.prompter().setOpenFileName(QDir::current().absoluteFilePath(in));
    if (!s.commands().CompareFiletodrive1Click())
        return s.fail(QStringLiteral("report"));
    // Done with the starter: the report is written offline.
    s.link().Close_Communications();

    // The comparison report takes no search text; passwords are included only with
    // --include-passwords.
    const report::Report r = PrmReport(s.project(), ovkComparison, QString(), QDateTime::currentDateTime(), passwords);
    report::ReportOutput output(s.prompter());
    // The export flow also gets its file name from the prompter. exportWithDialog returns the
    // files it wrote, and an empty list means nothing was written.
    s.prompter().setSaveFileName(QDir::current().absoluteFilePath(out));
    const QStringList written = output.exportWithDialog(r, *format, kPrmReportName);
    if (written.isEmpty())
        return s.fail(QStringLiteral("report"));
    for (const QString& f : written)
        c.out << QDir::toNativeSeparators(f) << "\n";
    return 0;
}

int runReport(CliContext& c)
{
    QString compareLink;
    // --compare-link is taken first and decides the path. --include-passwords is taken here for
    // that path; the plain path takes it again below.
    if (takeOption(c.args, QStringLiteral("--compare-link"), &compareLink))
        return runComparisonReport(c, compareLink, takeFlag(c.args, QStringLiteral("--include-passwords")));
    const char* usage = "usage: zrv-cli report --in FILE [--view page|modified|search TEXT] --out NAME.EXT [--custom]\n"
                        "                      [--include-passwords] [--yes]\n"
                        "       zrv-cli report --in FILE --compare-link URL [--node N ...] --out NAME.EXT [--yes]\n";
    const bool yes = takeFlag(c.args, QStringLiteral("--yes"));
    const bool custom = takeFlag(c.args, QStringLiteral("--custom"));
    const bool passwords = takeFlag(c.args, QStringLiteral("--include-passwords"));
    QString in, out, view = QStringLiteral("page"), search;
    takeOption(c.args, QStringLiteral("--in"), &in);
    takeOption(c.args, QStringLiteral("--out"), &out);
    // The search text is the first argument left after --in and --out are taken. "--view search
    // motor" gives the search text "motor".
    if (takeOption(c.args, QStringLiteral("--view"), &view) && view == QLatin1String("search")) {
        if (c.args.isEmpty()) {
            c.err << "zrv-cli report: --view search needs the text to search for\n" << usage;
            return 2;
        }
        search = c.args.takeFirst();
    }
    // --view defaults to "page". A --view value other than page, modified or search is refused
    // here, before any file is read.
    int kind = ovkPages;
    if (view == QLatin1String("modified"))
        kind = ovkModified;
    else if (view == QLatin1String("search"))
        kind = ovkSearch;
    else if (view != QLatin1String("page")) {
        c.err << "zrv-cli report: unknown view \"" << view << "\" (page, modified or search TEXT)\n" << usage;
        return 2;
    }
    if (in.isEmpty() || out.isEmpty() || !c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << usage;
        return 2;
    }
    // The output extension is checked before the input file, so an unknown format costs no file
    // opening.
    const std::optional<report::ReportFormat> format = outputFormat(c, out);
    if (!format)
        return 2;

    if (!checkInputFile(c.err, "report", in))
        return 1;
    if (sameFile(in, out)) {
        c.err << "zrv-cli report: " << out << " is the input file; the report needs a name of its own\n";
        return 2;
    }
    ConsolePrompter prompter(c.err, yes);
    // A null project means the file could not be opened; the prompter has already explained why.
    const std::unique_ptr<Project> opened = OpenFileProject(in, custom, prompter);
    if (!opened)
        return 1;
    const Project& project = *opened;

    const report::Report r = PrmReport(project, kind, search, QDateTime::currentDateTime(), passwords);
    // The export button's own flow: an existing file is replaced only with --yes.
    report::ReportOutput output(prompter);
    prompter.setSaveFileName(QDir::current().absoluteFilePath(out));
    const QStringList written = output.exportWithDialog(r, *format, kPrmReportName);
    // An empty written list covers both a refused replacement (no --yes) and a failed write;
    // explainRefusal gives the reason.
    if (written.isEmpty()) {
        prompter.explainRefusal("not written");
        return 1;
    }
    for (const QString& f : written)
        c.out << QDir::toNativeSeparators(f) << "\n";
    return 0;
}

} // namespace

ZRV_CLI_COMMAND_WITH_FONTS(report, "report",
                           "report --in FILE [--view page|modified|search TEXT | --compare-link URL [link options]] "
                           "--out NAME.pdf|.xlsx|.html|.rtf|.csv|.png ...   the parameter report of a file, or its comparison "
                           "with the starter",
                           runReport);
