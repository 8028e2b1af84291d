/*
 * Builds the standard parameter table for one firmware row by walking the static stdtable data in
 * register order and appending each row to a ParameterTable. A Walker adjusts every row spec
 * before it is added: it applies model-bound defaults, firmware overrides and the 1000 V
 * omissions, splits multi-register defaults into continuation rows, and attaches roles.
 * BuildStandardTable brackets the walk with beginBuild and endBuild. Between them it adds the data
 * pages and the generated relay, curve and RTD rows. BuildStandardLists runs on the finished table
 * and fills each list-valued row with the items its firmware has.
 */
#include "standard_table.h"

#include "standard_table_data.h"

namespace zrv {

using namespace stdtable;

namespace {

// A null pointer in the data yields an empty QString instead of being converted.
QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Numbers become fixed point through fx, and flags are only pfAdvanced or 0. The disabled text is
// set only when the record gives one; otherwise the spec's own default stays.
ParameterRowSpec specOf(const RowData& d)
{
    ParameterRowSpec s;
    s.page = QChar(d.page);
    s.title = utf8(d.title);
    s.units = utf8(d.units);
    s.minimum = fx(d.min);
    s.maximum = fx(d.max);
    s.defaultValue = fx(d.def);
    s.divisor = fx(d.divisor);
    s.editType = d.type;
    s.firmware = firmwareSet(d.fw);
    s.flags = d.advanced ? pfAdvanced : 0;
    s.step = fx(d.step);
    s.disabledValue = fx(d.off);
    if (d.offText)
        s.disabledText = utf8(d.offText);
    s.list = d.list;
    return s;
}

// Walks the table data for one firmware row: applies the model defaults and the firmware
// differences to every row, skips the rows that firmware does not have, and appends the rest.
class Walker {
public:
    Walker(ParameterTable& t, bool first, int firmwareIndex, const ModelDefaults& model)
        : m_t(t), m_first(first), m_fw(firmwareIndex), m_is1000V(firmwareIndex == kFirmwareRow1000V), m_model(model)
    {
        // Whole parts of unit maximum current / service factor and / 2.
        m_flaMax = (model.RangeUnitMaximumCurrent * kFixedOne / model.ServiceFactor) / kFixedOne * kFixedOne;
        // For a range maximum of 125 A and a service factor of 1.15, m_flaMax is 108 (108.69
        // truncated) and this is 62 (62.5 truncated). Dividing and then multiplying by kFixedOne
        // drops the fraction.
        m_flaMin = (model.RangeUnitMaximumCurrent / 2) / kFixedOne * kFixedOne;
    }

    // Register and spec both come from the record, with no relay slot and no text words.
    int add(const RowData& d) { return add(d.reg, specOf(d)); }

    // Appends the row at reg (and the continuation rows of a multi-register value); returns its
    // row number, or -1 when this firmware's table has no such row. relaySlot is 0..2 for the
    // " 1st" to " 3rd" rows of a relay assignment.
    int add(std::uint16_t reg, ParameterRowSpec s, int relaySlot = -1, const std::uint16_t* words = nullptr)
    {
        // An omitted row returns before anything is appended, so the register counter stays behind
        // and the next append meets a gap.
        if (omitted(reg, relaySlot))
            return -1;
        // Model values go first and overrides last, so firmware differences win over model
        // defaults and the 1000 V relay maximum.
        applyModel(s, reg);
        if (m_is1000V && relaySlot == 0)
            s.maximum = fx(kFirstRelayMaximum1000V);
        // A text row's head takes the first given word as its default; without words it keeps the
        // spec's default.
        if (s.editType == 24 && words)
            s.defaultValue = static_cast<fixed_t>(words[0]) * kFixedOne;
        applyOverrides(s, reg);

        // A multi-register default is split least significant word first; the disabled value
        // fills every register.
        const bool splitDefault = s.editType == 23 && s.defaultValue != s.disabledValue;
        const fixed_t wholeDefault = s.defaultValue / kFixedOne;
        // A default of 70000 gives 4464 (70000 & 0xFFFF) here and 1 (70000 >> 16) in the
        // continuation, and 4464 + 65536 = 70000. A default equal to the disabled value stays
        // whole in both rows.
        if (splitDefault)
            s.defaultValue = (wholeDefault & 0xFFFF) * kFixedOne;
        // The head is appended first so that the returned row number is the head and its
        // continuation rows follow it.
        const int head = append(reg, s);
        if (s.editType == 23) {
            // The high word of a type 23 value is limited to 0..1. Overrides are applied again at
            // reg + 1 so firmware differences can reach the continuation too.
            ParameterRowSpec c = continuationOf(s, 0, 1);
            if (splitDefault)
                c.defaultValue = (wholeDefault >> 16) * kFixedOne;
            applyOverrides(c, reg + 1);
            append(reg + 1, c);
        } else if (s.editType == 24) {
            // A type 24 value spans kTextRegisters registers. Each further word ranges over
            // 0..65535 and defaults to words[k], or to 0 without words.
            for (int k = 1; k < kTextRegisters; ++k) {
                ParameterRowSpec c = continuationOf(s, 0, 65535);
                c.defaultValue = words ? static_cast<fixed_t>(words[k]) * kFixedOne : 0;
                applyOverrides(c, static_cast<std::uint16_t>(reg + k));
                append(static_cast<std::uint16_t>(reg + k), c);
            }
        }
        return head;
    }

private:
    // The continuation keeps the head's title, units, divisor and firmware, but gets its own
    // range, is marked as a continuation and carries no list.
    static ParameterRowSpec continuationOf(const ParameterRowSpec& head, double min, double max)
    {
        ParameterRowSpec c = head;
        c.minimum = fx(min);
        c.maximum = fx(max);
        c.isContinuation = true;
        c.list = pliNone;
        return c;
    }

