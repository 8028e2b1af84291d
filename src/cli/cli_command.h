#pragma once
// Each zrv-cli command lives in its own file and registers itself here.
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace zrv::cli {

struct CommandInfo;

struct CliContext {
    QStringList args; // the command's own arguments (after the command name)
    QTextStream& out; // results
    QTextStream& err; // progress and messages
    const CommandInfo* command = nullptr; // the command running
};

using CommandFunction = std::function<int(CliContext&)>;

struct CommandInfo {
    const char* name;
    // "NAME [options]   what it does": the usage, three blanks, then the description.
    const char* synopsis;
    CommandFunction run;
    bool fonts = false; // lays pages out: runs with a QGuiApplication on the offscreen platform
};

// Registers a command at static-initialisation time; returns true.
bool registerCommand(const CommandInfo& info);

// Helpers for option parsing: "--name VALUE" or "--name=VALUE".
bool takeOption(QStringList& args, const QString& name, QString* value);
bool takeFlag(QStringList& args, const QString& name);

// Names the first argument the command left in c.args after taking its options out: an option it
// does not know, one of its options without its value or given twice, or an argument beyond the
// `positional` ones it takes (FILE). Nothing when there is none. The caller then prints its usage
// line and returns 2.
void reportExtraArgument(CliContext& c, int positional = 0);

// "1 file", "2 files": a count with its noun in the number it takes.
QString counted(qint64 n, const char* one, const char* many);

} // namespace zrv::cli

#define ZRV_CLI_COMMAND(ident, name, synopsis, fn) \
    static const bool ident##_registered = ::zrv::cli::registerCommand({name, synopsis, fn})
#define ZRV_CLI_COMMAND_WITH_FONTS(ident, name, synopsis, fn) \
    static const bool ident##_registered = ::zrv::cli::registerCommand({name, synopsis, fn, true})
