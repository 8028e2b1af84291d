/*
 * Runs the startup wizard over a fixed list of parameter roles. Each role becomes an edit box or a
 * pick list on one of five entry pages, followed by a confirmation page. FormShow binds the fields
 * to rows that exist in the firmware and copies their working values into EditColumn. Typing,
 * range checks and FLA limits are then worked out there without touching the project. GO
 * (SaveParaClick or TransmitParameters) checks the pending edits, then takeOver writes the fields
 * into the control-mode column as one undo step. The FLA rows' first range and default value are
 * kept on show and put back on close, because the wizard recomputes them from the typed service
 * factor.
 */
#include "quick_setup.h"

#include "busy_counter.h"
#include "signal_table.h"

#include <algorithm>

namespace zrv {

namespace qsmsg {
// Builds the message refuse() shows: the typed text trimmed, or "(empty)" when only blanks were
// typed, then the title, the range hint and the value the field holds now. Lines are split by
// carriage returns.
QString valueRefused(const QString& title, const QString& typed, const QString& range, const QString& shown)
{
    return QStringLiteral("The value %1 entered for \"%2\" is outside its range: %3.\r"
                          "It has been set to %4.\r\r"
                          "No parameters have been transferred. Check the value, then click GO again.")
        .arg(typed.trimmed().isEmpty() ? QStringLiteral("(empty)") : typed.trimmed(), title, range, shown);
}
} // namespace qsmsg

namespace {

using C = QuickSetupControl;

// Group captions for the ramp fields on page index 1; each ramp's fields carry one of them as
// their fourth member.
const QString kRamp1Group = QStringLiteral("Start Ramp 1 Configuration");
const QString kRamp2Group = QStringLiteral("Start Ramp 2 Configuration");

// Rows whose working values the limits in EditColumn depend on.
constexpr TDependencyIndex kLimitContextRoles[] = {deiCtValue,   deiCt2Value,      deiFrameRating,
                                                   deiNumberOfTurnsThroughCt, deiServiceFactor, deiTemperatureUnits,
                                                   deiMotorFla2};

// Passes every message on and notes whether the range check said something itself (the
// increments warning), so that a value it already explained is not refused a second time.
class NotingPrompter : public Prompter {
public:
    explicit NotingPrompter(Prompter& inner) : m_inner(inner) {}
    // Every message kind sets said, errors and information included, so a range check that shows
    // anything counts as having explained its result. File dialogs pass through without setting
    // it.
    MsgButton message(MsgKind kind, const QString& text, MsgButtons buttons, MsgButton defaultButton) override
    {
        said = true;
        return m_inner.message(kind, text, buttons, defaultButton);
    }
    QString openFileName(const FileDialogRequest& r) override { return m_inner.openFileName(r); }
    QString saveFileName(const FileDialogRequest& r) override { return m_inner.saveFileName(r); }
    bool said = false;

private:
    Prompter& m_inner;
};

// Removes every colon, so "1:30" reaches ParseNumber as "130"; checkBeforeTakeOver applies it only
// to EDIT_TYPE 10.
QString withoutColons(QString text) { return text.remove(u':'); }

} // namespace

// Page captions by index: indices 0 to 4 are the entry pages named by each field definition's
// third member, and index 5 is the confirmation. The list is built once, on the first call.
const std::vector<QuickSetupStep>& QuickSetupSteps()
{
    static const std::vector<QuickSetupStep> steps = {
        {QStringLiteral("Step 1"), QStringLiteral("Basic Configuration / Motor Data"), {}},
        {QStringLiteral("Step 2"), QStringLiteral("Ramp Configuration"), {}},
        {QStringLiteral("Step 3"), QStringLiteral("Alarm / Trip Configuration"), {}},
        {QStringLiteral("Step 4"), QStringLiteral("Tachometer Configuration"),
         QStringLiteral("Tachometer parameter only active when ramp is set for tachometer ramp and for motor speed "
                        "estimation.")},
        {QStringLiteral("Step 5"), QStringLiteral("Analog Output and User Input Configuration"), {}},
        {QStringLiteral("Step 6"), QStringLiteral("Confirmation"), {}},
    };
    return steps;
}

// Each entry holds a role, a control kind, a page index from 0 to 4 and a ramp group caption or
// nothing. The constructor makes one QuickSetupField per entry, at the same index.
const std::vector<QuickSetupFieldDef>& QuickSetupFields()
{
    // The binding order: Set_Fields walks it the same way in both directions.
    static const std::vector<QuickSetupFieldDef> fields = {
        {deiMotorFla, C::EditWithUnits, 0, {}},
        {deiServiceFactor, C::EditWithUnits, 0, {}},
        {deiNemaDesign, C::PickList, 0, {}},
        {deiOverloadClass, C::Edit, 0, {}},
        {deiInsulationClass, C::PickList, 0, {}},
        {deiLineVoltage, C::EditWithUnits, 0, {}},
        {deiLineFrequency, C::EditWithUnits, 0, {}},

        {deiStartControlMode, C::PickList, 1, {}},
        {deiStartRamp1, C::PickList, 1, kRamp1Group},
        {deiInitialVoltage1, C::EditWithUnits, 1, kRamp1Group},
        {deiVoltageRampTime1, C::EditWithUnits, 1, kRamp1Group},
        {deiCurrentLimit1, C::EditWithUnits, 1, kRamp1Group},
        {deiInitialCurrent1, C::EditWithUnits, 1, kRamp1Group},
        {deiCurrentRampTime1, C::EditWithUnits, 1, kRamp1Group},
        {deiMaximumCurrent1, C::EditWithUnits, 1, kRamp1Group},
        {deiStartRamp2, C::PickList, 1, kRamp2Group},
        {deiInitialVoltage2, C::EditWithUnits, 1, kRamp2Group},
        {deiVoltageRampTime2, C::EditWithUnits, 1, kRamp2Group},
        {deiCurrentLimit2, C::EditWithUnits, 1, kRamp2Group},
        {deiInitialCurrentPower2, C::EditWithUnits, 1, kRamp2Group},
        {deiCurrentPowerRampTime2, C::EditWithUnits, 1, kRamp2Group},
        {DeiMaximumCurrentPower2, C::EditWithUnits, 1, kRamp2Group},

        {deiImbalanceAlarmLevel, C::EditWithUnits, 2, {}},
        {deiImbalanceAlarmDelay, C::EditWithUnits, 2, {}},
        {deiImbalanceTripLevel, C::EditWithUnits, 2, {}},
        {deiImbalanceTripDelay, C::EditWithUnits, 2, {}},
        {deiUnderCurrentAlarmLevel, C::EditWithUnits, 2, {}},
        {deiUnderCurrentAlarmDelay, C::EditWithUnits, 2, {}},
        {deiOverCurrentAlarmLevel, C::EditWithUnits, 2, {}},
        {deiOverCurrentAlarmDelay, C::EditWithUnits, 2, {}},
        {deiOverCurrentTripLevel, C::EditWithUnits, 2, {}},
        {deiOverCurrentTripDelay, C::EditWithUnits, 2, {}},
        {deiPhaseLossTrip, C::PickList, 2, {}},
        {deiPhaseLossTripDelay, C::EditWithUnits, 2, {}},
        {deiPhaseRotationDetection, C::PickList, 2, {}},
        {deiPhaseRotationTripDelay, C::EditWithUnits, 2, {}},
        {deiGroundFaultAlarmLevel, C::EditWithUnits, 2, {}},
        {deiGroundFaultAlarmDelay, C::EditWithUnits, 2, {}},
        {deiGroundFaultLosetTripLevel, C::EditWithUnits, 2, {}},

        {deiTachRampTime, C::EditWithUnits, 3, {}},
        {deiTachometerScaleSelection, C::PickList, 3, {}},
        {deiTachometerScale4mA, C::EditWithUnits, 3, {}},
        {deiTachometerScale20mA, C::EditWithUnits, 3, {}},
        {deiTachAccelTripModeSelect, C::PickList, 3, {}},
        {deiTachUnderspeedTripPT, C::EditWithUnits, 3, {}},
        {deiTachOverspeedTripPT, C::EditWithUnits, 3, {}},
        {deiTachAccelTripDelay, C::EditWithUnits, 3, {}},

        {deiAnalogOutput1, C::PickList, 4, {}},
        {deiAnalogOutput1_4mA, C::EditWithUnits, 4, {}},
        {deiAnalogOutput1_20mA, C::EditWithUnits, 4, {}},
        {deiAnalogOutput2, C::PickList, 4, {}},
        {deiAnalogOutput2_4mA, C::EditWithUnits, 4, {}},
        {deiAnalogOutput2_20mA, C::EditWithUnits, 4, {}},
        {deiTCBFaultInput1, C::PickList, 4, {}},
        {deiTCBFaultInput1Type, C::PickList, 4, {}},
        {deiTCBFaultInput1TimeDelay, C::EditWithUnits, 4, {}},
        {deiExternalInput2, C::PickList, 4, {}},
        {deiExternalInput2Type, C::PickList, 4, {}},
        {deiExternalInput2TimeDelay, C::EditWithUnits, 4, {}},
        {deiDualRampInput3, C::PickList, 4, {}},
        {deiDualRampInput3Type, C::PickList, 4, {}},
        {deiDualRampInput3TimeDelay, C::EditWithUnits, 4, {}},
        {deiThermostatInput4, C::PickList, 4, {}},
        {deiThermostatInput4Type, C::PickList, 4, {}},
        {deiThermostatInput4TimeDelay, C::EditWithUnits, 4, {}},
    };
    return fields;
}

// Control names are "Edt_" or "Cmb_" plus the role's name. Only EditWithUnits fields also get an
// "Ext_" units name.
QuickSetup::QuickSetup(Project& project, Prompter& prompter) : m_project(project), m_prompter(prompter)
{
    for (const QuickSetupFieldDef& s : QuickSetupFields()) {
        QuickSetupField f;
        f.def = s;
        const QString role = DependencyName(s.role);
        f.Name = (f.isEditBox() ? QStringLiteral("Edt_") : QStringLiteral("Cmb_")) + role;
        if (s.control == C::EditWithUnits)
            f.UnitsName = QStringLiteral("Ext_") + role;
        m_fields.push_back(std::move(f));
    }
}

const QuickSetupField* QuickSetup::field(TDependencyIndex role) const
{
    const int i = fieldIndex(role);
    return i >= 0 ? &m_fields[static_cast<std::size_t>(i)] : nullptr;
}

// Linear search that returns the first field with the role, or -1; field() turns this into a
// pointer or nullptr.
int QuickSetup::fieldIndex(TDependencyIndex role) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].def.role == role)
            return static_cast<int>(i);
    return -1;
}

