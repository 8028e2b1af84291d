/*
 * Turns parameter-table rows into what the editors show and accept: availability, limits, units,
 * value texts, pick-list contents, range checks, stores, key filtering, temperature-unit
 * conversion, report rows and signal texts. Values are fixed_t numbers scaled by kFixedOne, read
 * from and written to a ParameterTable column that the caller passes in. A control is filled with
 * FillComboBox or FillEditBox. Its keys go through FilterTextKey or FilterNumericKey. Leaving an
 * edit box runs CommitEditBox, which checks the text with CheckEditRange and then stores it with
 * SaveEditBox. Limits come from limitOf, so clamping, hints and report rows all use the same
 * ranges.
 */
#include "value_presentation.h"

#include "signal_table.h"

#include <algorithm>
#include <limits>

namespace zrv {

namespace {

// Columns 0 to 4 are control modes themselves. Any other column, such as the read, default or edit
// column, is judged against the table's current ControlModeColumn.
int modeOfColumn(const ParameterTable& t, int column)
{
    return (column >= 0 && column <= 4) ? column : t.state().ControlModeColumn;
}

bool validColumn(int column) { return column >= 0 && column < kValueColumns; }

// Rows of a value: the row and, for multi-register classes, its continuation rows.
int spanOf(const ParameterTable& t, int row)
{
    // Returns 0 for a missing row and 1 for a single-register value. Multi-register classes and
    // the text class 24 cover the table's register span.
    const PRM_REC* r = t.row(row);
    if (!r)
        return 0;
    const int type = r->EDIT_TYPE;
    return (typeIsMultiRegister(type) || type == 24) ? t.registerSpan(row) : 1;
}

// Returns null when the row has no ranges, and its limits then read as 0. Class 30 picks the range
// whose index matches the selected temperature-units item, and falls back to the first range when
// that item is unknown.
const TPrmRange* chosenRange(const ParameterTable& t, int row, int column)
{
    const PRM_REC* r = t.row(row);
    if (!r || r->Range_Step.Ranges.empty())
        return nullptr;
    if (r->EDIT_TYPE == 30) {
        const int i = TemperatureRangeIndex(t, row, column);
        if (i >= 0)
            return &r->Range_Step.Ranges[static_cast<std::size_t>(i)];
    }
    return &r->Range_Step.Ranges.front();
}

fixed_t limitOf(const ParameterTable& t, int row, int column, bool maximum)
{
    const PRM_REC* r = t.row(row);
    if (!r)
        return 0;
    // The head row of a multi-register value takes the table's combined limits over all its
    // registers. Continuation rows and single-register rows use their own range.
    if (typeIsMultiRegister(r->EDIT_TYPE) && !r->IsContinuation)
        return maximum ? t.ValueMaximum(row) : t.ValueMinimum(row);
    const TPrmRange* range = chosenRange(t, row, column);
    if (!range)
        return 0;
    return maximum ? range->Maximum : range->Minimum;
}

// Accepts space, '!', '#' to '&', '(' to '+', '-', '.', digits, '@' to 'Z', '^' and '_'. Lowercase
// letters are not in the set, so callers upper-case first.
bool allowedTextChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'!' || (u >= u'#' && u <= u'&') || (u >= u'(' && u <= u'+') || u == u'-'
        || u == u'.' || (u >= u'0' && u <= u'9') || (u >= u'@' && u <= u'Z') || u == u'^' || u == u'_';
}

bool hasDisabledValue(const PRM_REC& r) { return typeHasDisabledValue(r.EDIT_TYPE); }

bool isDisabledText(const PRM_REC& r, const QString& text)
{
    return hasDisabledValue(r) && text == r.DisabledText;
}

// Unparsable text becomes 0, and CheckEditRange then clamps it. With limits 1 to 100, "abc" ends
// up as 1.
fixed_t parsedOrZero(const QString& text, const NumberFormat& format)
{
    return ParseNumber(text, format).value_or(0);
}

// Time text is typed as "12:30" but parsed as the HHMM number 1230.
QString withoutColons(QString text)
{
    text.remove(u':');
    return text;
}

// Example: 1230 gives 12*60+30 = 750 minutes.
std::int64_t minutesOfHhmm(std::int64_t hhmm) { return (hhmm / 100) * 60 + hhmm % 100; }

// Class 10: clamps on the times of day the HHMM numbers stand for.
fixed_t clampTimeOfDay(fixed_t value, fixed_t minimum, fixed_t maximum)
{
    // Comparing minutes rather than raw HHMM numbers keeps the comparison right for malformed
    // entries. For example, 1275 is 795 minutes and comes back as 1315.
    const std::int64_t t = minutesOfHhmm(value / kFixedOne);
    const std::int64_t tMin = minutesOfHhmm(minimum / kFixedOne);
    const std::int64_t tMax = minutesOfHhmm(maximum / kFixedOne);
    std::int64_t chosen = t;
    // Example: 2359 against a maximum of 2300 gives 1439 > 1380 minutes, so 1380 is kept and
    // returned as 2300.
    if (t > tMax)
        chosen = tMax;
    else if (t < tMin)
        chosen = tMin;
    if (chosen < 0)
        return minimum;
    // Converts the minutes back to HHMM. The hour wraps modulo 24, and the result is scaled back
    // by kFixedOne.
    return (((chosen / 60) % 24) * 100 + chosen % 60) * kFixedOne;
}

fixed_t clampToLimits(const ParameterTable& t, int row, int column, fixed_t value)
{
    const PRM_REC* r = t.row(row);
    // The public limit functions are used here, so temperature ranges and combined multi-register
    // limits apply to every clamp.
    const fixed_t mn = ParameterMinimum(t, row, column), mx = ParameterMaximum(t, row, column);
    if (r && r->EDIT_TYPE == 10)
        return clampTimeOfDay(value, mn, mx);
    if (value > mx)
        return mx;
    if (value < mn)
        return mn;
    return value;
}

bool itemEnabledInMode(const DESC_REC& l, int item, int mode)
{
    // False for item -1 (no list match), for any out-of-range item and for any mode outside 0 to
    // 4.
    return item >= 0 && item < l.TOTAL && mode >= 0 && mode < 5
        && l.ENABLE_A[static_cast<std::size_t>(item)][static_cast<std::size_t>(mode)];
}

} // namespace

