// zrv-cli events: the starter's event history, decoded as the status window shows it, or as CSV.
#include "cli_link.h"
#include "event_history.h"
#include "interrupt.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

// Reads and prints the starter's event history. It first identifies the starter so that event
// codes are decoded for its own firmware row.
int runEvents(CliContext& c)
{
    const bool csv = takeFlag(c.args, QStringLiteral("--csv"));
    CliSession s(c);
    if (!s.parseOptions())
        return 2;
    if (!c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli events [--csv] " << kLinkOptionsSynopsis << "\n";
        return 2;
    }
    if (!s.open())
        return s.fail(QStringLiteral("events"));
    // The event codes follow the starter's firmware, not a saved selection.
    ModelSelection& sel = s.selection();
    if (!s.identify("events"))
        return s.fail(QStringLiteral("events"));
    const int firmwareRow = sel.identifiedFirmwareRow();

    // The cancel flag is watched only during the read and released before the outcome is examined.
    CancelFlag cancel{false};
    watchCancelFlag(&cancel);
    EventHistoryReader reader(s.link().link());
    const EventHistoryRead h = reader.read(s.link().NodeAddress(), s.project().signalTable.EventLogBase(), &cancel);
    unwatchCancelFlag(&cancel);
    // A cancelled or interrupted read still reports how many records arrived.
    if (h.outcome == EventHistoryRead::Outcome::Cancelled || s.interrupted())
        return s.interruptedExit(QStringLiteral("events"),
                                 counted(static_cast<qint64>(h.records.size()), "record", "records") + QStringLiteral(" read"));
    if (h.outcome == EventHistoryRead::Outcome::Failed) {
        // records.size() + 1 names the record that failed: after 3 good records the message says
        // "record 4".
        c.err << "zrv-cli events: record " << h.records.size() + 1 << " of the event history could not be read\n";
        return s.fail(QStringLiteral("events"));
    }
    // A starter with no history is only warned about. The records, if any, are still printed and
    // the command returns 0.
    if (h.outcome == EventHistoryRead::Outcome::NoHistory)
        c.err << "zrv-cli events: the starter keeps no event history (it answered with an exception)\n";
    if (csv) {
        c.out << QString::fromUtf8(EventHistoryCsv(h.records, firmwareRow, s.project().signalTable));
    } else {
        for (const QString& line : EventHistoryLines(h.records, firmwareRow, true))
            c.out << line << "\n";
    }
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(events, "events",
                "events [--csv] [link options]   the starter's event history (up to 64 events), decoded", runEvents);
