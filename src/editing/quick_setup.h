#pragma once
// The start-up wizard (TQuickSetup) without widgets: five steps of the most important parameters
// and a confirmation step, each field bound at run time to the parameter that plays its role;
// values are typed into EditColumn with the entry rules of the value presentation and only a
// "GO" takes them into the project (then saved to disk, or written to the starter).
//
// The window lays out steps() and fields() once, shows what the logic holds after every
// changed(), and forwards typing, keys, leaving a control and the buttons to the methods below.
#include "parameter_undo.h"
#include "project.h"
#include "prompter.h"
#include "records.h"
#include "roles.h"
#include "value_presentation.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zrv {

inline const QString kQuickSetupTitle = QStringLiteral("Start-up Wizard");
inline const QString kQuickSetupHelpTopic = QStringLiteral("QuickSetup");

namespace qsmsg {
inline const QString NextStepNote = QStringLiteral("Click on \"Next Step\" to proceed.");
inline const QString SaveActionTitle = QStringLiteral("Transfer and save parameters");
inline const QString SaveActionText = QStringLiteral(
    "This option will transfer all parameters from the quick setup steps to the standard parameter list and to disk "
    "(save).");
inline const QString WriteActionTitle = QStringLiteral("Transfer and write parameters to the starter");
inline const QString WriteActionText = QStringLiteral(
    "This option will transfer all parameters from the quick setup steps to the standard parameter list and to the "
    "starter.");
inline const QString SelectFirmware = QStringLiteral(
    "Please select ZRV Firmware Version in the next screen to configure the basic start-up wizard.");
inline const QString TransferToProgram = QStringLiteral("Settings will be transfered to program memory, continue?");
inline const QString SaveToDisk = QStringLiteral("Save setup to disk?");
inline const QString ExitWizard = QStringLiteral("Would you like to exit the startup wizard?");
inline const QString TransferToProgramOnline =
    QStringLiteral("Settings will now be transfered to program memory!, Continue?");
inline const QString OfflineSetupQuestion = QStringLiteral(
    "This option is only available when communication with the ZRV has been established!\r\rWould you like to "
    "setup communication now?");
inline const QString ClickGoAgain = QStringLiteral("Please click GO and try again.");
inline const QString PrinterUnavailable = QStringLiteral("The selected printer is currently unavailable.");
// A value that the range check had to change when a "GO" took the steps over: nothing is taken.
QString valueRefused(const QString& title, const QString& typed, const QString& range, const QString& shown);
} // namespace qsmsg

// Controls of a field: pick list, edit box with units label, edit box without one.
enum class QuickSetupControl { PickList, EditWithUnits, Edit };

struct QuickSetupFieldDef {
    TDependencyIndex role;
    QuickSetupControl control;
    int step;      // 0..4
    QString group; // the group box the field sits in, empty for none
};

struct QuickSetupStep {
    QString tab;     // "Step 1"
    QString heading; // "Basic Configuration / Motor Data"
    QString note;    // below the heading, empty for none
};

// The six pages and the fields in binding order.
const std::vector<QuickSetupStep>& QuickSetupSteps();
const std::vector<QuickSetupFieldDef>& QuickSetupFields();
inline constexpr int kQuickSetupConfirmationPage = 5;

// One field as it is shown: its table row, its binding and its control's state.
struct QuickSetupField {
    QuickSetupFieldDef def;
    QString Name;      // "Edt_deiMotorFla" / "Cmb_deiNemaDesign"
    QString UnitsName; // "Ext_deiMotorFla"
    bool bound = false; // the role has a row in the selected firmware
    int Index = 0;      // the bound row (the control's tag)
    QString title;
    QString units;
    bool enabled = false;
    bool available = false;
    QString toolTip;
    // edit box
    QString text;
    int maxLength = 6;
    bool pending = false; // typed into since its last range check
    // pick list
    std::vector<PickListItem> items;
    int selected = -1;
    int dropDownCount = 0;

    bool isEditBox() const { return def.control != QuickSetupControl::PickList; }
    int selectedValue() const
    {
        return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(selected)].value
                                                                           : -1;
    }
};