// changed is an optional callback; the state changes the view has to redraw for end here.
void QuickSetup::notify()
{
    if (changed)
        changed();
}

// ---- binding ------------------------------------------------------------------------------------

void QuickSetup::fillField(QuickSetupField& f, int column)
{
    // Edit boxes take their text, tooltip and enablement from FillEditBox and lose any pending
    // edit. Pick lists take their items and selection from FillComboBox, which is given the
    // prompter.
    ParameterTable& t = m_project.parameters;
    if (f.isEditBox()) {
        const EditBoxFill fill = FillEditBox(t, f.Index, column, true);
        f.text = fill.text;
        f.toolTip = fill.toolTip;
        f.enabled = fill.enabled;
        f.available = fill.available;
        f.pending = false;
        // Whatever the program puts into the box must fit into it.
        const PRM_REC* r = t.row(f.Index);
        // maxLength is the longest of the text, the disabled text where the type has one, and the
        // formatted minimum and maximum. It is never below 6, or 15 for EDIT_TYPE 24, which skips
        // the limits. A maximum formatted as "12000.0" gives 7.
        int longest = static_cast<int>(f.text.size());
        if (typeHasDisabledValue(r->EDIT_TYPE))
            longest = std::max<int>(longest, static_cast<int>(r->DisabledText.size()));
        if (r->EDIT_TYPE != 24) {
            longest = std::max<int>(longest, static_cast<int>(FormatParameterValue(t, f.Index, ParameterMinimum(t, f.Index, column)).size()));
            longest = std::max<int>(longest, static_cast<int>(FormatParameterValue(t, f.Index, ParameterMaximum(t, f.Index, column)).size()));
        }
        f.maxLength = std::max(r->EDIT_TYPE == 24 ? 15 : 6, longest);
    } else {
        const PickListFill fill = FillComboBox(t, f.Index, column, m_prompter);
        f.items = fill.items;
        f.selected = fill.selected;
        f.toolTip = fill.toolTip;
        f.enabled = fill.enabled;
        f.available = fill.available;
        f.dropDownCount = fill.dropDownCount;
    }
}

