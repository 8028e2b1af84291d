#pragma once
// The page editor (TGroupPrm2) without widgets: which controls it shows for a parameter, what
// they hold, the entry rules while editing, "&Default", saving into the project, and the single
// write to the starter when online. Edits live in EditColumn until they are saved.
//
// The window shows pages() and controls(), forwards typing, keys, leaving a control and the
// buttons to the methods below, and re-reads the controls after each call (changed()).
#include "project.h"
#include "prompter.h"
#include "value_presentation.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zrv {

// What the single write needs from the link and the transfer. The program passes the real link;
// tests pass a scripted one.
class SingleWriteLink {
public:
    virtual ~SingleWriteLink() = default;
    // Opens the link with the stored settings without asking; ProjectState::Online follows.
    virtual void connectWithStoredSettings() = 0;
    // The communication setup window; afterwards the network bar is shown only for a multi-drop link.
    virtual void showCommunicationSetup() = 0;
    // Model, firmware and control mode of the starter against the project (asking where allowed).
    virtual bool CheckBeforeSingleWrite(bool checkControlMode) = 0;
    // One parameter and its continuation rows from column, committed to non-volatile memory.
    virtual bool WriteSingleParameter(int row, int column) = 0;
    // Several parameters (each with its continuation rows) from column after one access code,
    // committed once for all.
    virtual bool WriteParameterList(const std::vector<int>& rows, int column) = 0;
};

inline const QString kPageEditorTitle = QStringLiteral("Parameter Overview");
inline const QString kPageEditorHelpTopic = QStringLiteral("Edit_Parameters");
inline const QString kSettingChangeQuestion = QStringLiteral("Setting will now be changed, continue?");
inline const QString kCannotChangeParameterText = QStringLiteral("This parameter cannot be changed through this program.");
inline const QString kAdvancedPermissionText = QStringLiteral(
    "You currently do not have permission to edit/transmit parameter in the advanced parameter group.\r"
    "Check the \"Edit/View advanced parameters\" checkbox to enable this feature.");
inline const QString kGoOnlineQuestion = QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?");
inline const QString kPrinterUnavailableText = QStringLiteral("The selected printer is currently unavailable.");

// One control of the editor with what it shows (the TPrmEdit record and its control's state).
struct EditorControl {
    enum Kind { ComboBox, EditBox };
    Kind kind = EditBox;
    int Index = 0;     // the parameter's row
    QString Name;      // "Edt_12" / "Cmb_12"
    QString UnitsName; // "Ext_12" (edit boxes)
    QString title;
    QString parameterId; // "F001"
    QString address;     // "1001 (03E9h)"
    bool highlighted = false; // the title in red (opened from the configuration window)
    QString units;     // the units label
    QString defaultText; // the default as shown ("100 Amps", "B")
    int unitsTag = 0;  // ENGINEERING of the row
    bool enabled = false;
    bool available = false;
    QString toolTip;
    // edit box
    QString text;
    int maxLength = 6;  // characters that can be typed
    int width = 100;    // nominal width in points
    bool pending = false; // typed into since the last range check
    // pick list
    std::vector<PickListItem> items;
    int selected = -1;
    int dropDownCount = 0;

    bool isEditBox() const { return kind == EditBox; }
    // Register value of the selected item; -1 when none.
    int selectedValue() const
    {
        return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(selected)].value
                                                                           : -1;
    }
};

struct EditorPage {
    QString name;          // "GROUP_A1"
    QString caption;       // " Page 1: Basic Configuration "
    QString scrollBoxName; // "SCROLLBOX_A1"
};

class PageEditor {
public:
    static constexpr int kMaxControls = 1000;

    PageEditor(Project& project, Prompter& prompter, SingleWriteLink* link = nullptr);
    void setLink(SingleWriteLink* link) { m_link = link; }
    SingleWriteLink* link() const { return m_link; }

    // ---- filling ----
    void FillControls(int row, bool highlight);
    QString windowTitle() const { return m_title; }
    const std::vector<EditorPage>& pages() const { return m_pages; }
    int activePage() const { return m_activePage; }
    const std::vector<EditorControl>& EditorControlList() const { return m_controls; }
    const EditorControl* control(int row) const;
    bool empty() const { return m_controls.empty(); }
    int editedRow() const { return m_writeTag; }

    // ---- buttons ----
    bool online() const { return m_project.state.Online; }
    bool saveButtonVisible() const { return !online(); }
    bool writeButtonVisible() const { return online(); }
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    int writeButtonTag() const { return m_writeTag; }

    // ---- editing ----
    // The text of an edit box as the user typed it.
    void editTextChanged(int row, const QString& text);
    struct KeyOutcome {
        QChar key;                  // the key to type; null when dropped
        std::optional<QString> box; // replaces the box's text before the key applies
        bool enter = false;         // Enter: the range check ran
    };
    // A key typed into an edit box that shows boxText (KeyLock).
    KeyOutcome KeyLock(int row, const QString& boxText, QChar key);
    // Leaving an edit box: the range check, the store into EditColumn, the dependent refresh.
    void CheckRange(int row);
    // A pick list's selection changed (its tooltip follows).
    void UpdateDependencies_Field(int row, int index);
    // Leaving a pick list: its value into EditColumn, the dependent refresh.
    void CheckRange_ComboBox(int row);

    void btnDefaultClick();
    // Both return true when the editor closed.
    bool SavePrmButtonClick();
    bool WriteToDriveClick();
    void ESCCANCELClick();
    void Help_ButtonClick();
    void Print_ButtonClick();

    // ---- window ----
    void FormShow();  // raises the busy counter while the editor is shown
    void FormClose(); // lowers it
    void FormDeactivate(); // another window of the program became active: close without saving
    bool isShown() const { return m_shown; }

    // ---- hooks ----
    std::function<void()> closeWindow;
    std::function<void()> changed;
    std::function<void(const QString& topic)> showHelp;
    std::function<bool()> printPage; // false: the printer is unavailable

    // The single write of a row (the write button's step), also for callers without a window.
    bool writeParameterToStarter(int row);

private:
    EditorControl* controlFor(int row);
    void fillControl(EditorControl& c, int column, bool withHint);
    void saveControl(const EditorControl& c, int column);
    void refreshDependencies();
    void convertTemperatureUnits();
    void commitPendingEdits();
    void saveControls();
    bool confirmChange();
    void close();
    void notify();

    Project& m_project;
    Prompter& m_prompter;
    SingleWriteLink* m_link = nullptr;
    QString m_title = kPageEditorTitle;
    std::vector<EditorPage> m_pages;
    std::vector<EditorControl> m_controls;
    int m_activePage = 0;
    int m_writeTag = 0;
    bool m_buttonsEnabled = true;
    bool m_shown = false;
};

} // namespace zrv
