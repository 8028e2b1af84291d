#pragma once
// Parameter transfer between the project and the starter at the link's node address: reading
// all parameters into ReadColumn (blocks of at most 123 consecutive registers) with the checks of
// the values read, taking them over, writing ranges with the access code and the commit, the
// single write of the page editor, and the checks of firmware and control mode before a transfer.
// Progress goes to a TransferProgress (the "Data Transfer" window, or zrv-cli's stderr); every
// message goes through the Prompter.
#include "identification.h"
#include "serial_setup.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace zrv {

inline constexpr int kMaxBlockRegisters = 123;

namespace xfermsg {
inline const QString Receiving = QStringLiteral("Receiving data from the ZRV");
inline const QString Transferring = QStringLiteral("Transferring data to the ZRV");
inline const QString CommunicationLost = QStringLiteral("Communication has been lost.");
inline const QString CommitFailed = QStringLiteral("Unable to commit changes to non-volatile memory.");
inline const QString OutOfRange = QStringLiteral("Parameter setting out of range");
inline const QString SettingDisabled = QStringLiteral("Parameter setting disabled");
QString unknownSetting(int value);                                  // "Unknown parameter setting (7)"
QString parameterSkipped(const QString& problem, const QString& title); // "%s for %s\rParameter skipped."
inline const QString ChangeValues = QStringLiteral("Change ZRV parameter values?");
inline const QString ChangeValue = QStringLiteral("Change ZRV parameter value?");
inline const QString NoActiveParameters = QStringLiteral("This page contains no active parameters.");
inline const QString ParameterNotActive = QStringLiteral("This parameter is currently not active.");
inline const QString SingleWriteFirmwareRefused = QStringLiteral(
    "Firmware Version does not match Firmware Version selected in Program. Use ZRV setup to change Firmware Version.");
inline const QString SingleWriteFirmwareQuestion =
    QStringLiteral("Firmware Version does not match Firmware Version selected in program. Proceed anyway?");
inline const QString ControlModeQuestion =
    QStringLiteral("Control mode does not match control mode selected in program. Proceed anyway?");
// Why a transfer stopped, where no error window has said it.
QString readInvalid(int firstRegister, int lastRegister, const QString& why);
QString writeInvalid(int firstRegister, int lastRegister, const QString& why);
QString accessCodeFailed(const QString& why); // why: empty when the error window has told it
QString commitInvalid(const QString& why);
QString uncommittedChanges(int parameters);
// The progress window.
inline const QString ProgressCaption = QStringLiteral("Data Transfer");
inline const QString AbortQuestion = QStringLiteral("Abort Data Transfer?");
inline const QString Aborted = QStringLiteral("Data Transfer Aborted");
} // namespace xfermsg

// The progress of a transfer: the "Data Transfer" window implements it, zrv-cli prints it.
class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    // Shows the window: bar at 0, steps = the number of parameters, the label.
    virtual void showProgress(const QString& label, int steps) = 0;
    // Step n of the steps done.
    virtual void setBar(int step) = 0;
    virtual void hideProgress() = 0;
};

// The "Data Transfer" window (TStatusWin) without its widgets: label, bar, "&Abort", and the
// abort rules. The window draws info() and barPercent() when changed() is called and forwards
// its events here.
class StatusWin : public TransferProgress {
public:
    StatusWin(Prompter& prompter, CancelFlag& abortFlag) : m_prompter(prompter), m_abort(abortFlag) {}

    void showProgress(const QString& label, int steps) override;
    void setBar(int step) override { SetBar(step); }
    void hideProgress() override;

    void SetStatusMinMax(int steps);
    // Step n: the bar shows n / steps x 100, rounded.
    void SetBar(int step);
    void SetInfo(const QString& text);

    QString caption() const { return xfermsg::ProgressCaption; }
    QString info() const { return m_info; }
    int barPercent() const { return m_percent; }
    bool visible() const { return m_visible; }

    // "&Abort".
    void AbortClick() { m_abort.store(true); }
    // Another window of the program became active while this one is shown: it comes to the front
    // and asks "Abort Data Transfer?"; Yes aborts and hides it.
    void otherWindowActivated();
    // The window is closed by the user: abort, beep, "Data Transfer Aborted".
    void FormClose();

    std::function<void()> changed;      // redraw (and show or hide by visible())
    std::function<void()> bringToFront;
    std::function<void()> beep;

private:
    void notify();

    Prompter& m_prompter;
    CancelFlag& m_abort;
    QString m_info;
    int m_steps = 1;
    int m_percent = 0;
    bool m_visible = false;
    bool m_asking = false;
};

// A run of transfer-list entries with consecutive registers, read or written as one request.
struct TransferBlock {
    int first = 0;                 // index into the transfer list
    int count = 0;                 // entries (= registers)
    std::uint16_t firstRegister = 0;
};