bool IsEditBoxClass(int t)
{
    switch (t) {
    case 0: case 10: case 11: case 12: case 13: case 23: case 24: case 25: case 30:
        return true;
    default:
        return false;
    }
}

// ---- availability ---------------------------------------------------------------------------------

bool ParameterAvailable(const ParameterTable& t, int row, int column)
{
    // A row is available only when it exists, the column is a value column and the table enables
    // the row in that column.
    return t.row(row) && validColumn(column) && t.EnabledInMode(row, column);
}

bool ParameterEditable(const ParameterTable& t, int row, int column)
{
    // Editable adds one condition to available: the row is not monitor-only.
    return ParameterAvailable(t, row, column) && !t.row(row)->MONITOR_ONLY;
}

// ---- limits -------------------------------------------------------------------------------------

fixed_t ParameterMinimum(const ParameterTable& t, int row, int column) { return limitOf(t, row, column, false); }

fixed_t ParameterMaximum(const ParameterTable& t, int row, int column) { return limitOf(t, row, column, true); }

fixed_t ParameterDivisor(const ParameterTable& t, int row)
{
    const PRM_REC* r = t.row(row);
    // A missing row gets the divisor kFixedOne.
    return r ? r->Range_Step.Divisor : kFixedOne;
}

int ParameterDecimals(const ParameterTable& t, int row)
{
    return t.row(row) ? DecimalsOfDivisor(ParameterDivisor(t, row)) : 0;
}

int TemperatureRangeIndex(const ParameterTable& t, int row, int column)
{
    // Reads the temperature-units setting in the same column and uses its list-item position as
    // the range index. Returns -1 when there is no units row, the column is invalid, the value is
    // not in the list, or the row has fewer ranges than that position.
    const PRM_REC* r = t.row(row);
    const int unitsRow = t.roleRow(deiTemperatureUnits);
    if (!r || unitsRow < 0 || !validColumn(column))
        return -1;
    const fixed_t v = t.GetValue(unitsRow, column);
    const int i = ListItemIndex(t, unitsRow, v);
    if (i < 0 || i >= static_cast<int>(r->Range_Step.Ranges.size()))
        return -1;
    return i;
}