// Writes a field into one column: an edit box's text through SaveEditBox, a pick list's selected
// value through SaveComboBox.
void QuickSetup::saveField(const QuickSetupField& f, int column)
{
    ParameterTable& t = m_project.parameters;
    if (f.isEditBox())
        SaveEditBox(t, f.Index, column, f.text);
    else
        SaveComboBox(t, f.Index, column, f.selectedValue());
}

// Walks the fields in the same order in both directions. iemPrmToEdit rebinds every field and
// rebuilds m_edits. iemEditToPrm saves the bound fields into the control-mode column through
// m_edits, and position counts only bound fields so that each entry meets its own field.
void QuickSetup::Set_Fields(TInitializeEditMode mode)
{
    ParameterTable& t = m_project.parameters;
    const int column = m_project.state.ControlModeColumn;
    std::size_t position = 0;
    if (mode == iemPrmToEdit)
        m_edits.clear();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        QuickSetupField& f = m_fields[i];
        if (mode == iemPrmToEdit) {
            // A role without a row in this firmware (or a row of another firmware) stays unbound:
            // its field is not shown, and nothing is filled or taken over.
            const int row = t.roleRow(f.def.role);
            // kMaxControls caps the number of bound fields; fields past the cap stay unbound even
            // when their row exists.
            f.bound = row > 0 && t.ExistsInFirmware(row) && static_cast<int>(m_edits.size()) < kMaxControls;
            f.Index = f.bound ? row : 0;
            f.pending = false;
            if (!f.bound)
                continue;
            const PRM_REC* r = t.row(row);
            f.title = r->Title;
            f.units = f.def.control == C::EditWithUnits ? ParameterUnitsText(t, row, column) : QString();
            m_edits.push_back(TPrmEdit{static_cast<int>(i), row, f.Name, f.UnitsName});
            ++position;
            fillField(f, column);
            // The value and its register rows into EditColumn, where the typing goes.
            for (int n = row; n <= t.count(); ++n) {
                // Copying stops at the first row after the head that is not a continuation, so a
                // multi-register value arrives in EditColumn whole.
                if (n > row && !t.row(n)->IsContinuation)
                    break;
                t.CopyColumn(n, column, EditColumn);
            }
        } else {
            // Unbound fields got no m_edits entry, so skipping them keeps position in step with
            // m_edits.
            if (!f.bound || position >= m_edits.size())
                continue;
            const TPrmEdit& e = m_edits[position++];
            saveField(m_fields[static_cast<std::size_t>(e.field)], column);
        }
    }
    if (mode == iemPrmToEdit) {
        // Copied after the loop and for every listed role, including roles that have no wizard
        // field.
        for (TDependencyIndex role : kLimitContextRoles)
            if (const int n = t.roleRow(role); n > 0)
                t.CopyColumn(n, column, EditColumn);
    }
    notify();
}