// What the last read or write moved: parameters read or written, and of those written how many
// the starter has committed to its non-volatile memory.
struct TransferTally {
    int done = 0;
    int committed = 0;
    int total = 0; // of the read's list, or of the write's last range
};

class ParameterTransfer {
public:
    ParameterTransfer(TSerialSetup& link, ModelSelection& selection);

    void setProgress(TransferProgress* progress) { m_progress = progress; }
    // Limits a numeric value read is checked against when "Check parameter limits during read
    // operation" is on: (row, column) -> (minimum, maximum). Unset: the row's first range.
    using LimitSource = std::function<std::pair<fixed_t, fixed_t>(const ParameterTable&, int row, int column)>;
    void setLimitSource(LimitSource limits) { m_limits = std::move(limits); }
    // After a take-over: the dependent values of the working column (full-load-current limits);
    // unset: ParameterTable::ApplyMotorCurrentRanges.
    void setDependentRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // The abort flag of the transfer: the cancel flag of its requests.
    CancelFlag& abortFlag() { return m_abort; }
    bool aborted() const { return m_abort.load(); }
    // A stop asked for from outside (zrv-cli's Ctrl-C): while set, the abort flag stays set even
    // where a new transfer would clear it.
    void setStopRequest(const CancelFlag* stop) { m_stop = stop; }
    const TransferTally& tally() const { return m_tally; }
    // When cleared, "no active parameters" messages are not shown.
    bool ShowMessages = true;

    // ---- lists and blocks ---------------------------------------------------------------------
    // Rows read: every row of the selected firmware whose Menu is a letter and Menu_Sub a digit.
    std::vector<int> ReadList() const;
    // Rows written in first..last: offered for editing in the control mode, and the same menu rule.
    std::vector<int> WriteList(int first, int last, int column) const;
    static std::vector<TransferBlock> Blocks(const ParameterTable& table, const std::vector<int>& rows);
    // The same on the registers of the list's entries.
    static std::vector<TransferBlock> Blocks(const std::vector<std::uint16_t>& registers);

    // ---- operations ---------------------------------------------------------------------------
    bool ReadAllParameters(int column);
    // ReadColumn into the working column as user edits, then the dependent refresh.
    void TakeOverReadValues();
    bool WriteAllParameters(int column);
    bool WriteParameterRange(int first, int last, int column, bool noConfirmation);
    bool WriteSingleParameter(int row, int column);
    // Chosen parameters (each with its continuation rows) from column in as few blocks as their
    // registers allow, after one access code and with one commit for all; asks "Change ZRV
    // parameter values?" once when the confirmation setting is on.
    bool WriteParameterList(const std::vector<int>& rows, int column);
    bool CheckBeforeSingleWrite(bool checkControlMode);
    bool SendAccessCode();
    bool WriteRegisterBlock(std::uint8_t node, std::uint16_t firstRegister, const std::vector<std::uint16_t>& values);
    bool CommitChanges(std::uint8_t node);

    // The problem of a value just read into ReadColumn, or an empty text.
    QString CheckReadValue(int row, std::uint16_t word) const;

    TSerialSetup& link() { return m_link; }
    ModelSelection& selection() { return m_selection; }

private:
    void show(const QString& label, int steps);
    void bar(int step);
    void hide();
    void processEvents();
    bool writeBlocks(const std::vector<int>& rows, int column);
    // Tells why a write stopped (where no window has) and what the starter holds uncommitted.
    void writeStopped(int uncommitted);
    void clearAbort() { m_abort.store(cancelled(m_stop)); }
    // The write list of the parameters heads (their continuation rows with them), in row order.
    std::vector<int> WriteListOf(const std::vector<int>& heads, int column) const;
    // Writes a non-empty list and commits it.
    bool writeAndCommit(const std::vector<int>& rows, int column);
    // Commits what was written, waits for the starter to store it and closes the progress.
    bool commitAndClose(int written);

    TSerialSetup& m_link;
    ModelSelection& m_selection;
    Project& m_project;
    Prompter& m_prompter;
    TransferProgress* m_progress = nullptr;
    LimitSource m_limits;
    std::function<void()> m_refresh;
    CancelFlag m_abort{false};
    const CancelFlag* m_stop = nullptr;
    TransferTally m_tally;
    QString m_stopReason; // why the last block write failed, when no window has said it
};

// The whole project's selection and values, to put back when a read that already switched the
// project to the starter's firmware fails: the user's project is not lost to a broken read.
class ProjectSnapshot {
public:
    explicit ProjectSnapshot(const Project& project);
    void restore(Project& project) const;

private:
    int m_firmwareIndex;
    std::uint16_t m_flashNumber;
    int m_modelNumber;
    int m_modelIndex;
    bool m_modified;
    std::vector<std::array<fixed_t, kValueColumns>> m_values;
};

} // namespace zrv
