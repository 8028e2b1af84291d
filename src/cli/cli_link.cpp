/*
 * Builds and drives a device command's console session. parseOptions must run first: it takes the
 * link options out of the arguments, then builds in order the project, prompter, error handler,
 * progress, link, model selection, transfer and commands, and registers the transfer's abort flag
 * with the Ctrl-C handler. open applies the options over the URL or the saved settings and opens
 * the link. identify and useCatalogueOfNode read the starter's firmware. fail and interruptedExit
 * print the last message and pick the exit code. Helpers parse node lists and intervals for the
 * polling commands.
 */
#include "cli_link.h"

#include "interrupt.h"

#include "program_settings.h"
#include "value_presentation.h"

#include <QElapsedTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace zrv::cli {

namespace {

// One decimal: 1234 ms gives "1.2 s".
QString seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s"); }

// An exception the starter (or a gateway in front of it) sent back.
bool isExceptionAnswer(TVexModbus_CheckResponseError e)
{
    // These codes are the ones identify reports as the starter's exception answer; every other
    // code returns false here.
    switch (e) {
    case vmeExceptionCode_Fatal:
    case vmeIllegalDataAddress_Fatal:
    case vmeIllegalDataValue_Fatal:
    case vmeIllegalFunction_Fatal:
    case vmeSlaveDeviceFailure_Fatal:
    case vmeGatewayPathUnavailable_Transient:
    case vmeGatewayTargetDeviceFailedToRespond_Transient:
    case vmeMemoryParityError_Transient:
    case vmeNegativeAcknowledge_Transient:
    case vmeSlaveDeviceBusy_Transient: return true;
    default: return false;
    }
}

// A whole number option within low..high.
bool numberOption(CliContext& c, const QString& name, int low, int high, std::optional<int>& out)
{
    QString v;
    // An absent option leaves out unchanged and is not an error.
    if (!takeOption(c.args, name, &v))
        return true;
    bool ok = false;
    const int n = v.toInt(&ok);
    // toInt fails on text such as "12ms" or an empty value, and on numbers beyond int; both are
    // refused with the range in the message.
    if (!ok || n < low || n > high) {
        c.err << "zrv-cli: " << name << " \"" << v << "\" is not " << low << ".." << high << "\n";
        return false;
    }
    out = n;
    return true;
}

// The windows' answers on the console: nothing to show, no selection window to offer.
class CliTransferHooks : public TransferHooks {
public:
    explicit CliTransferHooks(Project& project) : m_project(project) {}
    // When the transfer asks for dependent values, the motor FLA limits are recomputed for the
    // current control-mode column; nothing is displayed.
    void refreshDependentValues() override
    {
        UpdateMotorFlaLimits(m_project.parameters, m_project.state.ControlModeColumn);
    }

private:
    Project& m_project;
};

} // namespace

std::optional<LinkUrl> parseLinkUrl(const QString& url, QString* error)
{
    QString reason;
    std::optional<LinkUrl> out = ParseLinkUrl(url, &reason);
    // error is optional; the option name and the URL are put in front of the parser's reason.
    if (!out && error)
        *error = QStringLiteral("--link \"%1\": %2").arg(url, reason);
    return out;
}

// ---- console error window and progress --------------------------------------------------------

TVexModbus_ErrorEventAction ConsoleErrorHandler::communicationError(const QString& text, bool allowIgnore)
{
    // Every error is counted, whether it is ignored or aborted.
    ++m_errors;
    // Ignore needs both --ignore-errors and a caller that allows it; otherwise the operation
    // aborts.
    const bool ignore = m_ignore && allowIgnore;
    m_err << "communication error: " << ConsolePrompter::consoleText(text) << (ignore ? " (ignored)" : " (aborted)")
          << "\n";
    m_err.flush();
    return ignore ? meaIgnore : meaAbort;
}

void ConsoleProgress::showProgress(const QString& label, int steps)
{
    m_label = label;
    // At least one step, so the percentage below never divides by zero.
    m_steps = std::max(1, steps);
    m_lastTenth = -1;
    m_shown = true;
    // Setting step 0 at once prints the label at 0 %.
    setBar(0);
}

void ConsoleProgress::setBar(int step)
{
    if (!m_shown)
        return;
    // Steps are clamped to 0..m_steps first; for example 7 of 20 steps gives 35 % and tenth 3.
    const int percent = static_cast<int>(std::lround(std::clamp(step, 0, m_steps) * 100.0 / m_steps));
    // A line is printed only when the tenth changes, so a bar that only advances prints at most
    // eleven lines.
    if (percent / 10 == m_lastTenth)
        return;
    m_lastTenth = percent / 10;
    m_err << m_label << ": " << percent << " %\n";
    m_err.flush();
}

