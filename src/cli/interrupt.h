#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a device command: the first signal sets the cancel flags
// being watched, so that the command stops at its next request and says what it has done; a
// second one ends the program at once, as the signal would by default.
#include "modbus_types.h"

#include <QString>

namespace zrv::cli {

void installInterruptHandler();
// The next signal sets this flag too (a few flags at a time); unwatch before the flag goes away.
void watchCancelFlag(CancelFlag* flag);
void unwatchCancelFlag(CancelFlag* flag);
// Set by the first signal and never cleared.
const CancelFlag* interruptFlag();
// The signal that interrupted the command, or 0.
int interruptSignal();
// "SIGINT (Ctrl-C)" or "SIGTERM".
QString interruptName();
// Exit status of an interrupted command: 128 + the signal, as a shell reports it.
int interruptExitCode();

} // namespace zrv::cli
