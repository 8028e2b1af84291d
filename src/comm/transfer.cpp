/*
 * Builds the texts shown during a parameter transfer, keeps the progress window's state, and moves
 * parameter values between the project's parameter table and the starter through Modbus holding
 * registers. Reads and writes both pick table rows, map them to register addresses and group
 * neighbouring addresses into blocks, one request per block. Read values land in ReadColumn and
 * are checked only after their block is in. Writes send an access code first, once per node, and
 * end with a commit to non-volatile memory. m_abort, set by the progress window, is checked before
 * each block and passed to the waits and requests.
 */
#include "transfer.h"

#include "parameter_file.h"
#include "transport.h"

#include <algorithm>
#include <cmath>

namespace zrv {

namespace xfermsg {
QString unknownSetting(int value) { return QStringLiteral("Unknown parameter setting (%1)").arg(value); }
QString parameterSkipped(const QString& problem, const QString& title)
{
    // The problem and the title form one sentence; the "\r" starts the second part, as in the
    // other messages here.
    return problem + QStringLiteral(" for ") + title + QStringLiteral("\rParameter skipped.");
}
QString readInvalid(int firstRegister, int lastRegister, const QString& why)
{
    return QStringLiteral("Invalid response from the ZRV while reading registers %1 to %2: %3.")
        .arg(firstRegister)
        .arg(lastRegister)
        .arg(why);
}
QString writeInvalid(int firstRegister, int lastRegister, const QString& why)
{
    return QStringLiteral("Invalid response from the ZRV while writing registers %1 to %2: %3.")
        .arg(firstRegister)
        .arg(lastRegister)
        .arg(why);
}
QString accessCodeFailed(const QString& why)
{
    QString text = QStringLiteral("Unable to send the access code to the ZRV: it takes no parameter writes without it.");
    if (!why.isEmpty())
        text += QStringLiteral("\rInvalid response: ") + why + u'.';
    return text;
}
QString commitInvalid(const QString& why)
{
    return QStringLiteral("Invalid response from the ZRV to the commit: %1.").arg(why);
}
QString uncommittedChanges(int parameters)
{
    // Exactly 1 takes the singular wording; any other count takes the plural, and writeStopped
    // passes only counts above 0.
    return (parameters == 1 ? QStringLiteral("The transfer stopped after 1 parameter was written to the ZRV")
                            : QStringLiteral("The transfer stopped after %1 parameters were written to the ZRV").arg(parameters))
        + QStringLiteral(", before they were committed to its non-volatile memory.\rThe ZRV holds them as uncommitted "
                         "changes, which are lost when it is switched off. Write the parameters again to store them.");
}
} // namespace xfermsg

// ---- the progress window ----------------------------------------------------------------------

void StatusWin::notify()
{
    // changed is optional; every state change goes through here so a view attached to it can
    // redraw.
    if (changed)
        changed();
}

void StatusWin::showProgress(const QString& label, int steps)
{
    SetStatusMinMax(steps);
    SetBar(0);
    m_info = label;
    m_visible = true;
    notify();
}

void StatusWin::hideProgress()
{
    m_visible = false;
    notify();
}

// Kept at 1 or more so SetBar never divides by zero: 0 or a negative count becomes a single step.
void StatusWin::SetStatusMinMax(int steps) { m_steps = std::max(1, steps); }

void StatusWin::SetBar(int step)
{
    // Steps 3, step 2: 2 * 100 / 3 = 66.67, rounded to 67. A step outside 0..m_steps is clamped
    // first, so step 5 of 3 gives 100.
    m_percent = static_cast<int>(std::lround(std::clamp(step, 0, m_steps) * 100.0 / m_steps));
    notify();
}

void StatusWin::SetInfo(const QString& text)
{
    m_info = text;
    notify();
}

void StatusWin::otherWindowActivated()
{
    // Not while the transfer hid the window itself (its own message is then the active window).
    if (!m_visible || m_asking)
        return;
    if (bringToFront)
        bringToFront();
    // Set around the question so that the activation caused by the question box, or a second one
    // while it is open, does not ask again.
    m_asking = true;
    const bool yes = m_prompter.message(MsgKind::Confirmation, xfermsg::AbortQuestion, mbYes | mbNo) == mbYes;
    m_asking = false;
    if (yes) {
        // The transfer sees the flag before its next block and in the waits and requests that are
        // given &m_abort.
        m_abort.store(true);
        m_visible = false;
        notify();
    }
}

void StatusWin::FormClose()
{
    // Closing the window aborts at once, without the question otherWindowActivated asks, and then
    // reports the abort.
    m_abort.store(true);
    m_visible = false;
    notify();
    if (beep)
        beep();
    m_prompter.message(MsgKind::Confirmation, xfermsg::Aborted, mbOk);
}

// ---- the transfer -----------------------------------------------------------------------------

namespace {

// A row takes part in reads and writes only when Menu is a letter and Menu_Sub a digit.
bool menuRule(const PRM_REC& r) { return r.Menu.isLetter() && r.Menu_Sub.isDigit(); }

// Edit types checked against value limits in CheckReadValue: 0, 10 to 13, 23 to 25 and 30. Type 1
// is checked against its list of settings instead.
bool numericType(int t) { return t == 0 || (t >= 10 && t <= 13) || (t >= 23 && t <= 25) || t == 30; }

std::pair<fixed_t, fixed_t> defaultLimits(const ParameterTable& t, int row, int column)
{
    // The limits are the same in every column; this is used only when no m_limits callback is set.
    Q_UNUSED(column);
    return {t.ValueMinimum(row), t.ValueMaximum(row)};
}

bool differentFamilies(int b, int c)
{
    auto older = [](int x) { return (x >= 0 && x <= 8) || (x >= 52 && x <= 98); };
    auto newer = [](int x) { return x >= 10 && x <= 50; };
    // True only when one number lies in 0–8 or 52–98 and the other in 10–50: (5, 20) gives true,
    // while (20, 30) and (9, 20) give false, because 9 lies in neither range.
    return (older(b) && newer(c)) || (newer(b) && older(c));
}

} // namespace

ParameterTransfer::ParameterTransfer(TSerialSetup& link, ModelSelection& selection)
    : m_link(link), m_selection(selection), m_project(link.project()), m_prompter(link.prompter())
{
}

void ParameterTransfer::show(const QString& label, int steps)
{
    // Each progress call does nothing when no progress window is attached.
    if (m_progress)
        m_progress->showProgress(label, steps);
}

void ParameterTransfer::bar(int step)
{
    if (m_progress)
        m_progress->setBar(step);
}

void ParameterTransfer::hide()
{
    if (m_progress)
        m_progress->hideProgress();
}

void ParameterTransfer::processEvents()
{
    // Runs pending events when a pump is set; the callers do this between hiding the progress and
    // showing a message.
    if (const EventPump pump = defaultEventPump())
        pump();
}

std::vector<int> ParameterTransfer::ReadList() const
{
    const ParameterTable& t = m_project.parameters;
    std::vector<int> rows;
    // Rows are 1-based and kept in table order. Monitor-only rows are read, while WriteList leaves
    // them out.
    for (int n = 1; n <= t.count(); ++n)
        if (t.ExistsInFirmware(n) && menuRule(*t.row(n)))
            rows.push_back(n);
    return rows;
}

std::vector<int> ParameterTransfer::WriteList(int first, int last, int column) const
{
    const ParameterTable& t = m_project.parameters;
    std::vector<int> rows;
    // first is raised to 1 and last capped at count(), so first > last gives an empty list.
    for (int n = std::max(first, 1); n <= last && n <= t.count(); ++n) {
        const PRM_REC* r = t.row(n);
        if (t.EnabledInMode(n, column) && !r->MONITOR_ONLY && menuRule(*r))
            rows.push_back(n);
    }
    return rows;
}

std::vector<TransferBlock> ParameterTransfer::Blocks(const std::vector<std::uint16_t>& registers)
{
    std::vector<TransferBlock> blocks;
    for (int i = 0; i < static_cast<int>(registers.size()); ++i) {
        const std::uint16_t address = registers[static_cast<std::size_t>(i)];
        if (!blocks.empty()) {
            TransferBlock& b = blocks.back();
            // Only ascending, gap-free addresses join a block, up to kMaxBlockRegisters. Addresses
            // 100, 101, 102, 200 give {0, 3, 100} and {3, 1, 200}. A repeated or falling address
            // starts a new block, so unsorted input only costs more requests.
            if (b.count < kMaxBlockRegisters && address == b.firstRegister + b.count) {
                ++b.count;
                continue;
            }
        }
        // first is the index into the input list, not the register, so callers find a block's rows
        // as rows[b.first + k].
        blocks.push_back({i, 1, address});
    }
    return blocks;
}

std::vector<TransferBlock> ParameterTransfer::Blocks(const ParameterTable& table, const std::vector<int>& rows)
{
    std::vector<std::uint16_t> registers;
    registers.reserve(rows.size());
    for (int row : rows)
        registers.push_back(table.row(row)->PRMADDR);
    return Blocks(registers);
}

// Returns an empty string when the value is accepted, including for a missing row; otherwise the
// problem text for parameterSkipped.
QString ParameterTransfer::CheckReadValue(int row, std::uint16_t word) const
{
    const ParameterTable& t = m_project.parameters;
    const PRM_REC* r = t.row(row);
    if (!r)
        return {};
    const int type = r->EDIT_TYPE;
    if (numericType(type)) {
        // A value spread over several registers is checked once, at its first row.
        if (!m_project.flags.CheckLimitsOnRead || r->IsContinuation)
            return {};
        // The value comes from ReadColumn, not from word, so FromRegister must already have run
        // for every register of the block.
        const fixed_t v = t.GetValue(row, ReadColumn);
        const auto [lo, hi] = m_limits ? m_limits(t, row, ReadColumn) : defaultLimits(t, row, ReadColumn);
        // A type's disabled value is accepted even when it lies outside the limits.
        const bool disabled = typeHasDisabledValue(type) && v == r->DisabledValue;
        if ((v < lo || v > hi) && !disabled)
            return xfermsg::OutOfRange;
        return {};
    }
    if (type == 1) {
        const int item = r->ValueSTR.indexOfValue(word);
        if (item < 0)
            return xfermsg::unknownSetting(word);
        // The control mode column is clamped to 0–4 before it indexes ENABLE_A.
        const int mode = std::clamp<int>(m_project.state.ControlModeColumn, 0, 4);
        if (!r->ValueSTR.ENABLE_A[static_cast<std::size_t>(item)][static_cast<std::size_t>(mode)])
            return xfermsg::SettingDisabled;
    }
    return {};
}

bool ParameterTransfer::ReadAllParameters(int column)
{
    m_link.applyProgramFlags();
    clearAbort();
    ShowMessages = false;
    // Every return sets ShowMessages back to true, not to the value it had before the call.
    struct Restore {
        bool& flag;
        ~Restore() { flag = true; }
    } restoreMessages{ShowMessages};

    ParameterTable& t = m_project.parameters;
    const std::vector<int> rows = ReadList();
    m_tally = {0, 0, static_cast<int>(rows.size())};
    show(xfermsg::Receiving, static_cast<int>(rows.size()));
    const std::uint8_t node = m_link.NodeAddress();
    for (const TransferBlock& b : Blocks(t, rows)) {
        std::vector<std::uint16_t> words(static_cast<std::size_t>(b.count));
        for (int k = 0; k < b.count; ++k)
            words[static_cast<std::size_t>(k)] = t.ToRegister(rows[static_cast<std::size_t>(b.first + k)], column);
        // Checked before each request, so an abort between blocks sends nothing more.
        if (m_abort.load()) {
            hide();
            return false;
        }
        bool ignored = false;
        if (m_link.link().ReadHoldingRegisters(node, b.firstRegister, words, ignored, vmoAllowIgnoreError, &m_abort)) {
            for (int k = 0; k < b.count; ++k)
                t.FromRegister(rows[static_cast<std::size_t>(b.first + k)], ReadColumn, words[static_cast<std::size_t>(k)]);
            // Checked once the whole block is in, so that a value over several registers is whole.
            for (int k = 0; k < b.count; ++k) {
                const int row = rows[static_cast<std::size_t>(b.first + k)];
                const QString problem = CheckReadValue(row, words[static_cast<std::size_t>(k)]);
                if (!problem.isEmpty())
                    m_prompter.warning(xfermsg::parameterSkipped(problem, t.row(row)->Title));
            }
            m_tally.done += b.count;
            // b.first + b.count is the number of rows done so far, because the blocks follow rows
            // in order.
            bar(b.first + b.count);
            continue;
        }
        // A communication error has been told by the error window; an answer that passed its
        // checks but did not fit the request has not.
        const QString invalid = m_abort.load() ? QString() : m_link.link().lastFailure().invalidResponse;
        const QString invalidText = xfermsg::readInvalid(b.firstRegister, b.firstRegister + b.count - 1, invalid);
        // A lost link ends the read with an information message and sets the abort flag for
        // whatever runs next.
        if (m_link.CheckLinkLost()) {
            hide();
            processEvents();
            m_prompter.information(xfermsg::CommunicationLost);
            m_abort.store(true);
            return false;
        }
        // A failure the user did not choose to ignore stops the read; only an answer that failed
        // to fit gets its own warning here.
        if (!ignored) {
            hide();
            if (!invalid.isEmpty()) {
                processEvents();
                m_prompter.warning(invalidText);
            }
            m_abort.store(true);
            return false;
        }
        // Ignored, but the register-by-register read could not finish: these rows keep what
        // ReadColumn held; the next block stops if the transfer was aborted meanwhile.
        if (!invalid.isEmpty())
            m_prompter.warning(invalidText);
    }
    m_link.client().CancellableWait(250, &m_abort);
    hide();
    // An abort during the last block is still an abort.
    return !m_abort.load();
}

void ParameterTransfer::TakeOverReadValues()
{
    // Copies the read values into the project's working values, then lets the view redraw if a
    // refresh callback is set.
    TakeOverFileValues(m_project);
    if (m_refresh)
        m_refresh();
}

bool ParameterTransfer::SendAccessCode()
{
    const std::uint8_t node = m_link.NodeAddress();
    // Returns true without a request when a command is already under way or the node's mark is
    // set. The mark is set before the requests, so a nested call made during them also returns at
    // once.
    if (m_link.CommandBusy || m_link.AccessMarkSet(node))
        return true;
    m_link.SetAccessMark(node);
    m_link.CommandBusy = true;
    fixed_t code = 0;
    // The code is read from the starter itself and its whole part is sent as the only argument.
    // Because of &&, the command is not sent when the read fails.
    const bool ok = m_link.link().ReadDependencyValue(node, deiSetAccessCode, code, nullptr, vmoAllowIgnoreError)
        && m_link.link().StarterCommand(node, kStarterCommandAccess, {static_cast<std::uint16_t>(Fixed(code).wholePart())});
    m_link.CommandBusy = false;
    if (!ok) {
        // The starter is not open for writes: the next write has to send the code again.
        m_link.ClearAccessMark(node);
        m_stopReason = xfermsg::accessCodeFailed(m_link.link().lastFailure().invalidResponse);
    }
    return ok;
}

bool ParameterTransfer::WriteRegisterBlock(std::uint8_t node, std::uint16_t firstRegister,
                                           const std::vector<std::uint16_t>& values)
{
    if (!SendAccessCode())
        return false;
    bool ignored = false;
    const bool ok = m_link.link().WriteMultipleRegisters(node, firstRegister, values, ignored, vmoAllowIgnoreError, &m_abort);
    // After an abort no invalid-response text is built; the abort is the reason the write stopped.
    const QString invalid = ok || m_abort.load() ? QString() : m_link.link().lastFailure().invalidResponse;
    if (!invalid.isEmpty()) {
        const QString text =
            xfermsg::writeInvalid(firstRegister, firstRegister + static_cast<int>(values.size()) - 1, invalid);
        if (ignored)
            m_prompter.warning(text); // the user goes on past this block
        else
            m_stopReason = text;
    }
    // An ignored failure also returns true, so writeBlocks counts that block as written and goes
    // on.
    return ok || ignored;
}

bool ParameterTransfer::CommitChanges(std::uint8_t node)
{
    return m_link.link().StarterCommand(node, kStarterCommandSave, kStarterSaveArguments);
}

void ParameterTransfer::writeStopped(int uncommitted)
{
    processEvents();
    // The stop reason is shown once and cleared, so a later stop does not repeat it.
    if (!m_stopReason.isEmpty())
        m_prompter.warning(m_stopReason);
    m_stopReason.clear();
    if (uncommitted > 0)
        m_prompter.warning(xfermsg::uncommittedChanges(uncommitted));
}

bool ParameterTransfer::writeBlocks(const std::vector<int>& rows, int column)
{
    const ParameterTable& t = m_project.parameters;
    const std::uint8_t node = m_link.NodeAddress();
    m_tally.total = static_cast<int>(rows.size());
    // writeBlocks never commits, so any stop reports every row written in this call as
    // uncommitted.
    int written = 0; // since the last commit
    for (const TransferBlock& b : Blocks(t, rows)) {
        // Cleared per block, so only the block that stopped the loop can leave a reason.
        m_stopReason.clear();
        if (m_abort.load()) {
            hide();
            writeStopped(written);
            return false;
        }
        std::vector<std::uint16_t> values(static_cast<std::size_t>(b.count));
        for (int k = 0; k < b.count; ++k)
            values[static_cast<std::size_t>(k)] = t.ToRegister(rows[static_cast<std::size_t>(b.first + k)], column);
        const bool ok = WriteRegisterBlock(node, b.firstRegister, values);
        if (ok) {
            written += b.count;
            m_tally.done += b.count;
        }
        // Online() is checked after every block, a successful one too, so a link lost during the
        // last request still stops the loop.
        if (!m_link.Online() || (!ok && m_link.CheckLinkLost())) {
            hide();
            processEvents();
            m_prompter.information(xfermsg::CommunicationLost);
            m_stopReason.clear(); // the lost link is the reason
            writeStopped(written);
            return false;
        }
        if (!ok) {
            hide();
            writeStopped(written);
            return false;
        }
        bar(b.first + b.count);
    }
    return true;
}

bool ParameterTransfer::WriteParameterRange(int first, int last, int column, bool noConfirmation)
{
    const ParameterTable& t = m_project.parameters;
    // Rejects rows outside the table and a reversed range before anything is asked or sent.
    if (!t.validRow(first) || !t.validRow(last) || first > last)
        return false;
    m_link.applyProgramFlags();
    // Cancel is the default answer, so dismissing the question writes nothing.
    if (m_project.flags.ConfirmStarterWrite && !noConfirmation
        && m_prompter.message(MsgKind::Warning, xfermsg::ChangeValues, mbYes | mbCancel, mbCancel) != mbYes)
        return false;
    const std::vector<int> rows = WriteList(first, last, column);
    if (rows.empty()) {
        if (ShowMessages)
            m_prompter.information(xfermsg::NoActiveParameters);
        // An empty row list counts as success, with nothing sent and nothing committed.
        return true;
    }
    show(xfermsg::Transferring, static_cast<int>(rows.size()));
    if (!writeBlocks(rows, column))
        return false;
    return commitAndClose(static_cast<int>(rows.size()));
}

// Sets the rating rows first, each with its own commit, then the whole table.
bool ParameterTransfer::WriteAllParameters(int column)
{
    ShowMessages = false;
    clearAbort();
    m_tally = {};
    const ParameterTable& t = m_project.parameters;
    bool ok = true;
    // The ratings the full-load-current limits depend on go first, each committed on its own, so
    // that the starter accepts the motor currents that follow.
    const struct {
        TDependencyIndex role;
        bool confirm;
    } first[] = {{deiCtValue, true},          {deiCt2Value, true},      {deiFrameRating, false},
                 {deiNumberOfTurnsThroughCt, false}, {deiServiceFactor, false}, {deiTemperatureUnits, false}};
    // A role with no row in this table is skipped; the first failed write ends the loop and skips
    // the full range.
    for (const auto& f : first) {
        const int row = t.roleRow(f.role);
        if (!t.validRow(row))
            continue;
        if (!WriteParameterRange(row, row, column, !f.confirm)) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = WriteParameterRange(1, t.count(), column, true);
    hide();
    ShowMessages = true;
    return ok;
}

bool ParameterTransfer::WriteSingleParameter(int row, int column)
{
    const ParameterTable& t = m_project.parameters;
    if (!t.validRow(row))
        return false;
    m_link.applyProgramFlags();
    if (m_project.flags.ConfirmStarterWrite
        && m_prompter.message(MsgKind::Warning, xfermsg::ChangeValue, mbYes | mbCancel, mbCancel) != mbYes)
        return false;
    // An earlier aborted transfer must not cancel this write before it starts.
    clearAbort();
    m_tally = {};
    // The row is extended over the continuation rows that follow it, so a value spread over
    // several registers goes out whole.
    const std::vector<int> rows = WriteListOf({row}, column);
    if (rows.empty()) {
        if (ShowMessages)
            m_prompter.warning(xfermsg::ParameterNotActive);
        return true;
    }
    return writeAndCommit(rows, column);
}

bool ParameterTransfer::WriteParameterList(const std::vector<int>& heads, int column)
{
    m_link.applyProgramFlags();
    if (m_project.flags.ConfirmStarterWrite
        && m_prompter.message(MsgKind::Warning, xfermsg::ChangeValues, mbYes | mbCancel, mbCancel) != mbYes)
        return false;
    clearAbort();
    m_tally = {};
    const std::vector<int> rows = WriteListOf(heads, column);
    if (rows.empty()) {
        if (ShowMessages)
            m_prompter.warning(xfermsg::ParameterNotActive);
        return true;
    }
    return writeAndCommit(rows, column);
}

std::vector<int> ParameterTransfer::WriteListOf(const std::vector<int>& heads, int column) const
{
    const ParameterTable& t = m_project.parameters;
    std::vector<int> rows;
    for (int head : heads) {
        if (!t.validRow(head))
            continue;
        int last = head;
        while (t.validRow(last + 1) && t.row(last + 1)->IsContinuation)
            ++last;
        // Heads {12, 5} with row 6 a continuation of 5 give rows 5, 6 and 12 after sorting; a head
        // chosen twice is written once.
        const std::vector<int> part = WriteList(head, last, column);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // Neighbouring registers go out in one block whatever order the parameters were chosen in.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ParameterTransfer::writeAndCommit(const std::vector<int>& rows, int column)
{
    show(xfermsg::Transferring, static_cast<int>(rows.size()));
    if (!writeBlocks(rows, column))
        return false;
    // The bar is set to full before the commit, since writeBlocks moves it only per block.
    bar(static_cast<int>(rows.size()));
    return commitAndClose(static_cast<int>(rows.size()));
}

bool ParameterTransfer::commitAndClose(int written)
{
    // On failure the committed tally stays as it was: the invalid answer, if any, is shown first,
    // then the general commit failure.
    if (!CommitChanges(m_link.NodeAddress())) {
        hide();
        processEvents();
        const QString invalid = m_link.link().lastFailure().invalidResponse;
        if (!invalid.isEmpty())
            m_prompter.warning(xfermsg::commitInvalid(invalid));
        m_prompter.information(xfermsg::CommitFailed);
        return false;
    }
    m_tally.committed += written;
    // The starter needs a moment to store before the next request.
    m_link.client().CancellableWait(250, &m_abort);
    hide();
    return true;
}

bool ParameterTransfer::CheckBeforeSingleWrite(bool checkControlMode)
{
    // When offline, the baud rate is loaded and communication opened before the drive scan, which
    // must succeed.
    if (!m_link.Online()) {
        m_link.Load_Baud();
        m_link.open_communications(false);
    }
    if (!m_selection.scandriveprocedure(1))
        return false;
    if (!m_project.flags.ForceStandardFirmware) {
        const int b = m_selection.identifiedFlashNumber();
        const int c = m_project.state.FlashNumber;
        if (b != c) {
            // Different flash numbers are refused outright unless the identified one is in 0–96
            // and differentFamilies holds. Identified 20 and project 5 lead to the question; 20
            // and 30 are refused.
            if (b < 0 || b > 96 || !differentFamilies(b, c)) {
                m_prompter.warning(xfermsg::SingleWriteFirmwareRefused);
                return false;
            }
            if (m_prompter.message(MsgKind::Warning, xfermsg::SingleWriteFirmwareQuestion, mbYes | mbNo, mbNo) != mbYes)
                return false;
        }
    }
    // The control mode is compared only when the caller asks; No is the default answer.
    if (checkControlMode && m_selection.identifiedControlMode() != m_project.state.ControlModeColumn
        && m_prompter.message(MsgKind::Warning, xfermsg::ControlModeQuestion, mbYes | mbNo, mbNo) != mbYes)
        return false;
    return true;
}

// ---- snapshot ---------------------------------------------------------------------------------

ProjectSnapshot::ProjectSnapshot(const Project& project)
    : m_firmwareIndex(project.state.FirmwareIndex),
      m_flashNumber(project.state.FlashNumber),
      m_modelNumber(project.state.ModelNumber),
      m_modelIndex(project.state.ModelIndex),
      m_modified(project.state.ProjectModified)
{
    const ParameterTable& t = project.parameters;
    // One value index per row, saved in row order: index 0 holds row 1.
    m_values.reserve(static_cast<std::size_t>(t.count()));
    for (int n = 1; n <= t.count(); ++n)
        m_values.push_back(t.row(n)->Value_Index);
}

void ProjectSnapshot::restore(Project& project) const
{
    ProjectState& s = project.state;
    // The catalogue is rebuilt only when firmware index, model number or flash number differ; a
    // ModelIndex change alone rebuilds nothing.
    if (s.FirmwareIndex != m_firmwareIndex || s.ModelNumber != m_modelNumber || s.FlashNumber != m_flashNumber) {
        s.FirmwareIndex = m_firmwareIndex;
        s.FlashNumber = m_flashNumber;
        s.ModelNumber = m_modelNumber;
        project.RebuildCatalogue(false);
    }
    s.ModelIndex = m_modelIndex;
    ParameterTable& t = project.parameters;
    // Only rows both the table and the snapshot have are restored; rows beyond keep their values.
    const int n = std::min<int>(t.count(), static_cast<int>(m_values.size()));
    for (int i = 1; i <= n; ++i)
        t.row(i)->Value_Index = m_values[static_cast<std::size_t>(i - 1)];
    t.ApplyMotorCurrentRanges();
    // Set last, so the saved flag is what remains after the rebuild and range update.
    s.ProjectModified = m_modified;
}

} // namespace zrv
