// zrv-cli: the program's core without windows, for scripting and fleets.
#include "cli_command.h"
#include "errors.h"
#include "project.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>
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

QString counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

namespace {

constexpr int kHelpWidth = 80;

const char* const kLinkOptionsHelp =
    "  --link URL            tcp://HOST:PORT, rtu-tcp://HOST:PORT or serial:DEVICE\n"
    "                        with ?baud=19200&parity=none&stop=1&if=rs232&echo=0;\n"
    "                        without it the saved communication settings of zrv-terva\n"
    "  --node N              node address 1..254\n"
    "  --delay MS            pause before each request\n"
    "  --timeout MS          response time-out\n"
    "  --attempts N          attempts before an error\n"
    "  --retry-pause MS      pause after a failed attempt\n"
    "  --ignore-errors       answer a communication error with Ignore where it is\n"
    "                        offered\n"
    "  --yes                 answer yes to the program's questions\n";

QString usageOf(const CommandInfo& c)
{
    const QString s = QString::fromUtf8(c.synopsis);
    const qsizetype gap = s.indexOf(QLatin1String("   "));
    return (gap < 0 ? s : s.left(gap)).trimmed();
}

QString descriptionOf(const CommandInfo& c)
{
    const QString s = QString::fromUtf8(c.synopsis);
    const qsizetype gap = s.indexOf(QLatin1String("   "));
    return gap < 0 ? QString() : s.mid(gap).trimmed();
}

bool takesLinkOptions(const CommandInfo& c) { return usageOf(c).contains(QLatin1String("[link options]")); }

// The usage cut into pieces that stay on one line: a bracketed group whole, an option with its
// value ("--out FILE", "--view page|modified").
QStringList usagePieces(const QString& usage)
{
    QStringList words;
    QString word;
    int depth = 0;
    for (QChar ch : usage) {
        if (ch == u'[')
            ++depth;
        else if (ch == u']')
            --depth;
        if (ch == u' ' && depth == 0) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.isEmpty())
        words << word;
    QStringList pieces;
    for (const QString& w : words) {
        const bool value = !w.startsWith(u'-') && !w.startsWith(u'[') && w != QLatin1String("|");
        if (value && !pieces.isEmpty() && pieces.last().startsWith(QLatin1String("--")))
            pieces.last() += u' ' + w;
        else
            pieces << w;
    }
    return pieces;
}

// Pieces laid out in lines of at most kHelpWidth columns: the first after `first`, the others
// after `indent` blanks.
QStringList wrapped(const QStringList& pieces, const QString& first, int indent)
{
    QStringList lines;
    QString line = first;
    bool empty = first.trimmed().isEmpty();
    for (const QString& p : pieces) {
        if (!empty && line.size() + 1 + p.size() > kHelpWidth) {
            lines << line;
            line = QString(indent, u' ');
            empty = true;
        }
        if (!empty)
            line += u' ';
        line += p;
        empty = false;
    }
    lines << line;
    return lines;
}

QStringList wrappedText(const QString& text, int indent)
{
    return wrapped(text.split(u' ', Qt::SkipEmptyParts), QString(indent, u' '), indent);
}

// The options a command names (its own and, with "[link options]", the link's), each with
// whether it takes a value.
QMap<QString, bool> optionsOf(const CommandInfo& c)
{
    QMap<QString, bool> options;
    QString text = usageOf(c);
    if (takesLinkOptions(c))
        text += u' ' + QString::fromLatin1(kLinkOptionsHelp);
    static const QRegularExpression option(QStringLiteral("(--[a-z][a-z0-9-]*)(=| )?([A-Z]|[a-z0-9]+\\|)?"));
    for (auto it = option.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        options[m.captured(1)] = options.value(m.captured(1)) || !m.captured(3).isEmpty();
    }
    return options;
}

void printCommandHelp(QTextStream& s, const CommandInfo& c)
{
    for (const QString& line : wrapped(usagePieces(usageOf(c)), QStringLiteral("Usage: zrv-cli"), 8))
        s << line << "\n";
    QString description = descriptionOf(c);
    if (!description.isEmpty()) {
        description[0] = description[0].toUpper();
        if (!description.endsWith(u'.') && !description.endsWith(u')'))
            description += u'.';
        for (const QString& line : wrappedText(description, 0))
            s << line << "\n";
    }
    if (takesLinkOptions(c))
        s << "\nLink options:\n" << kLinkOptionsHelp;
    s << "\nOther options:\n"
         "  -h, --help            show this help and exit\n"
         "\nRun \"zrv-cli --help\" for every command and the exit status.\n";
}

} // namespace

