#pragma once
// What the device commands of zrv-cli share: the link options (--link URL, --node, delays,
// time-out, attempts, --ignore-errors, --yes), the project and the link built on them, the
// communication error answered on the console, and the transfer's progress on stderr.
#include "cli_command.h"
#include "console_prompter.h"
#include "identification.h"
#include "link_url.h"
#include "serial_setup.h"
#include "transfer.h"
#include "transfer_commands.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zrv::cli {

// The link string (zrv::LinkUrl, link_url.h) of --link; the message names the option.
std::optional<LinkUrl> parseLinkUrl(const QString& url, QString* error);

// The link options every device command takes.
inline const char* const kLinkOptionsSynopsis =
    "[--link URL] [--node N] [--delay MS] [--timeout MS] [--attempts N] [--retry-pause MS] [--ignore-errors] [--yes]";

// The communication error window on the console: the text on stderr; Abort, or Ignore where it
// is allowed when --ignore-errors was given.
class ConsoleErrorHandler : public CommErrorHandler {
public:
    ConsoleErrorHandler(QTextStream& err, bool ignoreErrors) : m_err(err), m_ignore(ignoreErrors) {}
    TVexModbus_ErrorEventAction communicationError(const QString& text, bool allowIgnore) override;
    int errors() const { return m_errors; }

private:
    QTextStream& m_err;
    bool m_ignore;
    int m_errors = 0;
};

// The "Data Transfer" progress as lines on stderr (label, then every tenth of the way).
class ConsoleProgress : public TransferProgress {
public:
    explicit ConsoleProgress(QTextStream& err) : m_err(err) {}
    void showProgress(const QString& label, int steps) override;
    void setBar(int step) override;
    void hideProgress() override;

private:
    QTextStream& m_err;
    QString m_label;
    int m_steps = 1;
    int m_lastTenth = -1;
    bool m_shown = false;
};

// A device command's session: takes the link options from the arguments, builds the project, the
// link, the identification and the transfer, and opens the link.
class CliSession {
public:
    explicit CliSession(CliContext& context);
    ~CliSession();

    // Takes the link options out of context.args. False (after a message) on bad options or a bad
    // link.
    bool parseOptions();
    // Opens the link: the --link URL, or the saved communication settings. False after a message.
    bool open();
    // The command's failure: when a question was answered "no" for want of --yes, says so.
    // Returns code.
    // Interrupted by Ctrl-C or SIGTERM, it says so with what was done (the transfer's tally) and
    // returns 128 + the signal.
    int fail(const QString& command, int code = 1);
    bool interrupted() const;
    // "zrv-cli COMMAND: interrupted by SIGINT (Ctrl-C); DONE"; returns 128 + the signal.
    int interruptedExit(const QString& command, const QString& done);
    // Identifies the starter at the link's node from the firmware code it reports. False after
    // "zrv-cli COMMAND: the starter at node N was not identified: WHY; waited T s" on stderr,
    // WHY being no answer within the time-out, a wrong answer or an exception, or a request that
    // could not be sent.
    bool identify(const char* command);
    // Identifies the starter at `node` and takes its firmware's signal catalogue into the
    // project; the link keeps its configured node. False after a message on stderr.
    bool useCatalogueOfNode(const char* command, std::uint8_t node);

    bool assumeYes() const { return m_yes; }
    Project& project() { return *m_project; }
    ConsolePrompter& prompter() { return *m_prompter; }
    TSerialSetup& link() { return *m_link; }
    ModelSelection& selection() { return *m_selection; }
    ParameterTransfer& transfer() { return *m_transfer; }
    TransferCommands& commands() { return *m_commands; }
    CliContext& context() { return m_c; }
    QString linkDescription() const { return m_description; }

private:
    CliContext& m_c;
    bool m_yes = false;
    bool m_ignoreErrors = false;
    QString m_url;
    std::optional<LinkUrl> m_parsedUrl;
    int m_node = -1;
    std::optional<int> m_delay, m_timeout, m_attempts, m_retryPause;
    QString m_description;
    // Bytes of the last answer of the last attempt (-1 none yet): a Modbus TCP request nobody
    // answers fails the transaction check with nothing received.
    qsizetype m_lastAnswerBytes = -1;

    std::unique_ptr<Project> m_project;
    std::unique_ptr<ConsolePrompter> m_prompter;
    std::unique_ptr<ConsoleErrorHandler> m_errors;
    std::unique_ptr<ConsoleProgress> m_progress;
    std::unique_ptr<TSerialSetup> m_link;
    std::unique_ptr<ModelSelection> m_selection;
    std::unique_ptr<ParameterTransfer> m_transfer;
    std::unique_ptr<TransferHooks> m_hooks;
    std::unique_ptr<TransferCommands> m_commands;
};

// "--nodes 2,5,7" of the polling commands: each node 1..254 once, in the order given. False and
// a message on stderr for a bad entry; an empty list is the caller's to judge (limits differ).
bool parseNodeList(const char* command, const QString& text, std::vector<std::uint8_t>& nodes, QTextStream& err);
// "--interval MS" of the polling commands: 0..3600000. False and a message on stderr otherwise.
bool parseIntervalMs(const char* command, const QString& text, int& ms, QTextStream& err);

} // namespace zrv::cli