    // Only 1000 V firmware omits rows: the 2nd and 3rd relay slots, and any register inside a
    // kOmittedIn1000V range.
    bool omitted(std::uint16_t reg, int relaySlot) const
    {
        if (!m_is1000V)
            return false;
        if (relaySlot > 0)
            return true; // no relays AUX5..AUX8 to assign
        for (const RegisterRange& r : kOmittedIn1000V)
            if (reg >= r.first && reg <= r.last)
                return true;
        return false;
    }

    // Every matching entry is applied; motor FLA rows get the m_flaMin..m_flaMax range with the
    // default at the minimum.
    void applyModel(ParameterRowSpec& s, std::uint16_t reg) const
    {
        for (const ModelBoundRow& m : kModelBoundRows) {
            if (m.reg != reg)
                continue;
            switch (m.source) {
            case msMotorFla:
                s.minimum = m_flaMin;
                s.maximum = m_flaMax;
                s.defaultValue = m_flaMin;
                break;
            case msLineVoltage:
                s.defaultValue = m_is1000V ? m_model.LineVoltage1000V : m_model.LineVoltage;
                break;
            case msLineFrequency:
                s.defaultValue = m_model.LineFrequency;
                break;
            case msUnitMaximumCurrent:
                s.defaultValue = m_model.UnitMaximumCurrent;
                break;
            }
        }
    }

    void applyOverrides(ParameterRowSpec& s, std::uint16_t reg) const
    {
        // An index outside 0..31 has no bit in the 32-bit row mask, so no override applies and the
        // shift stays defined.
        if (m_fw < 0 || m_fw > 31)
            return;
        const std::uint32_t bit = 1u << m_fw;
        // Both tables are scanned in turn, so a field set for this row in kFirmware1000V replaces
        // one set earlier. Fields an override leaves unset keep their value.
        for (const auto table : {kFirmwareDifferences, kFirmware1000V}) {
            for (const Override& o : table) {
                if (o.reg != reg || !(o.rows & bit))
                    continue;
                if (o.title)
                    s.title = utf8(o.title);
                if (o.min)
                    s.minimum = fx(*o.min);
                if (o.max)
                    s.maximum = fx(*o.max);
                if (o.def)
                    s.defaultValue = fx(*o.def);
                if (o.divisor)
                    s.divisor = fx(*o.divisor);
                if (o.units)
                    s.units = utf8(o.units);
                if (o.type)
                    s.editType = *o.type;
                if (o.list)
                    s.list = *o.list;
                if (o.fw)
                    s.firmware = firmwareSet(*o.fw);
            }
        }
    }

    int append(std::uint16_t reg, const ParameterRowSpec& s)
    {
        // When the counter is not already at reg, for example after an omitted row, ReservedGap is
        // called with reg before the row is added.
        if (m_t.registerCounter() != reg)
            m_t.ReservedGap(reg);
        const int row = m_t.AddParameterRow(m_first, s);
        // Every role listed for the register is attached, continuation registers included.
        for (const RoleData& r : kRoles)
            if (r.reg == reg)
                m_t.RegisterRole(row, r.role);
        return row;
    }