void reportExtraArgument(CliContext& c, int positional)
{
    const QString name = QString::fromUtf8(c.command ? c.command->name : "");
    const QString prefix = name.isEmpty() ? QStringLiteral("zrv-cli: ") : QStringLiteral("zrv-cli %1: ").arg(name);
    const QMap<QString, bool> known = c.command ? optionsOf(*c.command) : QMap<QString, bool>();
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        const QString& a = c.args[i];
        if (!a.startsWith(u'-') || a == QLatin1String("-")) {
            if (--positional >= 0)
                continue;
            c.err << prefix << "unexpected argument \"" << a << "\"\n";
            return;
        }
        const QString option = a.section(u'=', 0, 0);
        if (!known.contains(option))
            c.err << prefix << "unknown option \"" << option << "\"\n";
        else if (known.value(option) && i + 1 == c.args.size() && !a.contains(u'='))
            c.err << prefix << option << " needs a value\n";
        else
            c.err << prefix << option << " is given more than once or where it does not belong\n";
        return;
    }
}

} // namespace zrv::cli

using namespace zrv;
using namespace zrv::cli;

// The help text is also where the man page and the shell completion come from (help2man and
// the completion generator read it at build time), so every option a command takes is named in
// its usage, and the link options in their own section. Every line fits 80 columns: a command's
// usage goes on over lines indented by four, its description follows indented by six.
static void printUsage(QTextStream& s)
{
    s << "Usage: zrv-cli COMMAND [options]\n"
         "       zrv-cli COMMAND --help\n"
         "The ZRV Terva core without windows: parameter files, reports, and ZRV soft\n"
         "starters over Modbus TCP, RTU over TCP and serial lines.\n"
         "\n"
         "Commands:\n";
    for (const CommandInfo& c : commands()) {
        for (const QString& line : wrapped(usagePieces(usageOf(c)), QStringLiteral("  "), 4))
            s << line << "\n";
        for (const QString& line : wrappedText(descriptionOf(c), 6))
            s << line << "\n";
    }
    s << "\n"
         "Link options (the commands with [link options]):\n"
      << kLinkOptionsHelp
      << "\n"
         "Serial ports:\n"
         "  A serial device (/dev/ttyUSB0, /dev/ttyS0) can be opened only by members of\n"
         "  the group that owns it, on Debian \"dialout\": join it with\n"
         "  \"sudo adduser $USER dialout\", then log out and log in again.\n"
         "\n"
         "Other options:\n"
         "  -h, --help            show this help and exit (after a command: its own help)\n"
         "  --version             show the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0 done, 1 failed (the reason on stderr), 2 bad arguments, 130 or 143\n"
         "  interrupted.\n";
}

static int usage(QTextStream& err)
{
    printUsage(err);
    return 2;
}

// "--help" or "-h" among a command's arguments, not as the value of one of its options.
static bool asksForHelp(const CommandInfo& c, const QStringList& args)
{
    const QMap<QString, bool> options = optionsOf(c);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--help") && args[i] != QLatin1String("-h"))
            continue;
        if (i > 0 && options.value(args[i - 1]))
            continue;
        return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    // A command that lays out pages needs fonts, hence a QGuiApplication; it never shows a
    // window, so the offscreen platform serves wherever the command runs.
    // Its help is text alone.
    bool fonts = false;
    if (argc > 1)
        for (const CommandInfo& c : commands()) {
            if (!c.fonts || std::strcmp(argv[1], c.name) != 0)
                continue;
            QStringList args;
            for (int i = 2; i < argc; ++i)
                args << QString::fromLocal8Bit(argv[i]);
            fonts = !asksForHelp(c, args);
        }
    if (fonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        fonts ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    app.setApplicationName(QStringLiteral("zrv-terva"));
    app.setOrganizationName(QStringLiteral("QUELLARIN"));
    // The client logs why a port did not open; here each command says it once, with the link.
    QLoggingCategory::setFilterRules(QStringLiteral("zrv.modbus.warning=false"));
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
        if (asksForHelp(c, args)) {
            printCommandHelp(out, c);
            return 0;
        }
        CliContext ctx{args, out, err, &c};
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
