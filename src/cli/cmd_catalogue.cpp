// zrv-cli catalogue: prints the built parameter or signal table for review.
#include "cli_command.h"
#include "project.h"

using namespace zrv;
using namespace zrv::cli;

namespace {

// Joins each list entry as value=text separated by '|'. Values 0 and 1 with texts "Off" and "On"
// give "0=Off|1=On", and TOTAL 0 gives an empty string.
QString listText(const DESC_REC& l)
{
    QStringList items;
    for (int i = 0; i < l.TOTAL; ++i)
        items << QString::number(l.TRVALUE[static_cast<std::size_t>(i)]) + u'=' + l.STRARRAY[static_cast<std::size_t>(i)];
    return items.join(u'|');
}

// The number in each name is fixed text beside the label; a class code not listed falls back to
// its bare number.
QString signalClassName(const PRM_REC& r)
{
    switch (r.EDIT_TYPE) {
    case scNotUsed: return QStringLiteral("0 not used");
    case scCurrent: return QStringLiteral("3 current");
    case scFrequency: return QStringLiteral("4 frequency");
    case scVoltage: return QStringLiteral("6 voltage");
    case scValueList: return QStringLiteral("20 value list");
    case scMultiRegisterNumber: return QStringLiteral("22 number");
    case scTemperature: return QStringLiteral("30 temperature");
    case scAnalogInput1: return QStringLiteral("31 analogue input 1");
    case scAnalogInput2: return QStringLiteral("32 analogue input 2");
    case scTime: return QStringLiteral("33 time");
    case scMultiRegisterTime: return QStringLiteral("34 time");
    case scPower: return QStringLiteral("35 power");
    case scAdvanced: return QStringLiteral("50 advanced");
    default: return QString::number(r.EDIT_TYPE);
    }
}

// An operand that follows no dependency prints as its fixed-point value. Otherwise the dependency
// name is printed, plus a suffix chosen by IndexType, except for rating roles, which print bare.
QString oscValueText(const TAdvancedOscValue& v)
{
    if (v.Index.Index == deiNone)
        return Fixed(v.Value).toString();
    // kinds is indexed directly by IndexType, so its order must match the IndexType values.
    static const char* const kinds[] = {"divisor", "maximum", "minimum", "value"};
    QString t = DependencyName(v.Index.Index);
    if (!isRatingRole(v.Index.Index))
        t += u'.' + QString::fromLatin1(kinds[v.Index.IndexType]);
    return t;
}

// How the register word becomes the value.
QString signalConversion(const PRM_REC& r)
{
    // timeFormats starts with an empty entry. Both tables are indexed after clamping with
    // std::min, so a larger stored value shows the last entry.
    static const char* const timeFormats[] = {"", "automatic", "automatic, hours", "automatic, minutes", "hh:mm", "m:ss"};
    static const char* const timeUnits[] = {"usec", "msec", "sec", "min", "hour"};
    // Advanced rows are described by their operation order alone. An Order outside the four cases
    // falls through to the generic text below.
    if (r.EDIT_TYPE == scAdvanced) {
        const TAdvancedOscOperations& o = r.AdvancedOscOperations;
        switch (o.Order) {
        case aooDivideThenMultiply:
        case aooMultiplyThenDivide: {
            // Steps by 1 (and by 0 for a division) are skipped when the value is converted.
            auto trivial = [](const TAdvancedOscValue& v, bool division) {
                // For example, multiply-then-divide with Value1 equal to one and Value2 equal to
                // 10 prints only "/ 10". If both steps are trivial, the result is an empty string.
                return v.Index.Index == deiNone && (v.Value == kFixedOne || (division && v.Value == 0));
            };
            const bool divideFirst = o.Order == aooDivideThenMultiply;
            QStringList steps;
            if (!trivial(o.Value1, divideFirst))
                steps << QString(divideFirst ? "/ " : "* ") + oscValueText(o.Value1);
            if (!trivial(o.Value2, !divideFirst))
                steps << QString(divideFirst ? "* " : "/ ") + oscValueText(o.Value2);
            return steps.join(u' ');
        }
        case aooMaskThenShift: return "& " + oscValueText(o.Value1) + " >> " + oscValueText(o.Value2);
        case aooShiftThenMask: return ">> " + oscValueText(o.Value1) + " & " + oscValueText(o.Value2);
        }
    }
    QString t;
    // Only the first matching class branch applies; mask and shift are then appended. trimmed()
    // drops the leading space when the class part is empty, so a mask of 255 alone gives "& 255".
    if (r.EDIT_TYPE == scTime || r.EDIT_TYPE == scMultiRegisterTime)
        t = QString::fromLatin1(timeFormats[std::min<int>(r.TimeFormat, 5)]) + u' '
            + QString::fromLatin1(timeUnits[std::min<int>(r.AutomaticTimeUnits, 4)]);
    else if (r.EDIT_TYPE == scPower)
        t = r.PowerFormat == pofKilowatts ? QStringLiteral("kW") : QStringLiteral("W");
    else if (r.EDIT_TYPE == scCurrent)
        t = QStringLiteral("/ Max_Ct");
    else if (r.EDIT_TYPE == scFrequency)
        t = QStringLiteral("/ Scaling_Hz");
    else if (r.Range_Step.Divisor != kFixedOne)
        t = "/ " + Fixed(r.Range_Step.Divisor).toString();
    if (r.Mask != 0)
        t += QStringLiteral(" & %1").arg(r.Mask);
    if (r.Shift != 0)
        t += QStringLiteral(" >> %1").arg(r.Shift);
    return t.trimmed();
}

// A limit as defined: a number, or the rating or role it follows.
QString signalLimit(const SignalTable& t, int n, bool maximum)
{
    // The row is dereferenced without a check, so n must lie in 1..count().
    const PRM_REC& r = *t.row(n);
    if (r.EDIT_TYPE == scAdvanced)
        return oscValueText(maximum ? r.AdvancedOscRange.Maximum : r.AdvancedOscRange.Minimum);
    // For these classes the maximum names the rating it follows. Minimums, other classes and power
    // without a format fall through to the table's computed limit.
    if (maximum) {
        switch (r.EDIT_TYPE) {
        case scCurrent: return QStringLiteral("Max_Curr");
        case scFrequency: return QStringLiteral("Max_Freq");
        case scVoltage: return QStringLiteral("Max_Volt");
        case scTemperature: return QStringLiteral("Max_Temp");
        case scAnalogInput1: return QStringLiteral("Max_AIn1");
        case scAnalogInput2: return QStringLiteral("Max_AIn2");
        case scPower:
            if (r.PowerFormat != pofNone)
                return r.PowerFormat == pofKilowatts ? QStringLiteral("Max_Powr / 1000") : QStringLiteral("Max_Powr");
            break;
        default: break;
        }
    }
    return Fixed(maximum ? t.SignalMaximum(n) : t.SignalMinimum(n)).toString();
}

int runCatalogue(CliContext& c)
{
    QString fwText;
    // Row 13 is used when --firmware is absent; a given value must parse and lie in 0..16.
    int firmware = 13;
    if (takeOption(c.args, QStringLiteral("--firmware"), &fwText)) {
        bool ok = false;
        firmware = fwText.toInt(&ok);
        if (!ok || firmware < 0 || firmware > 16) {
            c.err << "zrv-cli: --firmware takes a firmware row from 0 to 16\n";
            return 2;
        }
    }
    const bool signalRows = takeFlag(c.args, QStringLiteral("--signals"));
    if (!c.args.isEmpty()) {
        reportExtraArgument(c);
        c.err << "usage: zrv-cli catalogue [--firmware ROW] [--signals]\n";
        return 2;
    }
    ProgramFlags flags;
    // Rows above 14 need custom mode, so CustomMode follows from the row number rather than from a
    // flag.
    flags.CustomMode = firmware > 14;
    Project project(flags);
    project.applyFlags(flags);
    project.selectFirmware(firmware);
    const bool params = !signalRows;
    c.out << (params ? "row\tregister\tSaveId\tpage\ttitle\ttype\tminimum\tmaximum\tdefault\tunits\tlist\tfirmware\n"
                     : "row\tregister\tSaveId\tlegacy\tclass\ttitle\troles\tconversion\tdecimals\tminimum\tmaximum\t"
                       "units\tflags\tdemo\tdisabler\tblock\tlist\n");
    if (params) {
        const ParameterTable& t = project.parameters;
        // Rows are 1-based and run through count() inclusive.
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            c.out << n << '\t' << r->PRMADDR << '\t' << r->SaveId << '\t' << r->Menu << '\t' << r->Title << '\t'
                  << r->EDIT_TYPE << '\t' << Fixed(r->minimum()).toString() << '\t' << Fixed(r->maximum()).toString()
                  << '\t' << Fixed(r->Value_Index[DefaultColumn]).toString() << '\t' << r->units() << '\t'
                  << listText(r->ValueSTR) << '\t' << (t.ExistsInFirmware(n) ? "yes" : "no") << '\n';
        }
    } else {
        SignalTable& t = project.signalTable;
        for (int n = 1; n <= t.count(); ++n) {
            const PRM_REC* r = t.row(n);
            QStringList roles;
            for (TDependencyIndex role : t.rolesOfRow(n))
                roles << DependencyName(role);
            QStringList flags;
            if (r->MONITOR_ONLY)
                flags << "monitor-only";
            if (r->IsContinuation)
                flags << "continuation";
            // Only the next row is compared, so the last row of a run that shares one register is
            // not flagged.
            if (n < t.count() && t.row(n + 1)->PRMADDR == r->PRMADDR)
                flags << "shared-register";
            if (SignalTable::isListValued(*r))
                flags << "list";
            // block ends as the highest-numbered block holding the row, and 0 prints as empty.
            // signalBlock can return null, which is tested before contains().
            int block = 0;
            for (int b = 1; b <= t.signalBlockCount(); ++b)
                if (t.signalBlock(b) && t.signalBlock(b)->contains(n))
                    block = b;
            const TDependencyIndex disabler = r->Dependencies[dtiDisabler];
            c.out << n << '\t' << r->PRMADDR << '\t' << r->SaveId << '\t' << r->LegacyIndex << '\t'
                  << signalClassName(*r) << '\t' << r->Title << '\t' << roles.join(u',') << '\t'
                  << signalConversion(*r) << '\t' << t.SignalDecimals(n) << '\t' << signalLimit(t, n, false) << '\t'
                  << signalLimit(t, n, true) << '\t' << r->units() << '\t' << flags.join(u',') << '\t'
                  << r->DemoModeRange << "% of " << Fixed(r->DemoModeBase).toString() << '\t'
                  << (disabler != deiNone ? DependencyName(disabler) : QString()) << '\t'
                  << (block ? QString::number(block) + (block == t.LastTripBlock() ? " (last trip)" : "") : QString())
                  << '\t' << listText(r->ValueSTR) << '\n';
        }
        // The totals go to stderr so stdout keeps only the table.
        c.err << "signal rows: " << t.count() << ", event log base register: " << t.EventLogBase() << '\n';
    }
    return 0;
}

} // namespace

ZRV_CLI_COMMAND(catalogue, "catalogue", "catalogue [--firmware ROW] [--signals]   print the parameter or signal table", runCatalogue);
