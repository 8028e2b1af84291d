#include "standard_table.h"

namespace zrv {

// The first rows of page 1; the full table follows with its own data file.
void BuildStandardTable(ParameterTable& t, bool first, int firmwareIndex, const ModelDefaults& model)
{
    t.beginBuild(first);
    const fixed_t flaMax = (model.RangeUnitMaximumCurrent * kFixedOne / model.ServiceFactor) / kFixedOne * kFixedOne;
    const fixed_t flaMin = (model.RangeUnitMaximumCurrent / 2) / kFixedOne * kFixedOne;
    auto row = [&](const ParameterRowSpec& s, std::initializer_list<TDependencyIndex> roles) {
        t.AddParameterRow(first, s);
        t.RegisterRoles(roles);
    };
    ParameterRowSpec s;
    s.page = u'A';
    s.title = QStringLiteral("Motor 2 Full Load Amps (FLA)");
    s.units = QStringLiteral("Amps");
    s.minimum = flaMin;
    s.maximum = flaMax;
    s.defaultValue = flaMin;
    s.firmware = firmwareRange(7, 255);
    row(s, {deiMotorFla2});
    s.title = QStringLiteral("Motor Full Load Amps (FLA)");
    s.firmware = allFirmware();
    row(s, {deiMotorFla});
    s = ParameterRowSpec{};
    s.page = u'A';
    s.title = QStringLiteral("Service Factor");
    s.units = QStringLiteral("x FLA");
    s.minimum = fx(1);
    s.maximum = fx(1.3);
    s.defaultValue = model.ServiceFactor;
    s.divisor = fx(100);
    row(s, {deiServiceFactor});
    t.endBuild();
    Q_UNUSED(firmwareIndex);
}

void BuildStandardLists(ParameterTable& t, int)
{
    for (int n = 1; n <= t.count(); ++n)
        t.beginList(n);
    t.checkListsPresent();
}

} // namespace zrv