    ParameterTable& m_t;
    bool m_first;
    int m_fw;
    bool m_is1000V;
    const ModelDefaults& m_model;
    fixed_t m_flaMin = 0;
    fixed_t m_flaMax = 0;
};

// The caller sets any fields that differ from the template after the title is replaced.
ParameterRowSpec fromTemplate(const RowData& t, const QString& title)
{
    ParameterRowSpec s = specOf(t);
    s.title = title;
    return s;
}

} // namespace

void BuildStandardTable(ParameterTable& t, bool first, int firmwareIndex, const ModelDefaults& model)
{
    t.beginBuild(first);
    Walker w(t, first, firmwareIndex, model);

    for (const RowData& d : kPagesAToC)
        w.add(d);

    // Each relay function takes three registers from f.reg. Slot 0 uses the first template with
    // the function's own range and default, and every slot takes the function's firmware set.
    for (const RelayFunctionData& f : kRelayFunctions) {
        for (int slot = 0; slot < 3; ++slot) {
            const RowData& tpl = slot == 0 ? kRelayFirstTemplate : kRelaySecondAndThirdTemplate;
            ParameterRowSpec s = fromTemplate(tpl, utf8(f.name) + utf8(kRelaySlotSuffixes[static_cast<std::size_t>(slot)]));
            if (slot == 0) {
                s.minimum = fx(f.firstMin);
                s.maximum = fx(f.firstMax);
                s.defaultValue = fx(f.firstDef);
            }
            s.firmware = firmwareSet(f.fw);
            w.add(static_cast<std::uint16_t>(f.reg + slot), s, slot);
        }
    }

    // Each relay name gets one fail-safe row, at consecutive registers from
    // kRelayFailSafeRegister.
    for (std::size_t i = 0; i < kRelayNames.size(); ++i) {
        const QString name = utf8(kRelayNames[i]);
        w.add(static_cast<std::uint16_t>(kRelayFailSafeRegister + i),
              fromTemplate(kRelayFailSafeTemplate, name + utf8(kRelayFailSafeTemplate.title)));
    }
    for (std::size_t i = 0; i < kRelayNames.size(); ++i) {
        QString name = utf8(kRelayNames[i]);
        // The suffix is added only when missing, so a name already ending in " Relay" is not
        // doubled.
        if (!name.endsWith(QLatin1String(" Relay")))
            name += QLatin1String(" Relay");
        ParameterRowSpec s = fromTemplate(kRelayLatchedTemplate, name + utf8(kRelayLatchedTemplate.title));
        // Only the relay at index kRelayLatchedByDefault is latched by default.
        if (static_cast<int>(i) == kRelayLatchedByDefault)
            s.defaultValue = kFixedOne;
        w.add(static_cast<std::uint16_t>(kRelayLatchedRegister + i), s);
    }

    for (const RowData& d : kPageF)
        w.add(d);

    w.add(kCustomCurveSelect);
    for (std::size_t c = 0; c < kCurveLetters.size(); ++c) {
        // Each curve takes a current limit row, then a voltage level and a ramp time row per
        // level. Titles count levels from 1, as in "Curve A " + title + " 1".
        const QString curve = QStringLiteral("Curve ") + QChar(kCurveLetters[c]) + u' ';
        auto reg = kCurveRegisters[c];
        w.add(reg++, fromTemplate(kCurveCurrentLimitTemplate, curve + utf8(kCurveCurrentLimitTemplate.title)));
        for (std::size_t k = 0; k < kCurveVoltageLevels.size(); ++k) {
            const QString n = u' ' + QString::number(k + 1);
            ParameterRowSpec level = fromTemplate(kCurveVoltageLevelTemplate, curve + utf8(kCurveVoltageLevelTemplate.title) + n);
            level.defaultValue = fx(kCurveVoltageLevels[k]);
            w.add(reg++, level);
            w.add(reg++, fromTemplate(kCurveRampTimeTemplate, curve + utf8(kCurveRampTimeTemplate.title) + n));
        }
    }

    for (const RowData& d : kPageH)
        w.add(d);

    for (const RowData& d : kPageIHead)
        w.add(d);
    for (int n = 0; n < kRtdInputs; ++n) {
        // Each RTD input takes kRtdBlockRegisters registers: its description text over
        // kTextRegisters words, then its type, alarm and trip rows.
        const auto base = static_cast<std::uint16_t>(kRtdFirstRegister + kRtdBlockRegisters * n);
        const auto i = static_cast<std::size_t>(n);
        const QString stem = utf8(kRtdNames[i]) + u' ';
        // The description's row number is stored, or -1 when this firmware omits it.
        t.RtdDescriptionRow[i] = w.add(base,
                                       fromTemplate(kRtdDescriptionTemplate, QStringLiteral("RTD #%1 ").arg(n + 1)
                                                                                 + utf8(kRtdDescriptionTemplate.title)),
                                       -1, kRtdDescriptions[i].data());
        const RowData* perInput[] = {&kRtdTypeTemplate, &kRtdAlarmTemplate, &kRtdTripTemplate};
        auto reg = static_cast<std::uint16_t>(base + kTextRegisters);
        for (const RowData* tpl : perInput)
            w.add(reg++, fromTemplate(*tpl, stem + utf8(tpl->title)));
    }
    for (const RowData& d : kPageITail)
        w.add(d);

    for (const RowData& d : kPagesJToM)
        w.add(d);

    // Set before endBuild, which closes the table.
    t.SystemClearRegister = kSystemClearRegister;
    t.endBuild();
}

void BuildStandardLists(ParameterTable& t, int firmwareIndex)
{
    for (int n = 1; n <= t.count(); ++n) {
        // beginList is called for every row, list-valued or not, before rows without a list are
        // skipped.
        t.beginList(n);
        const TPrmListId list = t.row(n)->PrmListId;
        if (list == pliNone)
            continue;
        // Items are filtered by list id and by itemExists for this firmware; AddRangedListItem is
        // handed the value of each.
        for (const ListItemData& item : kListItems)
            if (item.list == list && itemExists(item.condition, firmwareIndex))
                t.AddRangedListItem(n, utf8(item.text), item.value);
    }
    // Runs once, after every row's items have been added.
    t.checkListsPresent();
}

} // namespace zrv
