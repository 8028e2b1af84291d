#pragma once
// How parameter values are shown and entered: limits (temperature-unit ranges, multi-register
// limits), value texts, range hints, pick-list and edit-box contents, the entry checks with their
// step and limit rules, key filtering, the full-load-current and temperature-unit dependencies,
// the row texts of grids and reports, signal value texts and the RTD signal titles.
//
// Everything works on plain data: a "fill" returns what a control shows, a "save" takes what the
// user typed or picked. The windows, the reports and zrv-cli all call these same functions.
// Rows are 1-based; a row number that names no row gives the neutral result (false, 0, empty text)
// and changes nothing, unless said otherwise. Screen texts use the number format passed in (by
// default the user's, see number_format.h); pass NumberFormat::file() for "." and no grouping.
#include "errors.h"
#include "number_format.h"
#include "parameter_table.h"
#include "prompter.h"
#include "records.h"

#include <QString>
#include <optional>
#include <vector>

namespace zrv {

class SignalTable;

// A control bound to a row of the wrong kind, or a pick list with nothing to offer: an error of
// the built-in tables. The program shows the text and ends, as for a failed catalogue check.
class EditorBindingError : public CatalogueBuildError {
public:
    using CatalogueBuildError::CatalogueBuildError;
};

// Edit classes (EDIT_TYPE) that are edited in an edit box; class 1 is the pick list.
bool IsEditBoxClass(int editType);
inline bool IsPickListClass(int editType) { return editType == 1; }

// ---- availability -------------------------------------------------------------------------------
// Shown with a value in column (EnabledInMode); otherwise the control shows "-".
bool ParameterAvailable(const ParameterTable& table, int row, int column);
// Available and not MONITOR_ONLY: the control takes input.
bool ParameterEditable(const ParameterTable& table, int row, int column);
inline const QString kUnavailableText = QStringLiteral("-");

// ---- limits -------------------------------------------------------------------------------------
// Limits in column: Ranges[0]; classes 23 and 25 combine the limits of their register rows as
// words (first row least significant); class 30 takes the range of the selected temperature unit.
fixed_t ParameterMinimum(const ParameterTable& table, int row, int column);
fixed_t ParameterMaximum(const ParameterTable& table, int row, int column);
// Divisor of the row; 1.0 when there is no row.
fixed_t ParameterDivisor(const ParameterTable& table, int row);
// Decimals the values of the row are shown with (from the divisor), 0 to 9.
int ParameterDecimals(const ParameterTable& table, int row);
// Class 30: position of the temperature-units parameter's value (same column) in its own pick
// list, when that position has a range entry in this row; -1 when the choice fails.
int TemperatureRangeIndex(const ParameterTable& table, int row, int column);
// Units text: Ranges[0].Ext; class 30 the units of the chosen range, empty when the choice fails.
QString ParameterUnitsText(const ParameterTable& table, int row, int column);
// Classes with a disabled value: every register row of the value holds DisabledValue in column.
bool HoldsDisabledValue(const ParameterTable& table, int row, int column);

// ---- value texts --------------------------------------------------------------------------------
// First 15 characters, upper case, every character outside blank ! # $ % & ( ) * + - . 0-9 @ A-Z ^ _
// replaced by a blank.
QString SanitizeParameterText(const QString& text);
// value as text: class 10 as HH:MM of the HHMM number (905 -> "09:05"); every other class with
// thousands separators and the row's decimals ("1,234.5").
QString FormatParameterValue(const ParameterTable& table, int row, fixed_t value,
                             const NumberFormat& format = ScreenNumberFormat());
// The text shown for column: DisabledText, the text of a class-24 group, or the formatted value.
QString ParameterValueText(const ParameterTable& table, int row, int column,
                           const NumberFormat& format = ScreenNumberFormat());
// Tooltip of an edit box: "0 to 100 %", "1 to 600 s or Off". Empty for class 24.
QString ParameterRangeHint(const ParameterTable& table, int row, int column,
                           const NumberFormat& format = ScreenNumberFormat());
// "A1-001": page letter, page digit, three-digit row number; "N/A" when there is no row.
QString ParameterCode(const ParameterTable& table, int row);

// ---- pick-list items ----------------------------------------------------------------------------
// First item whose register value equals value (value = register value x 10000), or -1.
int ListItemIndex(const ParameterTable& table, int row, fixed_t value);
// That item's text, empty when none.
QString ListItemText(const ParameterTable& table, int row, fixed_t value);
// For views that show a list value in a control mode (status and trip views): the item text when
// the item is enabled in the mode of column; otherwise ownText, after the warning
// "Parameter setting disabled: " + Title.
QString ListTextInMode(const ParameterTable& table, int row, fixed_t value, int column, const QString& ownText,
                       Prompter& prompter);
inline QString parameterSettingDisabledText(const QString& title)
{
    return QStringLiteral("Parameter setting disabled: ") + title;
}

// ---- pick lists ---------------------------------------------------------------------------------
struct PickListItem {
    QString text;
    int value = -1; // the item's register value; -1 for the "-" of an unavailable row
};
struct PickListFill {
    std::vector<PickListItem> items;
    int selected = -1;      // index into items
    bool enabled = false;   // the control takes input
    bool available = false; // false: the single item "-"
    QString toolTip;        // the selected text
    int dropDownCount = 0;  // lines the drop-down shows: at most 8
};
inline constexpr int kMaxDropDownLines = 8;
// The items of a class-1 row enabled in the mode of column, with the entry of the column's value
// selected. A value that matches no item warns "Parameter setting disabled: " + Title and selects
// the first item. Throws EditorBindingError "Combo tag number is invalid." when row is not a
// class-1 row, and "No enabled items in list." when no item is enabled.
PickListFill FillComboBox(const ParameterTable& table, int row, int column, Prompter& prompter);
// Stores the picked item's register value into column as a user edit. Nothing for an unavailable
// or MONITOR_ONLY row, for -1 (no selection, the "-" item), or for a value that is not an item
// enabled in that mode. Returns whether the value was stored.
bool SaveComboBox(ParameterTable& table, int row, int column, int itemValue);

// ---- edit boxes ---------------------------------------------------------------------------------
struct EditBoxFill {
    QString text;
    QString toolTip;        // the range hint when asked for
    bool enabled = false;   // the control takes input
    bool available = false; // false: the text is "-"
};
// Throws EditorBindingError "Edit tag number is invalid." when row is not an edit-box row.
EditBoxFill FillEditBox(const ParameterTable& table, int row, int column, bool withHint,
                        const NumberFormat& format = ScreenNumberFormat());
// Leaving an edit box: the text the box keeps. Class 24 only sanitises. DisabledText stays.
// Otherwise the text is read as a number (":" dropped for class 10; junk counts as 0), put on the
// step grid of classes 12 and 13 (with the warning "Parameter has to be set in increments of ...")
// and clamped to the limits of column (class 10 compares times of day).
QString CheckEditRange(const ParameterTable& table, int row, int column, const QString& text, Prompter& prompter,
                       const NumberFormat& format = ScreenNumberFormat());
// Stores the box text into column as a user edit: DisabledText in every register row of the value,
// class-24 text two characters per register, class 10 as the HHMM number, classes 23 and 25 as a
// whole number over their registers, others as the number. Nothing for an unavailable or
// MONITOR_ONLY row, or for a text that is not a number. Returns whether a value was stored.
bool SaveEditBox(ParameterTable& table, int row, int column, const QString& text,
                 const NumberFormat& format = ScreenNumberFormat());
// Enter in an edit box (and every scripted entry): CheckEditRange, then SaveEditBox of the result.
struct EditCommit {
    QString text; // what the box shows afterwards
    bool stored = false;
};
EditCommit CommitEditBox(ParameterTable& table, int row, int column, const QString& text, Prompter& prompter,
                         const NumberFormat& format = ScreenNumberFormat());
QString incrementsWarningText(const QString& stepText);

// ---- keys ---------------------------------------------------------------------------------------
inline constexpr char16_t kBackspaceKey = 8;
inline constexpr char16_t kEnterKey = 13;
struct KeyFilterResult {
    QChar key;                  // the key to apply; null when it is dropped
    std::optional<QString> box; // the box's text is replaced by this before the key applies
    bool enter = false;         // Enter: the caller runs CommitEditBox
};
// Class 24: a to z become upper case; only backspace, Enter, blank and the characters that
// SanitizeParameterText keeps pass.
KeyFilterResult FilterTextKey(QChar key);
// Other edit classes: backspace, "-", digits and the decimal separator pass (replacing a shown
// DisabledText); F, I or O put DisabledText into the box of a row with a disabled value; Enter is
// reported; every other key is dropped.
KeyFilterResult FilterNumericKey(const ParameterTable& table, int row, const QString& boxText, QChar key,
                                 const NumberFormat& format = ScreenNumberFormat());

// ---- dependencies -------------------------------------------------------------------------------
// The full-load-current limits of both motors follow the unit maximum current and the service
// factor in column (ParameterTable::ApplyMotorCurrentRanges).
void UpdateMotorFlaLimits(ParameterTable& table, int column);

// Unit identities carried in the Units entry of the temperature-units parameter's items.
enum TemperatureUnit : std::int32_t { tuNone = 0, tuCelsius = 1, tuFahrenheit = 2, tuKelvin = 3 };
// Converts a temperature (rounded half to even to four decimals); unknown units leave it as is.
fixed_t ConvertTemperature(fixed_t value, TemperatureUnit from, TemperatureUnit to);
// The temperature-units parameter changes in column from the item with register value oldValue to
// the one with newValue (values x 10000). When both items carry a unit and they differ, the new
// value is stored and every class-30 value that is not disabled is converted, clamped to its new
// limits and stored as a user edit. Returns whether anything was converted.
bool ConvertTemperatureParameters(ParameterTable& table, int column, fixed_t oldValue, fixed_t newValue);

// ---- rows of grids and reports ------------------------------------------------------------------
// Value sources of FillParameterInfo.
enum ParameterValueSource : int {
    pvsWorking = 0, // ControlModeColumn
    pvsGiven = 2,   // the given value
    pvsRead = 3,    // ReadColumn
    pvsDefault = 4, // DefaultColumn
    pvsEdit = 5,    // EditColumn
};
void FillParameterInfo(const ParameterTable& table, int row, int source, fixed_t given, parameter_info& info,
                       const NumberFormat& format = ScreenNumberFormat());
parameter_info ParameterInfo(const ParameterTable& table, int row, int source, fixed_t given = 0,
                             const NumberFormat& format = ScreenNumberFormat());
// "1001 (03E9h)".
QString RegisterAddressText(std::uint16_t address);

// ---- signals ------------------------------------------------------------------------------------
// The shown value of a signal row: a time signal as its time (the signal table's rule), every
// other signal as the number with the signal's decimals in the given format.
QString FormatSignalValue(SignalTable& table, int row, bool demo, const NumberFormat& format = ScreenNumberFormat());
// Parameter roles reached through the signal table (status and trip views) show their values and
// units by the rules of this file.
void InstallParameterPresentation(SignalTable& table, const ParameterTable& parameters);

// The RTD temperature signals take their titles from the "RTD #n Description" parameters:
// "MOTOR BRG DE (RTD #1)"; an empty description gives the signal's own title back.
void ApplyRtdSignalTitles(const ParameterTable& parameters, SignalTable& table);

} // namespace zrv
