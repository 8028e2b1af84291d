#pragma once
// What backup and audit share: the scan that finds the nodes (full or quick), reported on stderr,
// and the network fleet on the session's link.
#include "cli_link.h"
#include "network_fleet.h"

#include <vector>

namespace zrv::cli {

// Scans (quick when asked; --max N from the arguments, else the program setting) and returns the
// nodes found, ascending. *interrupted is set after Ctrl-C.
std::vector<int> scanForFleet(CliSession& session, bool quick, int maximum, bool* interrupted);
// --max N (1..254) out of the arguments: 0 when not given, -1 (after a message) when bad.
int takeMaximum(CliContext& c, const char* command);

inline FleetSession fleetSession(CliSession& s)
{
    return FleetSession{s.project(), s.prompter(), s.link(), s.selection(), s.transfer()};
}

} // namespace zrv::cli