QString ParameterUnitsText(const ParameterTable& t, int row, int column)
{
    const PRM_REC* r = t.row(row);
    if (!r || r->Range_Step.Ranges.empty())
        return {};
    // A temperature row with unknown units shows no units rather than those of its first range.
    if (r->EDIT_TYPE == 30) {
        const int i = TemperatureRangeIndex(t, row, column);
        return i >= 0 ? r->Range_Step.Ranges[static_cast<std::size_t>(i)].Ext : QString();
    }
    return r->Range_Step.Ranges.front().Ext;
}

bool HoldsDisabledValue(const ParameterTable& t, int row, int column)
{
    const PRM_REC* r = t.row(row);
    if (!r || !validColumn(column) || !hasDisabledValue(*r))
        return false;
    // Every register row of the span must hold DisabledValue. A two-register value with only one
    // word disabled counts as not disabled.
    const int span = spanOf(t, row);
    for (int k = 0; k < span; ++k)
        if (t.row(row + k)->Value_Index[static_cast<std::size_t>(column)] != r->DisabledValue)
            return false;
    return true;
}

// ---- value texts --------------------------------------------------------------------------------

QString SanitizeParameterText(const QString& text)
{
    // Keeps at most 15 characters, upper-cased, with any character outside the allowed set
    // replaced by a space. For example, "ab,c" gives "AB C".
    QString out = text.left(15).toUpper();
    for (QChar& c : out)
        if (!allowedTextChar(c))
            c = u' ';
    return out;
}

QString FormatParameterValue(const ParameterTable& t, int row, fixed_t value, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    if (!r)
        return {};
    if (r->EDIT_TYPE == 10) {
        // Hours come from (v % 10000) / 100 and minutes from v % 100, each padded to two digits.
        // For example, 930 gives "09:30".
        const std::int64_t v = value / kFixedOne;
        return QString::asprintf("%.2lld:%.2lld", static_cast<long long>((v % 10000) / 100),
                                 static_cast<long long>(v % 100));
    }
    return FormatNumber(value, ParameterDecimals(t, row), format);
}

QString ParameterValueText(const ParameterTable& t, int row, int column, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    if (!r || !validColumn(column))
        return {};
    // The disabled check comes first, so a disabled text-class value shows DisabledText rather
    // than its register text.
    if (HoldsDisabledValue(t, row, column))
        return r->DisabledText;
    if (r->EDIT_TYPE == 24)
        return SanitizeParameterText(t.GetText(row, column));
    return FormatParameterValue(t, row, t.GetValue(row, column), format);
}

QString ParameterRangeHint(const ParameterTable& t, int row, int column, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    if (!r || r->EDIT_TYPE == 24)
        return {};
    // The hint reads "minimum to maximum", then the units when there are any, then " or " and
    // DisabledText when the class has a disabled value. Text rows get no hint.
    QString hint = FormatParameterValue(t, row, ParameterMinimum(t, row, column), format) + QStringLiteral(" to ")
        + FormatParameterValue(t, row, ParameterMaximum(t, row, column), format);
    const QString units = ParameterUnitsText(t, row, column);
    if (!units.isEmpty())
        hint += u' ' + units;
    if (hasDisabledValue(*r))
        hint += QStringLiteral(" or ") + r->DisabledText;
    return hint;
}

QString ParameterCode(const ParameterTable& t, int row)
{
    const PRM_REC* r = t.row(row);
    if (!r)
        return QStringLiteral("N/A");
    // The parameter number is padded to three digits. For example, PRMNUM 7 ends in "-007".
    return QString(r->Menu) + QString(r->Menu_Sub) + u'-' + QString::number(r->PRMNUM).rightJustified(3, u'0');
}

// ---- pick-list items ----------------------------------------------------------------------------

