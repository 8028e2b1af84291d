#pragma once
// Each zrv-cli command lives in its own file and registers itself here.
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace zrv::cli {

struct CliContext {
    QStringList args; // the command's own arguments (after the command name)
    QTextStream& out; // results
    QTextStream& err; // progress and messages
};

using CommandFunction = std::function<int(CliContext&)>;

struct CommandInfo {
    const char* name;
    const char* synopsis; // one usage line
    CommandFunction run;
    bool fonts = false; // lays pages out: runs with a QGuiApplication on the offscreen platform
};

// Registers a command at static-initialisation time; returns true.
bool registerCommand(const CommandInfo& info);

// Helpers for option parsing: "--name VALUE" or "--name=VALUE".
bool takeOption(QStringList& args, const QString& name, QString* value);
bool takeFlag(QStringList& args, const QString& name);

} // namespace zrv::cli

#define ZRV_CLI_COMMAND(ident, name, synopsis, fn) \
    static const bool ident##_registered = ::zrv::cli::registerCommand({name, synopsis, fn})
#define ZRV_CLI_COMMAND_WITH_FONTS(ident, name, synopsis, fn) \
    static const bool ident##_registered = ::zrv::cli::registerCommand({name, synopsis, fn, true})
