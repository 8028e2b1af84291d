#pragma once
// What must hold for any bytes handed to the monitor-file reader, shared by the libFuzzer target
// and the test that replays its findings:
//  - the reader never crashes;
//  - a read that succeeds gives meter types 0..4 and signal rows of the table (or none);
//  - a failed read says why (at least one message);
//  - what a successful read gives, written again and read back, gives the same again.
#include "monitor_file.h"
#include "project.h"
#include "prompter.h"
#include "text_file.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace zrv::fuzz {

class CountingPrompter : public Prompter {
public:
    MsgButton message(MsgKind, const QString& text, MsgButtons buttons, MsgButton) override
    {
        ++count;
        last = text;
        return (buttons & mbOk) ? mbOk : mbYes;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int count = 0;
    QString last;
};

[[noreturn]] inline void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "monitor file oracle: %s %s\n", what, qPrintable(detail));
    std::abort();
}

inline void checkMonitorFileInput(const Project& project, const QByteArray& bytes)
{
    const QStringList lines = splitTextLines(bytes);
    CountingPrompter prompter;
    const MonitorFileResult r = ReadMonitorLines(lines, project, prompter);
    if (!r.success) {
        if (prompter.count == 0)
            fail("a failed read said nothing");
        return;
    }
    MonitorFileContent c;
    for (int k = 0; k < kMeterCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (r.signalRows[i] != 0 && !project.signalTable.validRow(r.signalRows[i]))
            fail("a signal row outside the table");
        if (r.typesRead && (r.meterTypes[i] < 0 || r.meterTypes[i] >= kMeterTypeCount))
            fail("a meter type outside 0..4");
        c.signalRows[i] = r.signalRows[i];
        c.meterTypes[i] = r.typesRead ? r.meterTypes[i] : 0;
    }
    CountingPrompter again;
    const MonitorFileResult back = ReadMonitorLines(MonitorFileLines(project, c), project, again);
    if (!back.success || again.count != 0)
        fail("a written file does not read back", again.last);
    for (int k = 0; k < kMeterCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // No signal is written as the first row.
        const int want = r.signalRows[i] != 0 ? r.signalRows[i] : 1;
        if (back.signalRows[i] != want)
            fail("a signal changed on the way back");
        if (back.meterTypes[i] != c.meterTypes[i])
            fail("a meter type changed on the way back");
    }
}

} // namespace zrv::fuzz
