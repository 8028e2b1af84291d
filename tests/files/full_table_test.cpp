// Every firmware row of the standard catalogue survives a write and a read: its defaults, and
// every row set to its maximum, come back as the same values, with no question asked.
#include "file_test_support.h"

#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::test;

namespace {

ProgramFlags customFlags()
{
    ProgramFlags f;
    f.CustomMode = true;
    return f;
}

struct FullTable : ::testing::TestWithParam<int> {
    QTemporaryDir dir;

    // Writes `source` to a file and opens it into a project that starts on another firmware.
    void roundTrip(Project& source, Project& target)
    {
        ScriptedPrompter p;
        const QString file = dir.filePath("all.ZRVS");
        ASSERT_TRUE(WriteParameterFileContents(source, p, file, false));
        EXPECT_TRUE(p.messages.empty()) << p.texts().join('|').toStdString();

        target.selectFirmware(GetParam() == 13 ? 2 : 13);
        RecordingHooks hooks;
        ParameterFileCommands commands(target, p, hooks);
        ASSERT_TRUE(commands.OpenParameterFile(file, OpenOrigin::CommandLine));
        EXPECT_TRUE(p.messages.empty()) << p.texts().join('|').toStdString();
        EXPECT_EQ(target.state.FirmwareIndex, GetParam());
        ASSERT_EQ(target.parameters.count(), source.parameters.count());
        int compared = 0;
        for (int n = 1; n <= source.parameters.count(); ++n) {
            if (!source.parameters.ExistsInFirmware(n) || source.parameters.row(n)->MONITOR_ONLY)
                continue;
            ++compared;
            EXPECT_EQ(activeValue(target, n), activeValue(source, n))
                << source.parameters.row(n)->SaveId.toStdString() << " " << source.parameters.row(n)->Title.toStdString();
        }
        EXPECT_GT(compared, 300);
    }
};

TEST_P(FullTable, DefaultsReadBackUnchanged)
{
    Project source(customFlags());
    source.applyFlags(customFlags());
    source.selectFirmware(GetParam());
    ASSERT_EQ(source.state.FirmwareIndex, GetParam());
    Project target(customFlags());
    target.applyFlags(customFlags());
    roundTrip(source, target);
    EXPECT_FALSE(target.state.ProjectModified);
}

TEST_P(FullTable, EveryRowAtItsMaximumReadsBackUnchanged)
{
    Project source(customFlags());
    source.applyFlags(customFlags());
    source.selectFirmware(GetParam());
    ParameterTable& t = source.parameters;
    for (int n = 1; n <= t.count(); ++n) {
        PRM_REC* r = t.row(n);
        if (!t.ExistsInFirmware(n) || r->MONITOR_ONLY || r->IsContinuation || typeIsMultiRegister(r->EDIT_TYPE)
            || r->EDIT_TYPE == 24)
            continue;
        // Pick lists take their last item; numbers their maximum on the grid of their decimals.
        fixed_t v = r->maximum();
        if (r->EDIT_TYPE == 1 && r->ValueSTR.TOTAL > 0)
            v = static_cast<fixed_t>(r->ValueSTR.TRVALUE.back()) * kFixedOne;
        t.SetValue(n, 0, v, true);
    }
    t.ApplyMotorCurrentRanges();
    Project target(customFlags());
    target.applyFlags(customFlags());
    roundTrip(source, target);
    EXPECT_TRUE(target.state.ProjectModified);
}

// A value over several registers is one setting: its minimum, its maximum, a value whose low word
// lies above that row's own word limit, and Off all come back whole.
TEST_P(FullTable, MultiRegisterValuesReadBackWhole)
{
    Project probe(customFlags());
    probe.applyFlags(customFlags());
    probe.selectFirmware(GetParam());
    std::vector<int> heads;
    for (int n = 1; n <= probe.parameters.count(); ++n) {
        const PRM_REC* r = probe.parameters.row(n);
        if (probe.parameters.ExistsInFirmware(n) && typeIsMultiRegister(r->EDIT_TYPE) && !r->IsContinuation)
            heads.push_back(n);
    }
    ASSERT_FALSE(heads.empty());
    enum Pick { Minimum, Maximum, LargeLowWord, Off };
    for (Pick pick : {Minimum, Maximum, LargeLowWord, Off}) {
        Project source(customFlags());
        source.applyFlags(customFlags());
        source.selectFirmware(GetParam());
        ParameterTable& t = source.parameters;
        for (int n : heads) {
            const PRM_REC* r = t.row(n);
            fixed_t v = 0;
            switch (pick) {
            case Minimum: v = t.ValueMinimum(n); break;
            case Maximum: v = t.ValueMaximum(n); break;
            case LargeLowWord: v = std::min<fixed_t>(t.ValueMaximum(n), fx(65000)); break;
            case Off: v = typeHasDisabledValue(r->EDIT_TYPE) ? r->DisabledValue : t.ValueMaximum(n); break;
            }
            t.SetValue(n, 0, v, true);
            ASSERT_EQ(t.GetValue(n, 0), v) << r->Title.toStdString();
        }
        Project target(customFlags());
        target.applyFlags(customFlags());
        roundTrip(source, target);
        for (int n : heads)
            EXPECT_EQ(target.parameters.GetValue(n, 0), source.parameters.GetValue(n, 0))
                << "pick " << pick << " " << source.parameters.row(n)->Title.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFirmwareRow, FullTable, ::testing::Range(0, kMaxFirmwareRows));

} // namespace