// For each bound, enabled field whose wizard value differs from the working value, lists the
// title, the old text and the new text, in field order.
std::vector<QuickSetupChange> QuickSetup::changes() const
{
    std::vector<QuickSetupChange> out;
    const ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    auto withUnits = [&](const QuickSetupField& f, const QString& text) {
        const PRM_REC* r = t.row(f.Index);
        // Units are appended unless the text is the type's disabled text or the field has no
        // units; "50" with units "Hz" becomes "50 Hz".
        const bool off = typeHasDisabledValue(r->EDIT_TYPE) && text == r->DisabledText;
        return off || f.units.isEmpty() ? text : text + u' ' + f.units;
    };
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const QuickSetupField& f = m_fields[i];
        if (!f.bound || !f.enabled)
            continue;
        QuickSetupChange c;
        c.field = static_cast<int>(i);
        c.title = f.title;
        if (f.isEditBox()) {
            const QString working = ParameterValueText(t, f.Index, mode);
            // A pending box compares its typed text with the working text. A checked box compares
            // the value in EditColumn with the working value, and text-type boxes (24) compare the
            // text as well.
            const bool differs = f.pending ? f.text != working
                                           : (t.GetValue(f.Index, EditColumn) != t.GetValue(f.Index, mode)
                                              || (t.row(f.Index)->EDIT_TYPE == 24 && f.text != working));
            if (!differs)
                continue;
            c.from = withUnits(f, working);
            c.to = withUnits(f, f.text);
        } else {
            const fixed_t working = t.GetValue(f.Index, mode);
            // List values are whole numbers, scaled by kFixedOne to compare with the fixed_t
            // working value; a field with no selection (-1) is never listed.
            if (f.selectedValue() < 0 || static_cast<fixed_t>(f.selectedValue()) * kFixedOne == working)
                continue;
            c.from = ListItemText(t, f.Index, working);
            c.to = f.items[static_cast<std::size_t>(f.selected)].text;
        }
        out.push_back(std::move(c));
    }
    return out;
}