// While hidden, setBar prints nothing until the next showProgress.
void ConsoleProgress::hideProgress() { m_shown = false; }

// ---- the session ------------------------------------------------------------------------------

CliSession::CliSession(CliContext& context) : m_c(context) {}

CliSession::~CliSession()
{
    // Both are null when parseOptions stopped early; otherwise the abort flag is unregistered and
    // the link closed before the members are destroyed.
    if (m_transfer)
        unwatchCancelFlag(&m_transfer->abortFlag());
    if (m_link)
        m_link->Close_Communications();
}

bool CliSession::parseOptions()
{
    // Options are taken out of args, so whatever is left can be reported by the command as extra
    // arguments.
    m_yes = takeFlag(m_c.args, QStringLiteral("--yes"));
    m_ignoreErrors = takeFlag(m_c.args, QStringLiteral("--ignore-errors"));
    takeOption(m_c.args, QStringLiteral("--link"), &m_url);
    std::optional<int> node;
    // The first bad number stops with its message; options later in this chain stay in args.
    if (!numberOption(m_c, QStringLiteral("--node"), 1, 254, node)
        || !numberOption(m_c, QStringLiteral("--delay"), 0, 65535, m_delay)
        || !numberOption(m_c, QStringLiteral("--timeout"), 1, 65535, m_timeout)
        || !numberOption(m_c, QStringLiteral("--attempts"), 1, 255, m_attempts)
        || !numberOption(m_c, QStringLiteral("--retry-pause"), 0, 65535, m_retryPause))
        return false;
    // -1 means no --node, so open keeps the node of the URL or of the saved settings.
    m_node = node.value_or(-1);
    // A bad URL fails here, before any project or link is built.
    if (!m_url.isEmpty()) {
        QString error;
        m_parsedUrl = parseLinkUrl(m_url, &error);
        if (!m_parsedUrl) {
            m_c.err << "zrv-cli: " << error << "\n";
            return false;
        }
    }

    ProgramFlags flags = ReadProgramSettings();
    m_project = std::make_unique<Project>(flags);
    m_project->applyFlags(flags);
    m_prompter = std::make_unique<ConsolePrompter>(m_c.err, m_yes);
    m_errors = std::make_unique<ConsoleErrorHandler>(m_c.err, m_ignoreErrors);
    m_progress = std::make_unique<ConsoleProgress>(m_c.err);
    m_link = std::make_unique<TSerialSetup>(*m_project, *m_prompter);
    m_link->link().setErrorHandler(m_errors.get());
    // Each request resets the answer size to -1 and each answer records its size, so after a
    // failure m_lastAnswerBytes tells whether anything came back for the last attempt.
    m_link->client().setSendEvent([this](const QByteArray& request) {
        ModbusLink::ModbusSend(request);
        m_lastAnswerBytes = -1;
    });
    m_link->client().setReceiveEvent([this](const QByteArray& answer) {
        ModbusLink::ModbusReceive(answer);
        m_lastAnswerBytes = answer.size();
    });
    // The order follows the references: selection needs the link, transfer needs link and
    // selection, and commands need transfer and hooks.
    m_selection = std::make_unique<ModelSelection>(*m_project, *m_prompter, *m_link);
    m_selection->FormCreate();
    m_transfer = std::make_unique<ParameterTransfer>(*m_link, *m_selection);
    m_transfer->setProgress(m_progress.get());
    m_transfer->setLimitSource([](const ParameterTable& t, int row, int column) {
        return std::make_pair(ParameterMinimum(t, row, column), ParameterMaximum(t, row, column));
    });
    m_transfer->setDependentRefresh([this] {
        UpdateMotorFlaLimits(m_project->parameters, m_project->state.ControlModeColumn);
    });
    m_hooks = std::make_unique<CliTransferHooks>(*m_project);
    m_commands = std::make_unique<TransferCommands>(*m_transfer, *m_hooks);
    // Ctrl-C stops the transfer at its next request, and keeps a transfer that starts later from
    // going on.
    installInterruptHandler();
    watchCancelFlag(&m_transfer->abortFlag());
    m_transfer->setStopRequest(interruptFlag());
    return true;
}

