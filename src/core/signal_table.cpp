#include "signal_table.h"

namespace zrv {

SignalTable::SignalTable(ProjectState& state, const ProgramFlags& flags, ParameterTable& parameters)
    : m_state(state), m_flags(flags), m_parameters(parameters)
{
}

void SignalTable::BuildSignalTable(bool) {}
void SignalTable::BuildSignalLists(bool) {}

} // namespace zrv