// ---- pages --------------------------------------------------------------------------------------

void QuickSetup::WizardPagesChange(int page)
{
    // Ignores pages outside 0..kQuickSetupConfirmationPage and the current page, so notify fires
    // only on a real change.
    if (page < 0 || page > kQuickSetupConfirmationPage || page == m_page)
        return;
    m_page = page;
    notify();
}

void QuickSetup::NextPageClick()
{
    if (m_page < kQuickSetupConfirmationPage)
        WizardPagesChange(m_page + 1);
}

void QuickSetup::BackStepButtonClick()
{
    if (m_page > 0)
        WizardPagesChange(m_page - 1);
}

// ---- editing ------------------------------------------------------------------------------------

void QuickSetup::editTextChanged(int field, const QString& text)
{
    // Only bound edit boxes take text. The text stays marked pending until CheckRange or the GO
    // check runs it through the range check.
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return;
    QuickSetupField& f = m_fields[static_cast<std::size_t>(field)];
    if (!f.bound || !f.isEditBox() || f.text == text)
        return;
    f.text = text;
    f.pending = true;
}

// Returns an empty outcome for a bad index, an unbound field or a pick list. Enter stores the box
// text and range-checks it at once. Any other key comes back filtered: type 24 through
// FilterTextKey, all others through FilterNumericKey with the box's current text.
QuickSetup::KeyOutcome QuickSetup::KeyLock(int field, const QString& boxText, QChar key)
{
    KeyOutcome out;
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return out;
    const QuickSetupField& f = m_fields[static_cast<std::size_t>(field)];
    const PRM_REC* r = f.bound ? m_project.parameters.row(f.Index) : nullptr;
    if (!r || !f.isEditBox())
        return out;
    const KeyFilterResult k =
        r->EDIT_TYPE == 24 ? FilterTextKey(key) : FilterNumericKey(m_project.parameters, f.Index, boxText, key);
    if (k.enter) {
        editTextChanged(field, boxText);
        CheckRange(field);
        out.enter = true;
        return out;
    }
    out.key = k.key;
    out.box = k.box;
    return out;
}

void QuickSetup::CheckRange(int field)
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return;
    QuickSetupField& f = m_fields[static_cast<std::size_t>(field)];
    if (!f.bound || !f.isEditBox())
        return;
    ParameterTable& t = m_project.parameters;
    // The check may prompt and may replace the text. The accepted text is then written into
    // EditColumn, and a new FLA or service factor recomputes the FLA limits there.
    f.text = CheckEditRange(t, f.Index, EditColumn, f.text, m_prompter);
    f.pending = false;
    SaveEditBox(t, f.Index, EditColumn, f.text);
    if (f.def.role == deiServiceFactor || f.def.role == deiMotorFla)
        refreshFlaLimits();
    notify();
}

void QuickSetup::comboChanged(int field, int index)
{
    if (field < 0 || field >= static_cast<int>(m_fields.size()))
        return;
    QuickSetupField& f = m_fields[static_cast<std::size_t>(field)];
    // Only in-range selections are taken, and the tooltip follows the chosen item. Nothing reaches
    // a column until the take-over.
    if (!f.bound || f.isEditBox() || index < 0 || index >= static_cast<int>(f.items.size()))
        return;
    f.selected = index;
    f.toolTip = f.items[static_cast<std::size_t>(index)].text;
    notify();
}

void QuickSetup::keepFlaLimits()
{
    // Saves the first range and the default value of the FLA and FLA2 rows that have ranges; these
    // are exactly what restoreFlaLimits writes back before emptying the list.
    m_keptLimits.clear();
    ParameterTable& t = m_project.parameters;
    for (TDependencyIndex role : {deiMotorFla, deiMotorFla2})
        if (const int n = t.roleRow(role); n > 0 && !t.row(n)->Range_Step.Ranges.empty())
            m_keptLimits.push_back({n, t.row(n)->Range_Step.Ranges.front(), t.row(n)->Value_Index[DefaultColumn]});
}