// The record of a bound control, in binding order: the n-th record belongs to the n-th bound field.
struct TPrmEdit {
    int field = -1; // position in fields()
    int Index = 0;  // row
    QString Name;
    QString Units; // name of the units label, empty for none
};

// A field whose value in the wizard differs from the project's: shown before a GO takes it over.
struct QuickSetupChange {
    int field = -1;
    QString title;
    QString from; // the project's value, with units
    QString to;   // the wizard's value, with units
};

class QuickSetup {
public:
    static constexpr int kMaxControls = 1000;

    QuickSetup(Project& project, Prompter& prompter);

    // ---- binding ----
    // iemPrmToEdit: binds every field whose role has a row in the selected firmware and fills it
    // from the working column (EditColumn gets the same values). iemEditToPrm: takes every bound
    // control into the working column as a user edit.
    void Set_Fields(TInitializeEditMode mode);
    const std::vector<QuickSetupField>& fields() const { return m_fields; }
    const QuickSetupField* field(TDependencyIndex role) const;
    int fieldIndex(TDependencyIndex role) const;
    const std::vector<TPrmEdit>& PrmEditList() const { return m_edits; }

    // The fields the user has changed so far, in binding order.
    std::vector<QuickSetupChange> changes() const;

    // ---- pages ----
    int activePage() const { return m_page; }
    void WizardPagesChange(int page);
    void NextPageClick();
    void BackStepButtonClick();
    bool nextVisible() const { return m_page < kQuickSetupConfirmationPage; }
    bool backEnabled() const { return m_page > 0; }

    // ---- editing (field = position in fields()) ----
    void editTextChanged(int field, const QString& text);
    struct KeyOutcome {
        QChar key;                  // the key to type; null when dropped
        std::optional<QString> box; // replaces the box's text before the key applies
        bool enter = false;         // Enter: the range check ran
    };
    KeyOutcome KeyLock(int field, const QString& boxText, QChar key);
    // Leaving an edit box: the range check and the store into EditColumn.
    void CheckRange(int field);
    // A pick list's selection changed.
    void comboChanged(int field, int index);

    // ---- buttons ----
    // Both return true when the wizard closed.
    bool SaveParaClick();
    bool TransmitParameters();
    void CloseClick();
    void HelpClick();
    void SpeedButton36Click();

    // ---- window ----
    void FormShow();  // busy counter up, first page, fields bound
    void FormClose(); // busy counter down, the working column's limits back
    bool isShown() const { return m_shown; }

    // ---- hooks ----
    std::function<void()> changed;
    std::function<void()> closeWindow;
    std::function<void(const QString& topic)> showHelp;
    std::function<bool()> printPage;       // false: the printer is unavailable
    std::function<bool()> saveProjectAs;   // Save As; true when saved
    ParameterUndo* undo = nullptr;         // the take-over is one step of the edit history
    std::function<bool()> writeAllToStarter; // "Write to ZRV"
    std::function<void()> openCommunicationSetup;
    std::function<void(int field)> focusField; // a refused value: its box gets the focus

private:
    void fillField(QuickSetupField& f, int column);
    void saveField(const QuickSetupField& f, int column);
    // FLA limits of the values typed so far; the FLA box keeps what the user typed unless clamp.
    void refreshFlaLimits(bool clamp = false);
    // The FLA rows' limits and defaults as the project has them, put back when nothing is taken over.
    void keepFlaLimits();
    void restoreFlaLimits();
    // Commits whatever is still typed but unchecked (a GO by keyboard does not leave the box) and
    // checks the motor FLA against the limits the typed service factor gives. False when a value
    // had to be changed: it is shown, its step opened, and nothing is taken over.
    bool checkBeforeTakeOver();
    bool refuse(int field, const QString& typed);
    void takeOver();
    bool askExit();
    void close();
    void notify();

    Project& m_project;
    Prompter& m_prompter;
    std::vector<QuickSetupField> m_fields;
    std::vector<TPrmEdit> m_edits;
    int m_page = 0;
    bool m_shown = false;
    struct KeptLimits {
        int row;
        TPrmRange range;
        fixed_t defaultValue;
    };
    std::vector<KeptLimits> m_keptLimits;
};

} // namespace zrv
