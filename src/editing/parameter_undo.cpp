/*
 * Records parameter edits as before and after snapshots of the active control-mode column, and
 * plays them back. begin() stores a snapshot in m_pending. commit() takes a second snapshot, drops
 * any steps above m_index and appends the pair under a name that nameOf builds. undo() and redo()
 * write one side back through apply() and move m_index. Each snapshot also carries the firmware
 * and the mode, so apply() can refuse a step that no longer matches and clear the whole history.
 */
#include "parameter_undo.h"

#include "value_presentation.h"

#include <set>

namespace zrv {

ParameterUndo::ParameterUndo(Project& project, QObject* parent) : QObject(parent), m_project(project) {}

// Values are read from the mode's column; values[i] belongs to row i + 1, and continuation rows
// are included.
ParameterUndo::Snapshot ParameterUndo::snapshot() const
{
    Snapshot s;
    const ParameterTable& t = m_project.parameters;
    s.firmware = m_project.state.FirmwareIndex;
    s.mode = m_project.state.ControlModeColumn;
    s.values.reserve(static_cast<std::size_t>(t.count()));
    for (int n = 1; n <= t.count(); ++n)
        s.values.push_back(t.row(n)->Value_Index[static_cast<std::size_t>(s.mode)]);
    return s;
}

void ParameterUndo::begin() { m_pending = snapshot(); }

QString ParameterUndo::nameOf(const Snapshot& before, const Snapshot& after, const QString& what) const
{
    const ParameterTable& t = m_project.parameters;
    // Changed parameters by their first row (a value over several registers counts once).
    std::set<int> heads;
    for (std::size_t i = 0; i < after.values.size(); ++i) {
        if (before.values[i] == after.values[i])
            continue;
        // Walks back over continuation rows to the head row: if rows 10 and 11 hold one value and
        // only row 11 changed, head 10 is counted.
        int n = static_cast<int>(i) + 1;
        while (n > 1 && t.row(n)->IsContinuation)
            --n;
        heads.insert(n);
    }
    // Several heads give a count name such as "Take selected (3 parameters)"; only a single head
    // is named after its parameter.
    if (heads.size() != 1)
        return what.isEmpty() ? QStringLiteral("%1 parameters").arg(heads.size())
                              : QStringLiteral("%1 (%2 parameters)").arg(what).arg(heads.size());
    const int head = *heads.begin();
    // The texts of both sides as the grid shows them: the "after" values are in the table now;
    // the "before" ones are put in for a moment.
    const QString newText = ParameterInfo(t, head, pvsWorking).Prm_Value;
    // The before values go into the head's register span (at least one row, cut off at the table's
    // end) just long enough to format them. The after values are then written back, so the table
    // ends as it was.
    ParameterTable& w = m_project.parameters;
    const auto col = static_cast<std::size_t>(after.mode);
    const int span = std::max(1, w.registerSpan(head));
    for (int k = 0; k < span && head + k <= w.count(); ++k)
        w.row(head + k)->Value_Index[col] = before.values[static_cast<std::size_t>(head + k - 1)];
    const QString oldText = ParameterInfo(t, head, pvsWorking).Prm_Value;
    for (int k = 0; k < span && head + k <= w.count(); ++k)
        w.row(head + k)->Value_Index[col] = after.values[static_cast<std::size_t>(head + k - 1)];
    const QString edit = QStringLiteral("%1 %2 \u2192 %3").arg(t.row(head)->Title, oldText, newText);
    return what.isEmpty() ? edit : what + QStringLiteral(": ") + edit;
}

bool ParameterUndo::commit(const QString& what)
{
    if (!m_pending)
        return false;
    Snapshot before = std::move(*m_pending);
    m_pending.reset();
    // The pending snapshot is used up whether or not a step results, so a second commit without a
    // new begin() returns false.
    Snapshot after = snapshot();
    // Another firmware or control mode: not an edit of the same values.
    if (before.firmware != after.firmware || before.mode != after.mode || before.values.size() != after.values.size()
        || before == after)
        return false;
    // Drops the steps that could still be redone, so a new edit made after an undo ends the redo
    // branch.
    m_steps.resize(static_cast<std::size_t>(m_index));
    Step step;
    step.name = nameOf(before, after, what);
    step.before = std::move(before);
    step.after = std::move(after);
    m_steps.push_back(std::move(step));
    m_index = static_cast<int>(m_steps.size());
    Q_EMIT changed();
    return true;
}

QString ParameterUndo::undoText() const
{
    return canUndo() ? QStringLiteral("Undo ") + m_steps[static_cast<std::size_t>(m_index - 1)].name : QString();
}

QString ParameterUndo::redoText() const
{
    return canRedo() ? QStringLiteral("Redo ") + m_steps[static_cast<std::size_t>(m_index)].name : QString();
}

bool ParameterUndo::apply(const Snapshot& s)
{
    ParameterTable& t = m_project.parameters;
    if (s.firmware != m_project.state.FirmwareIndex || s.mode != m_project.state.ControlModeColumn
        || static_cast<int>(s.values.size()) != t.count()) {
        // The catalogue changed under the history: its steps no longer fit.
        clear();
        return false;
    }
    const auto col = static_cast<std::size_t>(s.mode);
    // Only rows whose value differs are written and flagged for refresh; any such row marks the
    // project modified.
    for (int n = 1; n <= t.count(); ++n) {
        PRM_REC* r = t.row(n);
        const std::int64_t v = s.values[static_cast<std::size_t>(n - 1)];
        if (r->Value_Index[col] == v)
            continue;
        r->Value_Index[col] = v;
        r->Refresh_Prm = true;
        m_project.state.ProjectModified = true; // undoing is an edit of the project too
    }
    // The FLA limits are recomputed from the restored values before the views refresh through
    // applied.
    UpdateMotorFlaLimits(t, s.mode);
    if (applied)
        applied();
    return true;
}

bool ParameterUndo::undo()
{
    if (!canUndo())
        return false;
    // On failure apply() has already cleared the history and set m_index to 0; decrementing it
    // here would make it -1.
    if (!apply(m_steps[static_cast<std::size_t>(m_index - 1)].before))
        return false;
    --m_index;
    Q_EMIT changed();
    return true;
}

bool ParameterUndo::redo()
{
    if (!canRedo())
        return false;
    if (!apply(m_steps[static_cast<std::size_t>(m_index)].after))
        return false;
    ++m_index;
    Q_EMIT changed();
    return true;
}

void ParameterUndo::clear()
{
    // Clearing an empty history emits no changed() signal.
    if (m_steps.empty() && m_index == 0)
        return;
    m_steps.clear();
    m_index = 0;
    Q_EMIT changed();
}

} // namespace zrv