void QuickSetup::restoreFlaLimits()
{
    ParameterTable& t = m_project.parameters;
    for (const KeptLimits& k : m_keptLimits) {
        PRM_REC* r = t.row(k.row);
        if (!r || r->Range_Step.Ranges.empty())
            continue;
        r->Range_Step.Ranges.front() = k.range;
        r->Value_Index[DefaultColumn] = k.defaultValue;
    }
    m_keptLimits.clear();
}

void QuickSetup::refreshFlaLimits(bool clamp)
{
    ParameterTable& t = m_project.parameters;
    const int fla = t.roleRow(deiMotorFla);
    const int fi = fieldIndex(deiMotorFla);
    // Does nothing unless the FLA row exists and its field is bound.
    if (fla <= 0 || fi < 0 || !m_fields[static_cast<std::size_t>(fi)].bound)
        return;
    // The limits follow the typed service factor now; the FLA keeps what was typed until a GO
    // checks it against them.
    const fixed_t typed = t.GetValue(fla, EditColumn);
    UpdateMotorFlaLimits(t, EditColumn);
    if (!clamp)
        t.SetValue(fla, EditColumn, typed, false);
    QuickSetupField& f = m_fields[static_cast<std::size_t>(fi)];
    const bool pending = f.pending;
    const QString text = f.text;
    fillField(f, EditColumn);
    // Refilling the field would drop a pending typed text, so that text and its pending flag are
    // put back.
    if (pending) {
        f.text = text;
        f.pending = true;
    }
}

// ---- take-over ----------------------------------------------------------------------------------

bool QuickSetup::refuse(int field, const QString& typed)
{
    // Moves to the field's page, asks the view to focus the field and shows the refusal. It always
    // returns false, so callers can return its result directly.
    QuickSetupField& f = m_fields[static_cast<std::size_t>(field)];
    const ParameterTable& t = m_project.parameters;
    QString shown = f.text;
    if (!f.units.isEmpty())
        shown += u' ' + f.units;
    m_page = f.def.step;
    notify();
    if (focusField)
        focusField(field);
    m_prompter.warning(qsmsg::valueRefused(f.title, typed, ParameterRangeHint(t, f.Index, EditColumn), shown));
    return false;
}

// Runs every pending edit box through the range check as Enter would. The first value the check
// changed without saying so is refused and stops the take-over; fields before it stay checked in
// EditColumn. Text type 24 and disabled texts are not compared.
bool QuickSetup::checkBeforeTakeOver()
{
    ParameterTable& t = m_project.parameters;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        QuickSetupField& f = m_fields[i];
        if (!f.bound || !f.isEditBox() || !f.pending)
            continue;
        const PRM_REC* r = t.row(f.Index);
        const QString typed = f.text;
        NotingPrompter noting(m_prompter);
        const QString checked = CheckEditRange(t, f.Index, EditColumn, typed, noting);
        f.text = checked;
        f.pending = false;
        SaveEditBox(t, f.Index, EditColumn, checked);
        if (f.def.role == deiServiceFactor || f.def.role == deiMotorFla)
            refreshFlaLimits();
        if (r->EDIT_TYPE == 24 || (typeHasDisabledValue(r->EDIT_TYPE) && typed == r->DisabledText))
            continue;
        const auto parsed = ParseNumber(r->EDIT_TYPE == 10 ? withoutColons(typed) : typed);
        // The increments warning has told the user what became of the value.
        const bool accepted = parsed && (noting.said || FormatParameterValue(t, f.Index, *parsed) == checked);
        if (!accepted)
            return refuse(static_cast<int>(i), typed);
    }
    notify();

    // The FLA against the limits of the service factor typed in the wizard.
    const int fi = fieldIndex(deiMotorFla);
    const int fla = t.roleRow(deiMotorFla);
    if (fi >= 0 && fla > 0 && m_fields[static_cast<std::size_t>(fi)].bound && ParameterEditable(t, fla, EditColumn)) {
        QuickSetupField& f = m_fields[static_cast<std::size_t>(fi)];
        refreshFlaLimits();
        const fixed_t value = t.GetValue(fla, EditColumn);
        // Clamps the value into [minimum, maximum]: with limits 10 to 120, a value of 150 becomes
        // 120 and is refused with the typed text.
        const fixed_t limited = std::max(std::min(value, ParameterMaximum(t, fla, EditColumn)),
                                         ParameterMinimum(t, fla, EditColumn));
        if (limited != value) {
            const QString typed = f.text;
            t.SetValue(fla, EditColumn, limited, true);
            f.text = FormatParameterValue(t, fla, limited);
            return refuse(fi, typed);
        }
    }
    return true;
}