bool CliSession::open()
{
    TVexModbus_Settings settings;
    int identifier = 0;
    // A --link URL takes precedence over the saved settings; m_description names the link in later
    // messages.
    if (m_parsedUrl) {
        settings = m_parsedUrl->settings;
        identifier = m_parsedUrl->identifier;
        m_description = m_url;
    } else {
        m_link->LoadStoredSettings();
        settings = ModbusSettingsOfFields(m_link->fields());
        identifier = m_link->fields().selectedIdentifier();
        m_description = QStringLiteral("the saved communication settings (%1)")
                            .arg(isTcpMedium(settings.Medium)
                                     ? settings.GetTcpHost() + u':' + QString::number(settings.TcpPort)
                                     : settings.serialDevicePath());
    }
    // The command names its node: the link counts as a single link, never asking for a scan.
    if (identifier > 10)
        identifier -= 10;
    // Each option given overrides its field in the chosen settings; options not given keep the
    // settings' values.
    if (m_delay)
        settings.Delay.BetweenCommands = static_cast<std::uint16_t>(*m_delay);
    if (m_timeout) {
        settings.Timeout.Response = static_cast<std::uint16_t>(*m_timeout);
        // The time-out also sets the transient-error pause to twice itself, capped at 65535: 40000
        // ms gives 65535. A --retry-pause, applied next, replaces it.
        settings.Delay.TransientError = static_cast<std::uint16_t>(std::min(2 * *m_timeout, 65535));
    }
    if (m_retryPause)
        settings.Delay.TransientError = static_cast<std::uint16_t>(*m_retryPause);
    if (m_attempts)
        settings.MaxAttempts = static_cast<std::uint8_t>(*m_attempts);
    // A --node overrides the node from the URL or the saved settings.
    if (m_node > 0)
        m_link->setNodeAddress(static_cast<std::uint8_t>(m_node));

    QElapsedTimer waited;
    waited.start();
    // The timer covers only the open, so a failed open reports how long it waited.
    if (!m_link->OpenDirect(settings, identifier, true)) {
        const QString why = m_link->client().LastOpenError();
        m_c.err << "zrv-cli: cannot open " << m_description << (why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                << "; waited " << seconds(waited.elapsed()) << "\n";
        return false;
    }
    // An open that succeeded can still carry a warning, which goes to stderr.
    const QString warning = m_link->client().LastOpenWarning();
    if (!warning.isEmpty())
        m_c.err << "zrv-cli: " << warning << "\n";
    m_c.err << "link: " << m_description << ", node " << m_link->NodeAddress() << "\n";
    m_c.err.flush();
    return true;
}

// Nonzero once the interrupt handler has recorded a signal.
bool CliSession::interrupted() const { return interruptSignal() != 0; }

int CliSession::interruptedExit(const QString& command, const QString& done)
{
    // stdout is flushed first, so results written before the signal come ahead of the message.
    m_c.out.flush();
    m_c.err << "zrv-cli " << command << ": interrupted by " << interruptName() << (done.isEmpty() ? QString() : QStringLiteral("; ") + done)
            << "\n";
    m_c.err.flush();
    return interruptExitCode();
}

int CliSession::fail(const QString& command, int code)
{
    // An interrupt takes precedence over code and over a refused question. The tally says how far
    // write, read or compare got; other commands get no summary.
    if (interrupted()) {
        const TransferTally& t = m_transfer->tally();
        QString done;
        if (command == QLatin1String("write")) {
            done = QStringLiteral("%1 written, %2 of them committed to non-volatile memory")
                       .arg(counted(t.done, "parameter", "parameters"))
                       .arg(t.committed);
            // For example, 12 written with 10 committed adds that the starter holds the other 2
            // uncommitted.
            if (t.done > t.committed)
                done += QStringLiteral(" (the starter holds the other %1 uncommitted)").arg(t.done - t.committed);
        } else if (command == QLatin1String("read") || command == QLatin1String("compare")) {
            done = QStringLiteral("%1 of %2 read, %3").arg(t.done).arg(counted(t.total, "parameter", "parameters"))
                       .arg(command == QLatin1String("read") ? QStringLiteral("no file written")
                                                              : QStringLiteral("nothing compared"));
        }
        return interruptedExit(command, done);
    }
    // A question answered no for want of --yes is named with its text; any other failure gets a
    // plain "failed".
    if (m_prompter && m_prompter->refused())
        m_c.err << "zrv-cli " << command << ": stopped at \"" << ConsolePrompter::consoleText(m_prompter->refusedText())
                << "\", answered no (--yes answers yes)\n";
    else
        m_c.err << "zrv-cli " << command << ": failed\n";
    m_c.out.flush();
    m_c.err.flush();
    return code;
}

bool CliSession::identify(const char* command)
{
    QElapsedTimer waited;
    waited.start();
    // The elapsed time is read only for the failure message.
    if (selection().scandriveprocedure(1))
        return true;
    const qint64 ms = waited.elapsed();
    // Why, from the last request: the identification reads with errors ignored, so nothing was
    // said yet; an answer that was read but named no supported starter was warned about above.
    const ModbusLink::RequestFailure& f = link().link().lastFailure();
    const TVexModbus_Settings& settings = link().client().Settings();
    const QString text = ModbusLink::ErrorText(f.error, checkResponseErrorText(f.error));
    QString why;
    // The reasons are checked in order. First comes a recorded wrong answer. Then a time-out:
    // either a receive failure, or a TCP transaction-identifier error with no bytes in the last
    // answer. Then a failed send or medium, then an exception code, then any other error. With
    // vmeNone and no wrong answer, no reason is printed. MaxAttempts 0 is reported as attempts
    // without limit.
    if (!f.invalidResponse.isEmpty())
        why = QStringLiteral("a wrong answer: ") + f.invalidResponse;
    else if (f.error == vmeReceiveResponse_Transient
             || (f.error == vmeTcp_TransactionIdentifier_Transient && m_lastAnswerBytes <= 0))
        why = QStringLiteral("no answer within the time-out (%1 ms, %2)")
                  .arg(settings.Timeout.Response)
                  .arg(settings.MaxAttempts ? counted(settings.MaxAttempts, "attempt", "attempts") : QStringLiteral("attempts without limit"));
    else if (f.error == vmeSendRequest_Fatal || f.error == vmeMedium_Fatal) {
        // When the open left an error, it is given for a failed send instead of the generic text.
        const QString open = link().client().LastOpenError();
        why = QStringLiteral("the request could not be sent: ") + (open.isEmpty() ? text : open);
    } else if (isExceptionAnswer(f.error))
        why = QStringLiteral("the starter answered with an exception: ") + text;
    else if (f.error != vmeNone)
        why = QStringLiteral("a wrong answer: ") + text;
    // Trailing full stops are cut so the reason reads well before "; waited".
    while (why.endsWith(u'.'))
        why.chop(1);
    m_c.err << "zrv-cli " << command << ": the starter at node " << link().NodeAddress() << " was not identified"
            << (why.isEmpty() ? QString() : QStringLiteral(": ") + why) << "; waited " << seconds(ms) << "\n";
    return false;
}

bool CliSession::useCatalogueOfNode(const char* command, std::uint8_t node)
{
    // The configured node is restored whatever the outcome, so later requests go to it again.
    const std::uint8_t configured = link().NodeAddress();
    link().setNodeAddress(node);
    const bool identified = identify(command);
    link().setNodeAddress(configured);
    if (!identified)
        return false;
    // The firmware is switched only when the identified row differs from the project's current
    // one.
    if (project().state.FirmwareIndex != selection().identifiedFirmwareRow())
        project().selectFirmware(selection().identifiedFirmwareRow());
    return true;
}

bool parseNodeList(const char* command, const QString& text, std::vector<std::uint8_t>& nodes, QTextStream& err)
{
    // Empty entries, as in "2,,5" or after a trailing comma, are skipped; spaces around a number
    // are trimmed.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 254) {
            err << "zrv-cli " << command << ": --nodes \"" << text << "\": \"" << part << "\" is not a node 1..254\n";
            return false;
        }
        // A repeated node is kept once, at its first place: "5,2,5" gives 5, 2. The range check
        // runs first, so the narrowing to uint8_t is exact.
        if (std::find(nodes.begin(), nodes.end(), n) == nodes.end())
            nodes.push_back(static_cast<std::uint8_t>(n));
    }
    return true;
}

bool parseIntervalMs(const char* command, const QString& text, int& ms, QTextStream& err)
{
    bool ok = false;
    // ms is assigned even when the text is refused; the upper bound of 3600000 ms is one hour.
    ms = text.toInt(&ok);
    if (!ok || ms < 0 || ms > 3600000) {
        err << "zrv-cli " << command << ": --interval \"" << text << "\" is not 0..3600000 ms\n";
        return false;
    }
    return true;
}

} // namespace zrv::cli
