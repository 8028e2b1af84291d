#pragma once
// ParameterTable: the parameter rows of the selected firmware, their pick lists, the role map,
// and the project's values (the value columns of the rows).
#include "project_state.h"
#include "records.h"

#include <array>
#include <vector>

namespace zrv {

inline constexpr int kMaxParameterRows = 1000;
inline constexpr int kParameterRoleCount = kLastParameterRole - kFirstParameterRole + 1; // 103

// Everything AddParameterRow takes besides the first-build flag.
struct ParameterRowSpec {
    QChar page;
    QString title;
    QString units;
    fixed_t minimum = 0;
    fixed_t maximum = 0;
    fixed_t defaultValue = 0;
    fixed_t divisor = kFixedOne;
    std::uint8_t editType = 0;
    FirmwareSet firmware = allFirmware();
    ApplicationSet applications = standardApplications();
    std::uint8_t flags = 0;
    fixed_t step = kFixedOne;
    fixed_t disabledValue = -kFixedOne;
    QString disabledText = QStringLiteral("Off");
    bool isContinuation = false;
    TPrmListId list = pliNone;
};

class ParameterTable {
public:
    ParameterTable(ProjectState& state, const ProgramFlags& flags);

    // --- building -------------------------------------------------------------------------
    // Resets the row, register and tree counters (register counter 1000) and the role map.
    void beginBuild(bool firstBuild);
    // Appends (first build) or refills (rebuild) the next row at the register counter; returns
    // the row number. Throws CatalogueBuildError on a failed check.
    int AddParameterRow(bool firstBuild, const ParameterRowSpec& spec);
    // Moves the register counter to address, or on by one for 0xFFFF.
    void ReservedGap(std::uint16_t address);
    // The last added row plays these roles.
    void RegisterRoles(std::initializer_list<TDependencyIndex> roles);
    void RegisterRole(int row, TDependencyIndex role);
    // Ends the build: rows beyond the ones just filled drop out of the table (a rebuild for a
    // variant with fewer rows); the records themselves stay allocated for the next rebuild.
    void endBuild();

    // Pick lists: clears the row's items and starts a new list (for AddRangedListItem's counting).
    void beginList(int row);
    void AddListItem(int row, const QString& text, std::uint16_t value, const std::array<bool, 4>& enabled,
                     const QString& ext = QString(), std::int32_t units = 0);
    void AddRangedListItem(int row, const QString& text, std::uint16_t value = 0xFFFF);
    // A type-1 row without a list is a build error; call after the lists were built.
    void checkListsPresent() const;

    std::uint16_t registerCounter() const { return m_registerCounter; }

    // --- rows ------------------------------------------------------------------------------
    int count() const { return m_count; }
    bool validRow(int row) const { return row >= 1 && row <= m_count; }
    PRM_REC* row(int row);
    const PRM_REC* row(int row) const;
    // Row that plays a parameter role, or -1.
    int roleRow(TDependencyIndex role) const;
    // Row whose register is address, or -1 (continuation rows included).
    int rowOfRegister(std::uint16_t address) const;
    // Row whose SaveId is id (case-sensitive), or -1.
    int rowOfSaveId(const QString& id) const;

    // --- values ----------------------------------------------------------------------------
    fixed_t GetValue(int row, int column) const;
    void SetValue(int row, int column, fixed_t value, bool userEdit);
    void CopyColumn(int row, int from, int to);
    void CopyColumnAll(int from, int to);
    // Type-24 text over the row and its continuation rows.
    QString GetText(int row, int column) const;
    void SetText(int row, int column, const QString& text, bool userEdit);
    // Number of registers a value spans (1 + its continuation rows).
    int registerSpan(int row) const;
    // Limits of the whole value: for the first row of types 23 and 25 the word limits of the row
    // and its continuation rows combined, least significant first (as GetValue combines values);
    // otherwise the row's own minimum and maximum.
    fixed_t ValueMinimum(int row) const;
    fixed_t ValueMaximum(int row) const;
    // The value of column lies within ValueMinimum..ValueMaximum or is the disabled value; for a
    // value over several registers every word must also be a 16-bit whole number.
    bool ValueInRange(int row, int column) const;

    bool ExistsInFirmware(int row) const;
    bool Editable(int row) const;
    bool EnabledInMode(int row, int column) const;
    // Enabled in the active mode and not monitor-only: offered for editing, files and transfer.
    bool Offered(int row) const;

    std::uint16_t ToRegister(int row, int column) const;
    void FromRegister(int row, int column, std::uint16_t word);

    // Full-load-current ranges follow the unit rating held in the project (service factor,
    // unit maximum current); see the role rows.
    void ApplyMotorCurrentRanges();
    // The same on any value column (the page editor works on EditColumn). A pick-list row among
    // the rating rows counts with the number written in its item's text ("1.15").
    void ApplyMotorCurrentRanges(int column);

    // Extras the standard table records while it is built.
    std::array<int, 12> RtdDescriptionRow{};
    std::vector<int> ClockRegisters;
    int SystemClearRegister = -1;

    ProjectState& state() { return m_state; }
    const ProjectState& state() const { return m_state; }
    const ProgramFlags& flags() const { return m_flags; }

private:
    [[noreturn]] void fail(const QString& text) const;
    QString label(const PRM_REC& r) const;
    void check(const PRM_REC& r) const;
    void setRawValue(int row, int column, fixed_t value, bool userEdit);

    ProjectState& m_state;
    const ProgramFlags& m_flags;
    std::vector<PRM_REC> m_rows; // allocated records; the first m_count are the table
    int m_count = 0;
    int m_rowCounter = 0;
    int m_lastRow = 0;
    std::uint16_t m_registerCounter = 1000;
    int m_treeBranches = 0;
    QChar m_lastPage;
    std::array<int, kParameterRoleCount> m_roleMap{};
    int m_listLastValue = -1;
};

} // namespace zrv
