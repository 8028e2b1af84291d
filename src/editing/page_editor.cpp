/*
 * Holds the state of the page editor, which opens on one parameter at a time. FillControls builds
 * a single edit box or pick list for the first row on the target's page that has the same PRMNUM
 * and is enabled in the current control mode. It also copies that row's working values, and those
 * of the limit-context rows, into EditColumn. Range checks and pick-list confirmations store edits
 * in EditColumn and recompute the full-load-current limits there. Saving copies the controls into
 * the control mode column. Writing also sends the rows through SingleWriteLink, then restores the
 * working column as it was before the write. The changed, closeWindow, showHelp and printPage
 * hooks are called only when set.
 */
#include "page_editor.h"

#include "busy_counter.h"
#include "overview_table.h"

#include <algorithm>

namespace zrv {

namespace {
// Rows whose working values the editor's limits depend on: copied into EditColumn when it fills.
constexpr TDependencyIndex kEditContextRoles[] = {deiCtValue,   deiCt2Value,      deiFrameRating,
                                                  deiNumberOfTurnsThroughCt, deiServiceFactor, deiTemperatureUnits};
// Rows of the full-load-current limits: refreshed in EditColumn after every change.
constexpr TDependencyIndex kFlaDependencyRoles[] = {deiCtValue,     deiCt2Value,  deiFrameRating,
                                                    deiMotorFla,    deiMotorFla2, deiNumberOfTurnsThroughCt,
                                                    deiServiceFactor};
// Written before the motor full-load current, in this order.
constexpr TDependencyIndex kFlaWriteFirst[] = {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt,
                                               deiServiceFactor};
} // namespace

PageEditor::PageEditor(Project& project, Prompter& prompter, SingleWriteLink* link)
    : m_project(project), m_prompter(prompter), m_link(link)
{
}

const EditorControl* PageEditor::control(int row) const
{
    // A linear search on Index; nullptr when no control shows that row.
    for (const EditorControl& c : m_controls)
        if (c.Index == row)
            return &c;
    return nullptr;
}

EditorControl* PageEditor::controlFor(int row)
{
    // The same lookup, with const removed, for the handlers that change a control.
    return const_cast<EditorControl*>(static_cast<const PageEditor*>(this)->control(row));
}

void PageEditor::notify()
{
    if (changed)
        changed();
}

// ---------------------------------------------------------------------------------------------
void PageEditor::fillControl(EditorControl& c, int column, bool withHint)
{
    // column is where the values come from: the control mode column, EditColumn or DefaultColumn.
    // The tooltip of an edit box is replaced only when withHint is set.
    ParameterTable& t = m_project.parameters;
    if (c.isEditBox()) {
        const EditBoxFill f = FillEditBox(t, c.Index, column, withHint);
        c.text = f.text;
        if (withHint)
            c.toolTip = f.toolTip;
        c.enabled = f.enabled;
        c.available = f.available;
        // The text now matches the stored value, so nothing is left for commitPendingEdits to
        // check.
        c.pending = false;
        // Whatever the program puts into the box must fit, or the box would cut it short.
        const PRM_REC* r = t.row(c.Index);
        // maxLength covers the shown text, the disabled text (when the type has one), and the
        // formatted minimum and maximum. The floor is 15 for EDIT_TYPE 24 and 6 otherwise, so a
        // text of "5" with a maximum formatted as "1200" gives 6.
        int longest = c.text.size();
        if (typeHasDisabledValue(r->EDIT_TYPE))
            longest = std::max<int>(longest, r->DisabledText.size());
        if (r->EDIT_TYPE != 24) {
            longest = std::max<int>(longest, FormatParameterValue(t, c.Index, ParameterMinimum(t, c.Index, column)).size());
            longest = std::max<int>(longest, FormatParameterValue(t, c.Index, ParameterMaximum(t, c.Index, column)).size());
        }
        c.maxLength = std::max(r->EDIT_TYPE == 24 ? 15 : 6, longest);
    } else {
        const PickListFill f = FillComboBox(t, c.Index, column, m_prompter);
        c.items = f.items;
        c.selected = f.selected;
        c.toolTip = f.toolTip;
        c.enabled = f.enabled;
        c.available = f.available;
        c.dropDownCount = f.dropDownCount;
    }
}

void PageEditor::saveControl(const EditorControl& c, int column)
{
    ParameterTable& t = m_project.parameters;
    if (c.isEditBox())
        SaveEditBox(t, c.Index, column, c.text);
    else
        SaveComboBox(t, c.Index, column, c.selectedValue());
}

void PageEditor::FillControls(int row, bool highlight)
{
    ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    // Everything is reset before the lookup, so an unknown row, or a row with no match, leaves no
    // page and no control but still notifies the view.
    m_pages.clear();
    m_controls.clear();
    m_title = kPageEditorTitle;
    m_activePage = 0;
    m_writeTag = 0;
    m_buttonsEnabled = true;

    const PRM_REC* target = t.row(row);
    if (!target) {
        notify();
        return;
    }
    const QString key = PageKey(*target);
    const int number = target->PRMNUM;
    // The first match can lie before row itself; the editor opens on that first row.
    auto matches = [&](int n) {
        const PRM_REC* r = t.row(n);
        return PageKey(*r) == key && r->PRMNUM == number && t.EnabledInMode(n, mode);
    };
    int first = 0;
    for (int n = 1; n <= t.count() && first == 0; ++n)
        if (matches(n))
            first = n;
    if (first == 0) {
        notify();
        return;
    }
    m_pages.push_back(EditorPage{QStringLiteral("GROUP_") + key, u' ' + PageTitle(key) + u' ',
                                 QStringLiteral("SCROLLBOX_") + key});
    m_activePage = static_cast<int>(m_pages.size()) - 1;

    // Rows that are neither edit-box nor pick-list types are skipped, and the next matching row is
    // tried. m_writeTag is set before the type test and names the row that WriteToDriveClick
    // sends.
    for (int n = first; n <= t.count() && static_cast<int>(m_controls.size()) < kMaxControls; ++n) {
        const PRM_REC* r = t.row(n);
        if (r->IsContinuation || !matches(n))
            continue;
        EditorControl c;
        c.Index = n;
        c.title = r->Title;
        c.parameterId = r->PARAMETER_ID;
        c.address = RegisterAddressText(r->PRMADDR);
        c.highlighted = highlight;
        m_writeTag = n;
        if (IsEditBoxClass(r->EDIT_TYPE)) {
            c.kind = EditorControl::EditBox;
            c.Name = QStringLiteral("Edt_") + QString::number(n);
            c.UnitsName = QStringLiteral("Ext_") + QString::number(n);
            c.width = r->EDIT_TYPE == 24 ? 150 : 100;
            c.units = ParameterUnitsText(t, n, mode);
            c.unitsTag = r->ENGINEERING;
        } else if (IsPickListClass(r->EDIT_TYPE)) {
            c.kind = EditorControl::ComboBox;
            c.Name = QStringLiteral("Cmb_") + QString::number(n);
            c.width = 400;
        } else {
            continue;
        }
        fillControl(c, mode, true);
        if (c.isEditBox()) {
            c.defaultText = ParameterValueText(t, n, DefaultColumn);
            if (!HoldsDisabledValue(t, n, DefaultColumn) && !c.units.isEmpty())
                c.defaultText += u' ' + c.units;
        } else {
            c.defaultText = ListItemText(t, n, t.GetValue(n, DefaultColumn));
        }
        m_controls.push_back(std::move(c));
        // The edits start from the working values; CheckRange and the combo save work only in
        // EditColumn.
        t.CopyColumn(n, mode, EditColumn);
        break; // one parameter per opening
    }
    // refreshDependencies and the range checks compute limits from these rows in EditColumn, so
    // they need the current working values even when they have no control.
    for (TDependencyIndex role : kEditContextRoles) {
        const int n = t.roleRow(role);
        if (n > 0)
            t.CopyColumn(n, mode, EditColumn);
    }
    notify();
}

// ---------------------------------------------------------------------------------------------
void PageEditor::editTextChanged(int row, const QString& text)
{
    EditorControl* c = controlFor(row);
    // Only records the text. Nothing is stored until CheckRange runs, either through Enter or
    // through commitPendingEdits.
    if (!c || !c->isEditBox() || c->text == text)
        return;
    c->text = text;
    c->pending = true;
}

PageEditor::KeyOutcome PageEditor::KeyLock(int row, const QString& boxText, QChar key)
{
    KeyOutcome out;
    const EditorControl* c = control(row);
    const PRM_REC* r = m_project.parameters.row(row);
    if (!c || !c->isEditBox() || !r)
        return out;
    // EDIT_TYPE 24 takes text keys; every other type is filtered as a number against the box's
    // current text.
    const KeyFilterResult f =
        r->EDIT_TYPE == 24 ? FilterTextKey(key) : FilterNumericKey(m_project.parameters, row, boxText, key);
    // Enter takes the box text as it stands and runs the full range check. Any other key returns
    // the filtered key and box text for the view to apply.
    if (f.enter) {
        editTextChanged(row, boxText);
        CheckRange(row);
        out.enter = true;
        return out;
    }
    out.key = f.key;
    out.box = f.box;
    return out;
}

void PageEditor::CheckRange(int row)
{
    EditorControl* c = controlFor(row);
    if (!c || !c->isEditBox())
        return;
    ParameterTable& t = m_project.parameters;
    // CheckEditRange can replace the text through the prompter. The checked text is what reaches
    // EditColumn and what the box shows.
    c->text = CheckEditRange(t, row, EditColumn, c->text, m_prompter);
    c->pending = false;
    SaveEditBox(t, row, EditColumn, c->text);
    refreshDependencies();
    notify();
}

void PageEditor::UpdateDependencies_Field(int row, int index)
{
    EditorControl* c = controlFor(row);
    // A pick-list move only changes the selection and its tooltip; an index outside the items is
    // ignored. Saving waits for CheckRange_ComboBox.
    if (!c || c->isEditBox() || index < 0 || index >= static_cast<int>(c->items.size()))
        return;
    c->selected = index;
    c->toolTip = c->items[static_cast<std::size_t>(index)].text;
    notify();
}

void PageEditor::CheckRange_ComboBox(int row)
{
    EditorControl* c = controlFor(row);
    if (!c || c->isEditBox())
        return;
    SaveComboBox(m_project.parameters, row, EditColumn, c->selectedValue());
    refreshDependencies();
    notify();
}

void PageEditor::refreshDependencies()
{
    ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    // Each limit input takes the value its control holds when it has one, and otherwise the
    // working value. The limits are then recomputed from EditColumn.
    for (TDependencyIndex role : kFlaDependencyRoles) {
        const int n = t.roleRow(role);
        if (n <= 0)
            continue;
        if (const EditorControl* c = control(n))
            saveControl(*c, EditColumn);
        else
            t.CopyColumn(n, mode, EditColumn);
    }
    UpdateMotorFlaLimits(t, EditColumn);
    // The full-load-current controls are filled again from EditColumn so that their text and
    // tooltip follow the new limits.
    for (TDependencyIndex role : {deiMotorFla, deiMotorFla2}) {
        const int n = t.roleRow(role);
        if (EditorControl* c = n > 0 ? controlFor(n) : nullptr)
            fillControl(*c, EditColumn, true);
    }
}

void PageEditor::convertTemperatureUnits()
{
    ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    const int n = t.roleRow(deiTemperatureUnits);
    const EditorControl* c = n > 0 ? control(n) : nullptr;
    // Only a pick list with a selection can convert. Its value times kFixedOne is compared, in
    // fixed point, with the working value.
    if (!c || c->isEditBox() || c->selectedValue() < 0)
        return;
    const fixed_t chosen = static_cast<fixed_t>(c->selectedValue()) * kFixedOne;
    const fixed_t working = t.GetValue(n, mode);
    if (chosen != working)
        ConvertTemperatureParameters(t, mode, working, chosen);
}

void PageEditor::commitPendingEdits()
{
    // A button click takes the focus from the control, so its check runs before the button acts;
    // a keyboard shortcut does not, so the check runs here for whatever is still pending.
    const ParameterTable& t = m_project.parameters;
    // A pick list counts as unconfirmed when its selection, scaled by kFixedOne, differs from what
    // EditColumn holds.
    for (const EditorControl& c : m_controls) {
        if (c.isEditBox() && c.pending)
            CheckRange(c.Index);
        else if (!c.isEditBox() && c.selectedValue() >= 0
                 && static_cast<fixed_t>(c.selectedValue()) * kFixedOne != t.GetValue(c.Index, EditColumn))
            CheckRange_ComboBox(c.Index);
    }
}

void PageEditor::saveControls()
{
    ParameterTable& t = m_project.parameters;
    const int mode = m_project.state.ControlModeColumn;
    // Runs before the controls are saved: the conversion compares the units row's working value
    // with the chosen one, and once saved they would be equal.
    convertTemperatureUnits();
    for (const EditorControl& c : m_controls)
        saveControl(c, mode);
    UpdateMotorFlaLimits(t, mode);
}

bool PageEditor::confirmChange()
{
    // With confirmation off, every save and write goes ahead without asking; otherwise anything
    // but Yes stops it.
    if (!m_project.flags.ConfirmProgramChange)
        return true;
    return m_prompter.message(MsgKind::Confirmation, kSettingChangeQuestion, mbYes | mbCancel, mbYes) == mbYes;
}

void PageEditor::btnDefaultClick()
{
    ParameterTable& t = m_project.parameters;
    // The temperature units are not converted here: that would change the project before it is
    // saved, and Cancel must leave the project as it was. Saving converts.
    for (EditorControl& c : m_controls) {
        fillControl(c, DefaultColumn, true);
        if (c.isEditBox()) {
            // Default values are still checked against the limits in EditColumn and stored there
            // only. The working column waits for Save or Write.
            c.text = CheckEditRange(t, c.Index, EditColumn, c.text, m_prompter);
            SaveEditBox(t, c.Index, EditColumn, c.text);
        } else {
            SaveComboBox(t, c.Index, EditColumn, c.selectedValue());
        }
    }
    refreshDependencies();
    UpdateMotorFlaLimits(t, m_project.state.ControlModeColumn);
    notify();
}

bool PageEditor::SavePrmButtonClick()
{
    commitPendingEdits();
    // Cancelling the confirmation returns false and leaves the editor open with its edits.
    if (!confirmChange())
        return false;
    saveControls();
    UpdateMotorFlaLimits(m_project.parameters, m_project.state.ControlModeColumn);
    close();
    return true;
}

bool PageEditor::WriteToDriveClick()
{
    commitPendingEdits();
    if (!confirmChange())
        return false;
    saveControls();
    ParameterTable& t = m_project.parameters;
    UpdateMotorFlaLimits(t, m_project.state.ControlModeColumn);
    // Written even when the link dropped since the editor opened: the write offers to go online.
    if (m_writeTag > 0) {
        writeParameterToStarter(m_writeTag);
        if (PRM_REC* r = t.row(m_writeTag))
            r->Refresh_Prm = true;
    }
    close();
    return true;
}

bool PageEditor::writeParameterToStarter(int row)
{
    ParameterTable& t = m_project.parameters;
    ProjectState& state = m_project.state;
    const PRM_REC* r = t.row(row);
    if (!r)
        return false;
    // Checked in order: monitor-only, advanced without factory mode, then no link. Each returns
    // false before anything is saved.
    if (r->MONITOR_ONLY) {
        m_prompter.information(kCannotChangeParameterText);
        return false;
    }
    if (r->ADVANCED >= 1 && !m_project.flags.FactoryMode) {
        m_prompter.information(kAdvancedPermissionText);
        return false;
    }
    if (!m_link)
        return false;
    // The stored settings are tried first. If the link is still offline and the user answers Yes,
    // the setup is shown and the write carries on; the checks of CheckBeforeSingleWrite decide
    // whether it can go ahead.
    if (!state.Online) {
        m_link->connectWithStoredSettings();
        if (!state.Online) {
            if (m_prompter.message(MsgKind::Confirmation, kGoOnlineQuestion, mbYes | mbNo, mbYes) != mbYes)
                return false;
            m_link->showCommunicationSetup();
        }
    }

    // The working column as it is now comes back after the write whatever the starter check does.
    const int mode = state.ControlModeColumn;
    // Indexed n - 1 for rows 1 to count, holding the control mode column only.
    std::vector<fixed_t> kept(static_cast<std::size_t>(t.count()));
    for (int n = 1; n <= t.count(); ++n)
        kept[static_cast<std::size_t>(n - 1)] = t.row(n)->Value_Index[static_cast<std::size_t>(mode)];
    saveControls();
    // While the write runs, the buttons are off, and FormDeactivate does not cancel when a prompt
    // or dialog takes the focus.
    m_buttonsEnabled = false;
    notify();

    bool ok = m_link->CheckBeforeSingleWrite(true);
    if (ok) {
        std::vector<int> rows;
        // Rows the user cannot edit here (advanced ones outside factory mode) are left out: the
        // starter already holds them, and each would only say "not active".
        if (row == t.roleRow(deiMotorFla))
            for (TDependencyIndex role : kFlaWriteFirst)
                if (const int n = t.roleRow(role); n > 0 && t.Offered(n))
                    rows.push_back(n);
        if (r->EDIT_TYPE == 30)
            if (const int n = t.roleRow(deiTemperatureUnits); n > 0 && t.Offered(n))
                rows.push_back(n);
        rows.push_back(row);
        // The rows are sent in list order, and the first failure stops the rest, leaving ok false.
        for (int n : rows) {
            ok = m_link->WriteSingleParameter(n, EditColumn);
            if (!ok)
                break;
            // The starter now holds what was sent: its column shows it, the other rows keep what
            // was last read from the starter.
            for (int k = n; k <= t.count(); ++k) {
                PRM_REC* w = t.row(k);
                if (k > n && !w->IsContinuation)
                    break;
                w->Value_Index[ReadColumn] = w->Value_Index[EditColumn];
                w->Refresh_Prm = true;
            }
        }
    }

    m_buttonsEnabled = true;
    // Bounded by both counts in case the table size changed during the write. Only the rows that
    // differ from the snapshot get a refresh mark.
    for (int n = 1; n <= t.count() && n <= static_cast<int>(kept.size()); ++n) {
        PRM_REC* w = t.row(n);
        auto& slot = w->Value_Index[static_cast<std::size_t>(mode)];
        if (slot != kept[static_cast<std::size_t>(n - 1)]) {
            slot = kept[static_cast<std::size_t>(n - 1)];
            w->Refresh_Prm = true;
        }
    }
    notify();
    return ok;
}

void PageEditor::ESCCANCELClick()
{
    // Edits left in EditColumn are not copied back; only the limits of the control mode column are
    // recomputed.
    UpdateMotorFlaLimits(m_project.parameters, m_project.state.ControlModeColumn);
    close();
}

void PageEditor::Help_ButtonClick()
{
    if (showHelp)
        showHelp(kPageEditorHelpTopic);
}

void PageEditor::Print_ButtonClick()
{
    // A print hook that returns false shows the printer error; without a hook, nothing happens.
    if (printPage && !printPage())
        m_prompter.error(kPrinterUnavailableText);
}

// ---------------------------------------------------------------------------------------------
void PageEditor::FormShow()
{
    // m_shown pairs each raise with exactly one lower, however often show and close are called.
    if (!m_shown) {
        m_shown = true;
        BusyCounter::raise();
    }
}

void PageEditor::FormClose()
{
    if (m_shown) {
        m_shown = false;
        BusyCounter::lower();
    }
}

void PageEditor::FormDeactivate()
{
    // A deactivation while the editor is shown and no write is running acts as Cancel.
    if (m_shown && m_buttonsEnabled)
        ESCCANCELClick();
}

void PageEditor::close()
{
    if (closeWindow)
        closeWindow();
    // Runs even without a closeWindow hook, so the busy count is still lowered.
    FormClose();
}

} // namespace zrv