int ListItemIndex(const ParameterTable& t, int row, fixed_t value)
{
    const PRM_REC* r = t.row(row);
    if (!r)
        return -1;
    const DESC_REC& l = r->ValueSTR;
    // Compares the item values scaled by kFixedOne, so a fractional value never matches. The first
    // matching item is returned.
    for (int i = 0; i < l.TOTAL; ++i)
        if (static_cast<fixed_t>(l.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne == value)
            return i;
    return -1;
}

QString ListItemText(const ParameterTable& t, int row, fixed_t value)
{
    const int i = ListItemIndex(t, row, value);
    // Empty text when the value is not in the list.
    return i < 0 ? QString() : t.row(row)->ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
}

QString ListTextInMode(const ParameterTable& t, int row, fixed_t value, int column, const QString& ownText,
                       Prompter& prompter)
{
    const PRM_REC* r = t.row(row);
    if (!r)
        return ownText;
    // When the item is missing or disabled in the column's mode, a warning is shown and the
    // caller's own text is returned.
    const int i = ListItemIndex(t, row, value);
    if (itemEnabledInMode(r->ValueSTR, i, modeOfColumn(t, column)))
        return r->ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
    prompter.warning(parameterSettingDisabledText(r->Title));
    return ownText;
}

// ---- pick lists ---------------------------------------------------------------------------------

PickListFill FillComboBox(const ParameterTable& t, int row, int column, Prompter& prompter)
{
    const PRM_REC* r = t.row(row);
    // Only pick-list classes may be bound to a combo box. Anything else throws.
    if (!r || !IsPickListClass(r->EDIT_TYPE))
        throw EditorBindingError(QStringLiteral("Combo tag number is invalid."));
    PickListFill fill;
    fill.enabled = ParameterEditable(t, row, column);
    fill.available = ParameterAvailable(t, row, column);
    // An unavailable parameter shows a single placeholder item with value -1, selected, so
    // selectedValue-style readers get -1.
    if (!fill.available) {
        fill.items.push_back({kUnavailableText, -1});
        fill.selected = 0;
        fill.toolTip = kUnavailableText;
        fill.dropDownCount = 1;
        return fill;
    }
    const DESC_REC& l = r->ValueSTR;
    const int mode = modeOfColumn(t, column);
    const fixed_t value = t.GetValue(row, column);
    for (int i = 0; i < l.TOTAL; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Items with empty text or disabled in the column's mode are left out, so item positions
        // differ from the list's own indices.
        if (l.STRARRAY[k].isEmpty() || !itemEnabledInMode(l, i, mode))
            continue;
        fill.items.push_back({l.STRARRAY[k], l.TRVALUE[k]});
        if (static_cast<fixed_t>(l.TRVALUE[k]) * kFixedOne == value)
            fill.selected = static_cast<int>(fill.items.size()) - 1; // the last match wins
    }
    if (fill.items.empty())
        throw EditorBindingError(QStringLiteral("No enabled items in list."));
    // A stored value that matches no shown item gives a warning and falls back to the first shown
    // item. The table itself is left unchanged.
    if (fill.selected < 0) {
        prompter.warning(parameterSettingDisabledText(r->Title));
        fill.selected = 0;
    }
    fill.toolTip = fill.items[static_cast<std::size_t>(fill.selected)].text;
    // The drop-down height is capped at kMaxDropDownLines.
    fill.dropDownCount = std::min(kMaxDropDownLines, static_cast<int>(fill.items.size()));
    return fill;
}

bool SaveComboBox(ParameterTable& t, int row, int column, int itemValue)
{
    const PRM_REC* r = t.row(row);
    // List values are 16-bit, so a value outside 0 to 0xFFFF, including the -1 placeholder, is
    // refused before the lookup.
    if (!r || !IsPickListClass(r->EDIT_TYPE) || !ParameterEditable(t, row, column) || itemValue < 0
        || itemValue > 0xFFFF)
        return false;
    const int item = r->ValueSTR.indexOfValue(static_cast<std::uint16_t>(itemValue));
    // Refuses any value whose item is missing or disabled in the column's mode, so the table only
    // takes values that the list could show.
    if (!itemEnabledInMode(r->ValueSTR, item, modeOfColumn(t, column)))
        return false;
    t.SetValue(row, column, static_cast<fixed_t>(itemValue) * kFixedOne, true);
    return true;
}

// ---- edit boxes ---------------------------------------------------------------------------------

EditBoxFill FillEditBox(const ParameterTable& t, int row, int column, bool withHint, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    // Only edit-box classes may be bound. Anything else throws.
    if (!r || !IsEditBoxClass(r->EDIT_TYPE))
        throw EditorBindingError(QStringLiteral("Edit tag number is invalid."));
    EditBoxFill fill;
    fill.enabled = ParameterEditable(t, row, column);
    fill.available = ParameterAvailable(t, row, column);
    // An unavailable parameter shows the placeholder text with no tool tip.
    if (!fill.available) {
        fill.text = kUnavailableText;
        return fill;
    }
    fill.text = ParameterValueText(t, row, column, format);
    if (withHint)
        fill.toolTip = ParameterRangeHint(t, row, column, format);
    return fill;
}

QString incrementsWarningText(const QString& stepText)
{
    return QStringLiteral("Parameter has to be set in increments of ") + stepText
        + QStringLiteral(", the value entered will be automatically adjusted.");
}

// Returns the text the box should show after the check. It stores nothing; CommitEditBox stores
// afterwards.
QString CheckEditRange(const ParameterTable& t, int row, int column, const QString& text, Prompter& prompter,
                       const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    if (!r || !validColumn(column))
        return text;
    // The text class is only sanitized, and DisabledText passes unchanged.
    if (r->EDIT_TYPE == 24)
        return SanitizeParameterText(text);
    if (isDisabledText(*r, text))
        return text;
    fixed_t value = parsedOrZero(r->EDIT_TYPE == 10 ? withoutColons(text) : text, format);
    // Classes 12 and 13 with a nonzero StepSize are moved onto the step grid through
    // divRoundHalfEven. A value off the grid gives one warning naming the step, and the grid value
    // is kept.
    if ((r->EDIT_TYPE == 12 || r->EDIT_TYPE == 13) && r->StepSize != 0) {
        const std::int64_t n = divRoundHalfEven(value, r->StepSize);
        const fixed_t onGrid = n * r->StepSize;
        if (onGrid != value) {
            prompter.warning(incrementsWarningText(FormatNumber(r->StepSize, ParameterDecimals(t, row), format)));
            value = onGrid;
        }
    }
    // Clamping runs after the step snap, so a snapped value past a limit still ends inside it.
    value = clampToLimits(t, row, column, value);
    return FormatParameterValue(t, row, value, format);
}

bool SaveEditBox(ParameterTable& t, int row, int column, const QString& text, const NumberFormat& format)
{
    const PRM_REC* r = t.row(row);
    // Returns false, with the table unchanged, for a missing row, a non-edit class or a row that
    // is not editable.
    if (!r || !IsEditBoxClass(r->EDIT_TYPE) || !ParameterEditable(t, row, column))
        return false;
    if (isDisabledText(*r, text)) {
        // SetValue spreads the disabled value over every register row of a multi-register value.
        t.SetValue(row, column, r->DisabledValue, true);
        return true;
    }
    if (r->EDIT_TYPE == 24) {
        t.SetText(row, column, SanitizeParameterText(text), true);
        return true;
    }
    const auto parsed = ParseNumber(r->EDIT_TYPE == 10 ? withoutColons(text) : text, format);
    // Unparsable text stores nothing. Unlike CheckEditRange, it is not treated as 0.
    if (!parsed)
        return false;
    fixed_t value = *parsed;
    // Integer division drops the fraction, toward zero, before the clamp to the 32-bit range. For
    // example, 3.7 is stored as 3.
    if (typeIsMultiRegister(r->EDIT_TYPE)) {
        // A whole 32-bit number, split into the register words by SetValue.
        const std::int64_t whole = std::clamp<std::int64_t>(value / kFixedOne, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max());
        value = whole * kFixedOne;
    }
    t.SetValue(row, column, value, true);
    return true;
}

EditCommit CommitEditBox(ParameterTable& t, int row, int column, const QString& text, Prompter& prompter,
                         const NumberFormat& format)
{
    EditCommit c;
    // The check runs first, so only the corrected text is stored. When stored is false, the box
    // still shows the checked text but the table keeps its old value.
    c.text = CheckEditRange(t, row, column, text, prompter, format);
    c.stored = SaveEditBox(t, row, column, c.text, format);
    return c;
}

// ---- keys ---------------------------------------------------------------------------------------

KeyFilterResult FilterTextKey(QChar key)
{
    KeyFilterResult res;
    // Enter only reports enter; the key itself stays null.
    if (key.unicode() == kEnterKey) {
        res.enter = true;
        return res;
    }
    if (key >= u'a' && key <= u'z')
        key = key.toUpper();
    // Backspace and allowed characters pass after upper-casing. Every other key comes back null
    // and is dropped.
    if (key.unicode() == kBackspaceKey || allowedTextChar(key))
        res.key = key;
    return res;
}

KeyFilterResult FilterNumericKey(const ParameterTable& t, int row, const QString& boxText, QChar key,
                                 const NumberFormat& format)
{
    KeyFilterResult res;
    const PRM_REC* r = t.row(row);
    if (key.unicode() == kEnterKey) {
        res.enter = true;
        return res;
    }
    // Only the decimal point of the given format counts. Any other separator is dropped.
    const bool passes = key.unicode() == kBackspaceKey || key == u'-' || (key >= u'0' && key <= u'9')
        || key == format.decimalPoint;
    if (passes) {
        // When the box shows DisabledText, it is emptied first, so the typed digit replaces the
        // word instead of being appended.
        if (r && boxText == r->DisabledText)
            res.box = QString();
        res.key = key;
        return res;
    }
    const QChar upper = key.toUpper();
    if (r && hasDisabledValue(*r) && (upper == u'F' || upper == u'I' || upper == u'O'))
        res.box = r->DisabledText;
    return res;
}

// ---- dependencies -------------------------------------------------------------------------------

void UpdateMotorFlaLimits(ParameterTable& t, int column)
{
    t.ApplyMotorCurrentRanges(column);
}

fixed_t ConvertTemperature(fixed_t value, TemperatureUnit from, TemperatureUnit to)
{
    auto known = [](TemperatureUnit u) { return u == tuCelsius || u == tuFahrenheit || u == tuKelvin; };
    // Same, unknown or mixed-in unknown units return the value unchanged.
    if (from == to || !known(from) || !known(to))
        return value;
    constexpr fixed_t kFreezingF = 32 * kFixedOne;
    constexpr fixed_t kZeroK = 2731500; // 273.15
    // Celsius as num / den, so that the result is rounded once.
    __int128 num = value, den = 1;
    if (from == tuFahrenheit) {
        num = (static_cast<__int128>(value) - kFreezingF) * 5;
        den = 9;
    } else if (from == tuKelvin) {
        num = static_cast<__int128>(value) - kZeroK;
    }
    if (to == tuFahrenheit) {
        num = num * 9 + static_cast<__int128>(kFreezingF) * den * 5;
        den *= 5;
    } else if (to == tuKelvin) {
        num += static_cast<__int128>(kZeroK) * den;
    }
    // Rounded half to even; temperatures stay far inside 64 bits.
    const bool negative = num < 0;
    __int128 mag = negative ? -num : num;
    __int128 q = mag / den, rem = mag % den;
    // Rounds the magnitude and then restores the sign, so negative and positive results round the
    // same way.
    if (rem * 2 > den || (rem * 2 == den && (q % 2 != 0)))
        ++q;
    return static_cast<fixed_t>(negative ? -q : q);
}

bool ConvertTemperatureParameters(ParameterTable& t, int column, fixed_t oldValue, fixed_t newValue)
{
    const int unitsRow = t.roleRow(deiTemperatureUnits);
    // Returns false, changing nothing, when there is no units row, the column is invalid, either
    // units value is not a list item, either unit is tuNone, or the units are the same.
    if (unitsRow < 0 || !validColumn(column))
        return false;
    const DESC_REC& l = t.row(unitsRow)->ValueSTR;
    const int oldItem = ListItemIndex(t, unitsRow, oldValue), newItem = ListItemIndex(t, unitsRow, newValue);
    if (oldItem < 0 || newItem < 0)
        return false;
    const auto from = static_cast<TemperatureUnit>(l.Units[static_cast<std::size_t>(oldItem)]);
    const auto to = static_cast<TemperatureUnit>(l.Units[static_cast<std::size_t>(newItem)]);
    if (from == tuNone || to == tuNone || from == to)
        return false;
    // The new units are stored before the loop. That way clampToLimits, through
    // TemperatureRangeIndex, clamps each converted value to the range of the new units, not the
    // old ones.
    t.SetValue(unitsRow, column, newValue, true);
    for (int n = 1; n <= t.count(); ++n) {
        const PRM_REC* r = t.row(n);
        // Only head rows of class 30 are converted. Rows holding their disabled value are left as
        // they are.
        if (r->EDIT_TYPE != 30 || r->IsContinuation)
            continue;
        const fixed_t v = t.GetValue(n, column);
        if (v == r->DisabledValue)
            continue;
        t.SetValue(n, column, clampToLimits(t, n, column, ConvertTemperature(v, from, to)), true);
    }
    return true;
}

// ---- rows of grids and reports ------------------------------------------------------------------

QString RegisterAddressText(std::uint16_t address)
{
    // For example, 256 gives "256 (0100h)".
    return QString::number(address) + QStringLiteral(" (")
        + QString::number(address, 16).toUpper().rightJustified(4, u'0') + QStringLiteral("h)");
}

void FillParameterInfo(const ParameterTable& t, int row, int source, fixed_t given, parameter_info& info,
                       const NumberFormat& format)
{
    // The record is reset first, so a missing row leaves an empty record.
    info = parameter_info{};
    const PRM_REC* r = t.row(row);
    if (!r)
        return;
    const int modeColumn = t.state().ControlModeColumn;
    const int decimals = ParameterDecimals(t, row);
    info.Prm_Number = r->PARAMETER_ID;
    info.Prm_Title = r->Title;
    info.Prm_Addr = RegisterAddressText(r->PRMADDR);
    info.Prm_Display = r->MONITOR_ONLY ? 2 : 1;
    info.Number_of_Digits = decimals;
    info.Prm_Multiplier = Fixed(r->Range_Step.Divisor).toDouble();

    int column = -1;
    // Each source maps to a column. pvsGiven uses the given number instead. Any other source gives
    // value 0 and the text "0".
    switch (source) {
    case pvsWorking: column = modeColumn; break;
    case pvsRead: column = ReadColumn; break;
    case pvsDefault: column = DefaultColumn; break;
    case pvsEdit: column = EditColumn; break;
    default: break;
    }
    const bool known = column >= 0 || source == pvsGiven;
    const fixed_t value = column >= 0 ? t.GetValue(row, column) : (source == pvsGiven ? given : 0);

    QString text = known ? FormatNumber(value, decimals, format) : QStringLiteral("0");
    bool disabled = false;
    // A disabled value shows DisabledText, except for pvsEdit, where the number stays. Text-class
    // rows show their register text in place of a number.
    if (source == pvsWorking || source == pvsRead) {
        disabled = HoldsDisabledValue(t, row, column);
        if (!disabled && r->EDIT_TYPE == 24)
            text = ParameterValueText(t, row, column, format);
    } else if (source == pvsGiven) {
        disabled = hasDisabledValue(*r) && given == r->DisabledValue;
        if (!disabled && r->EDIT_TYPE == 24)
            text = ParameterValueText(t, row, modeColumn, format);
    } else if (source == pvsDefault) {
        disabled = hasDisabledValue(*r) && value == r->DisabledValue;
        if (!disabled && r->EDIT_TYPE == 24)
            text = ParameterValueText(t, row, DefaultColumn, format);
    } else if (source == pvsEdit) {
        disabled = HoldsDisabledValue(t, row, column); // the number stays; only the units go
    }
    if (disabled && source != pvsEdit)
        text = r->DisabledText;
    info.Prm_Value = text;
    info.Prm_Actual_Value = text;
    info.PrmRealActualValue = Fixed(value).toDouble();

    // The units of a disabled value would read "Off sec"; they are left out with it.
    info.Prm_Unit = disabled ? QString() : ParameterUnitsText(t, row, modeColumn);
    info.Prm_Unit_wSp = info.Prm_Unit.isEmpty() ? QString() : u' ' + info.Prm_Unit;

    const DESC_REC& l = r->ValueSTR;
    const std::int64_t whole = value / kFixedOne;
    int counted = 0;
    for (int i = 0; i < l.TOTAL; ++i) {
        const fixed_t itemValue = static_cast<fixed_t>(l.TRVALUE[static_cast<std::size_t>(i)]) * kFixedOne;
        // Prm_Select_Index counts only items inside the row's limits. For example, with items 0,
        // 1, 2 and a minimum of 1, value 2 gives index 1. Prm_Info stays empty when no item
        // matches.
        if (itemValue < r->minimum() || itemValue > r->maximum())
            continue;
        if (l.TRVALUE[static_cast<std::size_t>(i)] == whole) {
            info.Prm_Info = l.STRARRAY[static_cast<std::size_t>(i)];
            info.Prm_Select_Index = counted;
            break;
        }
        ++counted;
    }

    // The limits the value is held to (combined over the registers of classes 23 and 25).
    info.strMinValue = FormatParameterValue(t, row, ParameterMinimum(t, row, modeColumn), format);
    info.strMaxValue = FormatParameterValue(t, row, ParameterMaximum(t, row, modeColumn), format);
    // Joins the shown fields with spaces, so a search can match on number, title, value, units or
    // item text.
    info.Prm_Search_Str = info.Prm_Number + u' ' + info.Prm_Title + u' ' + info.Prm_Value + u' ' + info.Prm_Unit
        + u' ' + info.Prm_Info;
}

parameter_info ParameterInfo(const ParameterTable& t, int row, int source, fixed_t given, const NumberFormat& format)
{
    parameter_info info;
    FillParameterInfo(t, row, source, given, info, format);
    return info;
}

// ---- signals ------------------------------------------------------------------------------------

QString FormatSignalValue(SignalTable& s, int row, bool demo, const NumberFormat& format)
{
    const PRM_REC* r = s.row(row);
    if (!r)
        return {};
    // Times have one form whatever the number format; the signal table owns that rule.
    const bool time = (r->EDIT_TYPE == scTime || r->EDIT_TYPE == scMultiRegisterTime) && r->TimeFormat != tifNone;
    // Time signals with a time format take the signal table's own text. All others are numbers
    // with the signal's decimals.
    if (time)
        return s.FormatSignalValue(row, demo);
    return FormatNumber(s.SignalValue(row, demo), s.SignalDecimals(row), format);
}

void InstallParameterPresentation(SignalTable& s, const ParameterTable& p)
{
    const ParameterTable* table = &p;
    // The lambdas keep a pointer to p, so the parameter table must outlive any use of this
    // presenter by the signal table.
    s.setParameterPresenter({[table](int row, int column) { return ParameterValueText(*table, row, column); },
                             [table](int row, int column) { return ParameterUnitsText(*table, row, column); }});
}

void ApplyRtdSignalTitles(const ParameterTable& p, SignalTable& s)
{
    const int column = p.state().ControlModeColumn;
    // The twelve RTD signals have consecutive roles starting at deiStatorPhaseA1Rtd1Temp. A role
    // without a signal row is skipped.
    for (int n = 1; n <= 12; ++n) {
        const int signalRow = s.roleRow(static_cast<TDependencyIndex>(deiStatorPhaseA1Rtd1Temp + n - 1));
        PRM_REC* signal = s.row(signalRow);
        if (!signal)
            continue;
        const QString wanted = QStringLiteral("RTD #%1 Description").arg(n);
        int description = -1;
        // The first parameter whose title matches "RTD #n Description", ignoring case, supplies
        // the description.
        for (int k = 1; k <= p.count() && description < 0; ++k)
            if (p.row(k)->Title.compare(wanted, Qt::CaseInsensitive) == 0)
                description = k;
        // Without a description the signal's own title is the start, so that opening the views
        // again does not append the label twice.
        QString title = description > 0 ? ParameterValueText(p, description, column) : signal->TitleDef;
        // A blank description keeps the default title. Otherwise " (RTD #n)" is appended to the
        // description.
        if (title.trimmed().isEmpty())
            signal->Title = signal->TitleDef;
        else
            signal->Title = title + QStringLiteral(" (RTD #%1)").arg(n);
    }
}

} // namespace zrv
