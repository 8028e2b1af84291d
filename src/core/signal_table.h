#pragma once
// SignalTable: the starter's live and recorded measurements from register 2000.
#include "parameter_table.h"

#include <vector>

namespace zrv {

inline constexpr int kMaxSignalRows = 99;

class SignalTable {
public:
    SignalTable(ProjectState& state, const ProgramFlags& flags, ParameterTable& parameters);

    void BuildSignalTable(bool refill);
    void BuildSignalLists(bool refill);

    int count() const { return static_cast<int>(m_rows.size()); }
    bool validRow(int n) const { return n >= 1 && n <= count(); }
    const PRM_REC* row(int n) const { return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr; }
    PRM_REC* row(int n) { return validRow(n) ? &m_rows[static_cast<std::size_t>(n - 1)] : nullptr; }

private:
    ProjectState& m_state;
    const ProgramFlags& m_flags;
    ParameterTable& m_parameters;
    std::vector<PRM_REC> m_rows;
};

} // namespace zrv