// Keeping the FLA limits again after UpdateMotorFlaLimits means FormClose later restores the
// limits of the taken-over service factor, not those from before the wizard.
void QuickSetup::takeOver()
{
    if (undo)
        undo->begin();
    Set_Fields(iemEditToPrm);
    // The service factor taken over changes the FLA limits of the project.
    UpdateMotorFlaLimits(m_project.parameters, m_project.state.ControlModeColumn);
    keepFlaLimits();
    if (undo)
        undo->commit(QStringLiteral("Startup wizard"));
    notify();
}

bool QuickSetup::askExit()
{
    // Closes only on Yes and returns whether it did.
    if (m_prompter.message(MsgKind::Confirmation, qsmsg::ExitWizard, mbYes | mbNo) != mbYes)
        return false;
    close();
    return true;
}

bool QuickSetup::SaveParaClick()
{
    // A failed check or a Cancel at the transfer warning (Cancel is the default) returns false
    // with nothing taken over. After the take-over, Save As is only offered, and the result is
    // whether the user leaves.
    if (!checkBeforeTakeOver())
        return false;
    if (m_prompter.message(MsgKind::Warning, qsmsg::TransferToProgram, mbYes | mbCancel, mbCancel) != mbYes)
        return false;
    takeOver();
    if (m_prompter.message(MsgKind::Confirmation, qsmsg::SaveToDisk, mbYes | mbCancel) == mbYes && saveProjectAs)
        saveProjectAs();
    return askExit();
}

bool QuickSetup::TransmitParameters()
{
    // Offline, returns false with nothing taken over, even when the communication setup brings the
    // link up.
    if (!m_project.state.Online) {
        // Nothing is taken over or written from here, even when the link comes up.
        if (m_prompter.message(MsgKind::Information, qsmsg::OfflineSetupQuestion, mbYes | mbNo) == mbYes
            && openCommunicationSetup) {
            openCommunicationSetup();
            if (m_project.state.Online)
                m_prompter.information(qsmsg::ClickGoAgain);
        }
        return false;
    }
    if (!checkBeforeTakeOver())
        return false;
    // The transfer warning appears only when ConfirmProgramChange is set.
    if (m_project.flags.ConfirmProgramChange
        && m_prompter.message(MsgKind::Warning, qsmsg::TransferToProgramOnline, mbYes | mbCancel, mbCancel) != mbYes)
        return false;
    takeOver();
    if (writeAllToStarter)
        writeAllToStarter();
    // The fields show what the project holds after the write.
    return askExit();
}

void QuickSetup::CloseClick() { close(); }

void QuickSetup::HelpClick()
{
    if (showHelp)
        showHelp(kQuickSetupHelpTopic);
}

void QuickSetup::SpeedButton36Click()
{
    // printPage returning false reports an unavailable printer; without a printPage callback
    // nothing happens.
    if (printPage && !printPage())
        m_prompter.error(qsmsg::PrinterUnavailable);
}

// ---- window -------------------------------------------------------------------------------------

void QuickSetup::FormShow()
{
    // The first show raises the busy counter. A repeated show without a close in between first
    // restores the kept limits, so the new keep starts from the project's own. Every show starts
    // at page 0 and rebinds the fields.
    if (!m_shown) {
        m_shown = true;
        BusyCounter::raise();
    } else {
        restoreFlaLimits();
    }
    m_page = 0;
    keepFlaLimits();
    Set_Fields(iemPrmToEdit);
    // The FLA box starts inside the limits that the ratings give, whatever the project holds.
    refreshFlaLimits(true);
    notify();
}

void QuickSetup::FormClose()
{
    // m_shown pairs each BusyCounter::raise with a single lower, so a second close does nothing.
    if (!m_shown)
        return;
    m_shown = false;
    // The FLA limits were following the typed service factor; the project's own come back.
    restoreFlaLimits();
    BusyCounter::lower();
}

void QuickSetup::close()
{
    // closeWindow is optional, and FormClose runs even without it; if closing the window also
    // leads to FormClose, its guard keeps the counter from being lowered twice.
    if (closeWindow)
        closeWindow();
    FormClose();
}

} // namespace zrv
