// Parameter transfer against a real simulated starter: blocks, the full read and its checks, the
// writes with access code and commit, the firmware questions of the commands, and a link that
// drops in the middle of a read.
#include "link_rig.h"

#include <QElapsedTimer>

using namespace zrv;
using namespace zrv::linktest;

namespace {

// Every simulator here serves Modbus TCP on the loopback address. Port 0 leaves the choice of port
// to the system; the tests then ask for it with sim.port("tcp").
const QStringList kTcp{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")};

// Reads one of the simulator's per-node counters by name. A name the simulator does not report
// gives -1, so an equality check against 0 or against a real count fails instead of passing by
// chance.
int counter(Sim& sim, int node, const char* name) { return sim.counters(node).value(QString::fromLatin1(name), QStringLiteral("-1")).toInt(); }

std::uint16_t registerOf(LinkRig& rig, int row)
{
    std::uint16_t v = 0;
    // Reads the row's register from the starter over the open link. The check therefore sees what
    // the simulator holds, not the project's value. A failed read is flagged by the EXPECT and
    // returns 0.
    EXPECT_TRUE(rig.link.link().ReadHoldingRegister(rig.link.NodeAddress(), rig.project.parameters.row(row)->PRMADDR, v));
    return v;
}

// A pick-list row that can be written and has no item with the value.
int pickRowWithout(const LinkRig& rig, std::uint16_t value)
{
    const ParameterTable& t = rig.project.parameters;
    // Only rows the transfer would write qualify, so the value placed in the row can really be
    // sent. The first match is returned; -1 means no such row.
    for (int n : rig.transfer.WriteList(1, t.count(), 0))
        if (t.row(n)->EDIT_TYPE == 1 && t.row(n)->ValueSTR.indexOfValue(value) < 0)
            return n;
    return -1;
}

// A whole-number row (divisor 1) whose maximum leaves room above it in a register.
int numericRowWithRoom(const LinkRig& rig)
{
    const ParameterTable& t = rig.project.parameters;
    for (int n : rig.transfer.WriteList(1, t.count(), 0)) {
        const PRM_REC* r = t.row(n);
        // A non-negative minimum and a maximum below fx(30000) keep maximum + 1 inside a 16-bit
        // register, so a value just above the limit can still be written and read back. Divisor
        // kFixedOne makes the register value equal the whole number shown.
        if (r->EDIT_TYPE == 0 && r->Range_Step.Divisor == kFixedOne && r->minimum() >= 0 && r->maximum() < fx(30000))
            return n;
    }
    return -1;
}

// ParameterTransfer::Blocks turns an ascending list of register numbers into requests. A run of
// consecutive registers becomes one block, capped at 123 registers. Each block records its first
// register, its count and the list index of its first entry.
TEST(Blocks, ConsecutiveRegistersUpTo123MakeOneRequest)
{
    auto range = [](int from, int to) {
        std::vector<std::uint16_t> v;
        for (int a = from; a <= to; ++a)
            v.push_back(static_cast<std::uint16_t>(a));
        return v;
    };
    // 1000..1130 is 131 consecutive registers and 1140 stands apart. The first block takes the 123
    // registers 1000..1122. The second takes the remaining 8, 1123..1130, starting at list index
    // 123. The lone 1140 becomes a third block at index 131.
    std::vector<std::uint16_t> list = range(1000, 1130);
    list.push_back(1140);
    auto b = ParameterTransfer::Blocks(list);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].firstRegister, 1000);
    EXPECT_EQ(b[0].count, 123);
    EXPECT_EQ(b[1].firstRegister, 1123);
    EXPECT_EQ(b[1].count, 8);
    EXPECT_EQ(b[1].first, 123);
    EXPECT_EQ(b[2].firstRegister, 1140);
    EXPECT_EQ(b[2].count, 1); // the last one alone is transferred like every other
    EXPECT_EQ(b[2].first, 131);

    // An empty list gives no blocks at all.
    EXPECT_TRUE(ParameterTransfer::Blocks({}).empty());
    // 1002 followed by 1001 is a step down, not up, so neither pair joins and each register ends
    // up alone.
    b = ParameterTransfer::Blocks({1000, 1002, 1001});
    ASSERT_EQ(b.size(), 3u); // only ascending neighbours join
}

class Transfer : public ::testing::Test {
protected:
    // Each test gets its own simulator, link and firmware row 13, so the node 247 counters start
    // from zero and nothing carries over between tests.
    void SetUp() override
    {
        ASSERT_TRUE(sim.start(kTcp)) << qPrintable(sim.error());
        rig.selectFirmwareRow(13);
        ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    }
    Sim sim;
    LinkRig rig;
};

TEST_F(Transfer, ReadAllOfFirmware746GivesItsDefaultsInOneRequestPerBlock)
{
    // The read list must hold more than 500 rows so the read spans many blocks. A freshly started
    // simulator holds the 7.46 defaults, so every row's ReadColumn must equal its DefaultColumn
    // afterwards.
    const std::vector<int> rows = rig.transfer.ReadList();
    ASSERT_GT(rows.size(), 500u);
    ASSERT_TRUE(rig.transfer.ReadAllParameters(0));
    const ParameterTable& t = rig.project.parameters;
    for (int n : rows)
        EXPECT_EQ(t.ToRegister(n, ReadColumn), t.ToRegister(n, DefaultColumn)) << t.row(n)->Title.toStdString();
    const auto blocks = ParameterTransfer::Blocks(t, rows);
    for (const TransferBlock& b : blocks)
        EXPECT_LE(b.count, kMaxBlockRegisters);
    // One request per block: the simulator's request count equals the number of blocks the same
    // rows form, each of which was checked to be at most kMaxBlockRegisters long.
    EXPECT_EQ(counter(sim, 247, "requests"), static_cast<int>(blocks.size()));
    // A full read shows one label, takes one progress step per row, ends the bar at the row count
    // and hides the progress window when done.
    EXPECT_EQ(rig.progress.labels, QStringList{QStringLiteral("Receiving data from the ZRV")});
    EXPECT_EQ(rig.progress.lastSteps, static_cast<int>(rows.size()));
    EXPECT_EQ(rig.progress.bars.back(), static_cast<int>(rows.size()));
    EXPECT_FALSE(rig.progress.visible);
    EXPECT_TRUE(rig.prompter.messages.empty());
    EXPECT_FALSE(rig.project.state.ProjectModified); // reads go to ReadColumn only
    EXPECT_TRUE(rig.transfer.ShowMessages);
}

TEST_F(Transfer, ValuesReadAreCheckedAndKept)
{
    ParameterTable& t = rig.project.parameters;
    const int pick = pickRowWithout(rig, 7);
    const int numeric = numericRowWithRoom(rig);
    ASSERT_GT(pick, 0);
    ASSERT_GT(numeric, 0);
    // Put values no project holds into the starter.
    t.row(pick)->Value_Index[0] = fx(7);
    // One fixed-point step above the maximum, placed in column 0. The true argument lets the write
    // send it even though it is out of the row's range.
    const fixed_t above = t.row(numeric)->maximum() + kFixedOne;
    t.row(numeric)->Value_Index[0] = above;
    ASSERT_TRUE(rig.transfer.WriteParameterRange(pick, pick, 0, true));
    ASSERT_TRUE(rig.transfer.WriteParameterRange(numeric, numeric, 0, true));
    rig.selectFirmwareRow(13);

    // The first read takes values back from the starter. The pick row's 7 matches no list item, so
    // only it is reported. The value is still kept in ReadColumn, as the checks below show.
    ASSERT_TRUE(rig.transfer.ReadAllParameters(0));
    const QString unknown = QStringLiteral("Unknown parameter setting (7) for ") + t.row(pick)->Title
        + QStringLiteral("\rParameter skipped.");
    EXPECT_EQ(rig.prompter.texts(), QStringList{unknown}); // limits are not checked while L27 is off
    EXPECT_EQ(t.GetValue(pick, ReadColumn), fx(7));
    EXPECT_EQ(rig.prompter.messages[0].kind, MsgKind::Warning);

    rig.prompter.messages.clear();
    rig.project.flags.CheckLimitsOnRead = true;
    ASSERT_TRUE(rig.transfer.ReadAllParameters(0));
    const QString outOfRange = QStringLiteral("Parameter setting out of range for ") + t.row(numeric)->Title
        + QStringLiteral("\rParameter skipped.");
    EXPECT_EQ(rig.prompter.texts().size(), 2);
    EXPECT_TRUE(rig.prompter.texts().contains(outOfRange));
    EXPECT_EQ(t.GetValue(numeric, ReadColumn), above);
}

TEST_F(Transfer, WritesSendTheAccessCodeOncePerTwentyFiveSecondsAndCommitEachRange)
{
    qint64 now = 0;
    // The link takes its time from this lambda, so the test moves `now` by hand to cross the
    // 25-second access-code window.
    rig.link.setClock([&] { return now; });
    ParameterTable& t = rig.project.parameters;
    const int numeric = numericRowWithRoom(rig);
    const fixed_t changed = t.row(numeric)->maximum();
    ASSERT_NE(changed, t.GetValue(numeric, DefaultColumn));
    t.SetValue(numeric, 0, changed, true);

    ASSERT_TRUE(rig.transfer.WriteAllParameters(0));
    int ranges = 0; // the rating rows first, each committed on its own, then all rows
    // Each rating row that exists and is writable is written and committed as a range of its own.
    // The ++ranges below adds the final range of all rows, so the commits counter must equal this
    // total.
    for (TDependencyIndex role : {deiCtValue, deiCt2Value, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                  deiTemperatureUnits}) {
        const int row = t.roleRow(role);
        if (t.validRow(row) && !rig.transfer.WriteList(row, row, 0).empty())
            ++ranges;
    }
    ++ranges;
    // A single access code covers the whole WriteAll.
    EXPECT_EQ(counter(sim, 247, "access"), 1);
    EXPECT_EQ(counter(sim, 247, "commits"), ranges);
    // The register holds the whole-number value, changed / kFixedOne.
    EXPECT_EQ(registerOf(rig, numeric), static_cast<std::uint16_t>(changed / kFixedOne));
    EXPECT_TRUE(rig.prompter.messages.empty());
    EXPECT_EQ(rig.progress.labels.last(), QStringLiteral("Transferring data to the ZRV"));

    // 24 s after the last access code the link still counts as authorised, so nothing new is sent.
    // At 25 s the access code goes out again and the count reaches 2.
    now += 24000;
    ASSERT_TRUE(rig.transfer.WriteParameterRange(numeric, numeric, 0, true));
    EXPECT_EQ(counter(sim, 247, "access"), 1);
    now += 1000;
    ASSERT_TRUE(rig.transfer.WriteParameterRange(numeric, numeric, 0, true));
    EXPECT_EQ(counter(sim, 247, "access"), 2);

    // The single write sends the edit column.
    t.row(numeric)->Value_Index[EditColumn] = t.GetValue(numeric, DefaultColumn);
    ASSERT_TRUE(rig.transfer.WriteSingleParameter(numeric, EditColumn));
    EXPECT_EQ(registerOf(rig, numeric), t.ToRegister(numeric, DefaultColumn));
    // ranges + 3 counts one commit each for the two range writes above and for the single write.
    EXPECT_EQ(counter(sim, 247, "commits"), ranges + 3);
}

TEST_F(Transfer, ConfirmationIsAskedForEachCtRowThatExists)
{
    rig.project.flags.ConfirmStarterWrite = true;
    const ParameterTable& t = rig.project.parameters;
    int ctRows = 0;
    // Counts the CT rows this firmware has; the confirmation question is asked once per existing
    // row.
    for (TDependencyIndex role : {deiCtValue, deiCt2Value})
        ctRows += t.validRow(t.roleRow(role)) ? 1 : 0;
    ASSERT_GT(ctRows, 0);
    ASSERT_TRUE(rig.transfer.WriteAllParameters(0));
    EXPECT_EQ(rig.prompter.texts().count(QStringLiteral("Change ZRV parameter values?")), ctRows);
    EXPECT_EQ(rig.prompter.texts().size(), ctRows);

    // Cancel at the first one writes nothing more.
    const int commits = counter(sim, 247, "commits");
    rig.prompter.messages.clear();
    // Cancel is queued as the answer to the first question. WriteAllParameters returns false after
    // one question, and the commit count is unchanged.
    rig.prompter.answer(mbCancel);
    EXPECT_FALSE(rig.transfer.WriteAllParameters(0));
    EXPECT_EQ(rig.prompter.texts().size(), 1);
    EXPECT_EQ(counter(sim, 247, "commits"), commits);
}

TEST_F(Transfer, AbortStopsAReadAtTheNextBlockAndDoesNotBlockTheNextWrite)
{
    // Raises the abort flag as soon as progress reports a step past 0, that is after the first
    // block has been read. The read then stops with exactly one request and shows no message for
    // the user's own abort.
    rig.progress.onBar = [&](int step) {
        if (step > 0)
            rig.transfer.abortFlag().store(true);
    };
    EXPECT_FALSE(rig.transfer.ReadAllParameters(0));
    EXPECT_TRUE(rig.prompter.messages.empty());
    EXPECT_EQ(counter(sim, 247, "requests"), 1);
    // Removing the callback and writing afterwards shows the abort flag does not stay raised: the
    // write succeeds and the link stays online.
    rig.progress.onBar = {};
    const int numeric = numericRowWithRoom(rig);
    rig.project.parameters.row(numeric)->Value_Index[EditColumn] = rig.project.parameters.row(numeric)->maximum();
    EXPECT_TRUE(rig.transfer.WriteSingleParameter(numeric, EditColumn));
    EXPECT_TRUE(rig.link.Online());
}

TEST(TransferFaults, AFailedCommitIsReported)
{
    Sim sim;
    // Every starter command after the access code is refused.
    ASSERT_TRUE(sim.start(kTcp + QStringList{QStringLiteral("--fault"), QStringLiteral("exception=4@fc=5,after=1")}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    const int row = numericRowWithRoom(rig);
    EXPECT_FALSE(rig.transfer.WriteParameterRange(row, row, 0, true));
    EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Unable to commit changes to non-volatile memory.")});
    EXPECT_EQ(rig.errors.shown, QStringList{QStringLiteral("ZRV failure.")});
    // The commit was refused, so the simulator counts none; the failure shows one prompt and one
    // error window.
    EXPECT_EQ(counter(sim, 247, "commits"), 0);
}

// The block of a transfer list that holds its n-th block's first register, and the entries before it.
TransferBlock nthBlock(const LinkRig& rig, const std::vector<int>& rows, std::size_t n)
{
    // A probe rig without a link gives the block layout the real rig will use, so the fault can be
    // aimed at a chosen block's first register.
    const auto blocks = ParameterTransfer::Blocks(rig.project.parameters, rows);
    EXPECT_GT(blocks.size(), n);
    // The index is clamped to the last block, so a too-short list fails the EXPECT above instead
    // of reading past the end.
    return blocks[std::min(n, blocks.size() - 1)];
}

TEST(TransferFaults, AnAnswerThatDoesNotFitTheRequestIsNamed)
{
    // A read: the third block's answer counts too few bytes.
    LinkRig probe;
    probe.selectFirmwareRow(13);
    const TransferBlock read = nthBlock(probe, probe.transfer.ReadList(), 2);
    Sim sim;
    ASSERT_TRUE(sim.start(kTcp + QStringList{QStringLiteral("--fault"),
                                             QStringLiteral("wrong-echo@fc=3,reg=%1").arg(read.firstRegister)}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    EXPECT_FALSE(rig.transfer.ReadAllParameters(0));
    // The fault makes the answer's byte count 2 * count - 2, two short of the 2 * count a read of
    // count registers needs. For a block of 123 that is 244 instead of 246.
    EXPECT_EQ(rig.prompter.texts(),
              QStringList{QStringLiteral("Invalid response from the ZRV while reading registers %1 to %2: the answer "
                                         "gives a byte count of %3 for %4 registers (%5 expected).")
                              .arg(read.firstRegister)
                              .arg(read.firstRegister + read.count - 1)
                              .arg(2 * read.count - 2)
                              .arg(read.count)
                              .arg(2 * read.count)});
    EXPECT_EQ(rig.prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(rig.errors.shown.empty());
    EXPECT_FALSE(rig.progress.visible);
    // The tally stops at read.first: the entries of the first two blocks were taken, the failed
    // block's were not.
    EXPECT_EQ(rig.transfer.tally().done, read.first);
}

TEST(TransferFaults, AWriteThatStopsAfterSomeBlocksSaysTheyAreUncommitted)
{
    LinkRig probe;
    probe.selectFirmwareRow(13);
    const ParameterTable& pt = probe.project.parameters;
    const TransferBlock third = nthBlock(probe, probe.transfer.WriteList(1, pt.count(), 0), 2);
    Sim sim;
    ASSERT_TRUE(sim.start(kTcp + QStringList{QStringLiteral("--fault"),
                                             QStringLiteral("wrong-echo@fc=16,reg=%1").arg(third.firstRegister)}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    EXPECT_FALSE(rig.transfer.WriteParameterRange(1, rig.project.parameters.count(), 0, true));
    // third.first is the number of list entries in the two blocks before the failing one, all
    // written but never committed.
    const QString uncommitted = QStringLiteral(
        "The transfer stopped after %1 parameters were written to the ZRV, before they were committed to its "
        "non-volatile memory.\rThe ZRV holds them as uncommitted changes, which are lost when it is switched off. "
        "Write the parameters again to store them.").arg(third.first);
    // The faulty echo moves the first register up by one and keeps the count. The message names
    // both ranges, followed by the note about uncommitted changes.
    EXPECT_EQ(rig.prompter.texts(),
              (QStringList{QStringLiteral("Invalid response from the ZRV while writing registers %1 to %2: the answer "
                                          "confirms %3 registers from %4 instead of %3 from %1.")
                               .arg(third.firstRegister)
                               .arg(third.firstRegister + third.count - 1)
                               .arg(third.count)
                               .arg(third.firstRegister + 1),
                           uncommitted}));
    EXPECT_EQ(counter(sim, 247, "commits"), 0);
    EXPECT_GT(counter(sim, 247, "writes"), 0);
    EXPECT_FALSE(rig.progress.visible);
}

TEST(TransferFaults, AFailedAccessCodeIsNamedAndSentAgainByTheNextWrite)
{
    Sim sim;
    // The first starter command (the access code) is answered with a wrong echo.
    ASSERT_TRUE(sim.start(kTcp + QStringList{QStringLiteral("--fault"), QStringLiteral("wrong-echo@fc=5,count=1")}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));
    const int row = numericRowWithRoom(rig);
    EXPECT_FALSE(rig.transfer.WriteParameterRange(row, row, 0, true));
    ASSERT_EQ(rig.prompter.texts().size(), 1);
    EXPECT_TRUE(rig.prompter.texts()[0].startsWith(QStringLiteral(
        "Unable to send the access code to the ZRV: it takes no parameter writes without it.\rInvalid response: the "
        "answer does not repeat the request (01 00 ")))
        << qPrintable(rig.prompter.texts()[0]);
    // A failed access code leaves the node unmarked, so no parameter write is tried. The next
    // range write sends the access code again, which makes the access count 2 and lets the commit
    // go through.
    EXPECT_FALSE(rig.link.AccessMarkSet(247));
    EXPECT_EQ(counter(sim, 247, "writes"), 0);

    rig.prompter.messages.clear();
    EXPECT_TRUE(rig.transfer.WriteParameterRange(row, row, 0, true));
    EXPECT_TRUE(rig.prompter.messages.empty());
    EXPECT_EQ(counter(sim, 247, "access"), 2);
    EXPECT_EQ(counter(sim, 247, "commits"), 1);
}

TEST(TransferFaults, ADroppedLinkIsReportedOnceAndTheProjectStaysAsItWas)
{
    Sim sim;
    // The simulator drops the connection after a few requests, partway through the read that
    // follows.
    ASSERT_TRUE(sim.start(kTcp + QStringList{QStringLiteral("--fault"), QStringLiteral("drop@after=8")}))
        << qPrintable(sim.error());
    LinkRig rig;
    rig.selectFirmwareRow(2); // 6.86: reading the 7.46 starter switches firmware first
    ParameterTable& t = rig.project.parameters;
    const int row = t.roleRow(deiServiceFactor);
    // An edit before the read marks the project modified, which makes the read ask about saving
    // first.
    t.SetValue(row, 0, fx(1.0), true);
    ASSERT_TRUE(rig.openTcp(sim.port(QStringLiteral("tcp"))));

    rig.prompter.answer(mbNo); // the edit is not saved before the read
    // The read fails once the link drops. It reports the loss once, as information, and leaves the
    // link offline.
    EXPECT_FALSE(rig.commands.Readsettingsfromdrive1Click());
    EXPECT_EQ(rig.prompter.texts(), QStringList({QStringLiteral("Save ZRV active parameter settings?"),
                                                 QStringLiteral("Communication has been lost.")}));
    EXPECT_EQ(rig.prompter.messages[1].kind, MsgKind::Information);
    EXPECT_FALSE(rig.link.Online());
    // Nothing of the failed read is taken over: firmware row 2 and flash number 86 remain, the
    // project stays modified and the edited service factor keeps its value.
    EXPECT_EQ(rig.project.state.FirmwareIndex, 2);
    EXPECT_EQ(rig.project.state.FlashNumber, 86);
    EXPECT_TRUE(rig.project.state.ProjectModified);
    EXPECT_EQ(t.GetValue(t.roleRow(deiServiceFactor), 0), fx(1.0));
    EXPECT_FALSE(rig.progress.visible);
}

// ---- the commands' firmware checks ------------------------------------------------------------

class Commands : public ::testing::Test {
protected:
    // One simulator for the whole suite, with nodes 1, 2 and 3 running 7.46, 6.86 and 8.30. Its
    // counters keep counting across tests, so each test compares against a value taken before it
    // acts.
    static void SetUpTestSuite()
    {
        sim = new Sim;
        ASSERT_TRUE(sim->start(kTcp + QStringList{QStringLiteral("--nodes"), QStringLiteral("1,2,3"),
                                                  QStringLiteral("--firmware"), QStringLiteral("1=746"),
                                                  QStringLiteral("--firmware"), QStringLiteral("2=686"),
                                                  QStringLiteral("--firmware"), QStringLiteral("3=830")}))
            << qPrintable(sim->error());
    }
    // Stopping the suite's simulator and clearing the pointer keeps a later suite from using a
    // deleted one.
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    static quint16 port() { return sim->port(QStringLiteral("tcp")); }
    static Sim* sim;
};
Sim* Commands::sim = nullptr;

const QString kWriteQuestion = QStringLiteral(
    "Firmware Version does not match active Firmware Version selected in program.\r\rProceed anyway?");
const QString kWriteRefused = QStringLiteral(
    "Firmware Version does not match active Firmware Version selected in program.\r\rTo download parameters to the ZRV "
    "the Firmware Version has to match.");

TEST_F(Commands, WriteAsksOrRefusesByFirmware)
{
    const struct {
        int projectRow;
        int node;
        bool force;
        QString firmwareText; // empty: no firmware message
    } cases[] = {
        {13, 2, false, kWriteQuestion}, // 7.46 project, 6.86 starter: asked
        {2, 1, false, kWriteRefused},   // 6.86 project, 7.46 starter: refused
        {0, 1, true, QString()},        // standard firmware works with any starter below 8.30
        {0, 3, true, kWriteRefused},
    };
    // Each case gets a fresh rig with its own ProgramFlags, so ForceStandardFirmware from one case
    // cannot leak into the next.
    for (const auto& c : cases) {
        ProgramFlags flags;
        flags.ForceStandardFirmware = c.force;
        LinkRig rig(flags);
        rig.selectFirmwareRow(c.projectRow);
        ASSERT_TRUE(rig.openTcp(port(), c.node));
        // The standard firmware's rows include registers a 7.46 starter refuses: go on past them.
        rig.errors.answers.assign(200, meaIgnore);
        // The node's write count before this case. A refused or declined write must leave it
        // unchanged; a successful one must raise it.
        const int writes = counter(*sim, c.node, "writes");
        rig.prompter.answer(mbYes); // "Overwrite ZRV settings?"
        rig.prompter.answer(mbNo);  // the firmware question, when asked
        const bool ok = rig.commands.Writesettingstodrive1Click();
        const QStringList texts = rig.prompter.texts();
        ASSERT_GE(texts.size(), 1);
        EXPECT_EQ(texts[0], QStringLiteral("Overwrite ZRV settings?"));
        EXPECT_EQ(texts.value(1), c.firmwareText) << c.projectRow << " " << c.node;
        if (c.firmwareText.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_GT(counter(*sim, c.node, "writes"), writes);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(counter(*sim, c.node, "writes"), writes);
            // The firmware selection window opens only after the question was asked and answered
            // No, not when the write is refused outright.
            EXPECT_EQ(rig.hooks.selectionWindows, c.firmwareText == kWriteQuestion ? 1 : 0);
        }
    }
}

TEST_F(Commands, AnsweringAbortToOverwriteSendsNothing)
{
    LinkRig rig;
    ASSERT_TRUE(rig.openTcp(port(), 1));
    const int requests = counter(*sim, 1, "requests");
    rig.prompter.answer(mbAbort);
    EXPECT_FALSE(rig.commands.Writesettingstodrive1Click());
    // Only Yes and Abort are offered, with Abort as the default.
    EXPECT_EQ(rig.prompter.messages[0].buttons, mbYes | mbAbort);
    EXPECT_EQ(rig.prompter.messages[0].defaultButton, mbAbort); // Enter never writes to a starter
    EXPECT_EQ(counter(*sim, 1, "requests"), requests);
}

TEST_F(Commands, CompareAsksOrSendsToTheSelection)
{
    {
        LinkRig rig;
        rig.selectFirmwareRow(13);
        ASSERT_TRUE(rig.openTcp(port(), 2));
        rig.prompter.answer(mbYes);
        // A 7.46 project against the 6.86 starter on node 2: the mismatch question, answered Yes,
        // leads to one comparison.
        EXPECT_TRUE(rig.commands.Programsettingstodrive1Click());
        // (Then the 7.46 rows the 6.86 starter lacks are reported as they are read.)
        EXPECT_EQ(rig.prompter.texts().value(0),
                  QStringLiteral("Firmware Version does not match Firmware Version selected in Program! Proceed anyway?"));
        EXPECT_EQ(rig.hooks.comparisons, 1);
        EXPECT_EQ(rig.project.state.FirmwareIndex, 13); // compared, not taken over
    }
    {
        LinkRig rig;
        rig.selectFirmwareRow(2);
        ASSERT_TRUE(rig.openTcp(port(), 1));
        // A 6.86 project against the 7.46 starter on node 1 is refused outright. The selection
        // window opens and no comparison runs.
        EXPECT_FALSE(rig.commands.Programsettingstodrive1Click());
        EXPECT_EQ(rig.prompter.texts(), QStringList{QStringLiteral("Firmware Version does not match Firmware Version "
                                                                   "selected in program. Please use ZRV setup to change "
                                                                   "Firmware Version.")});
        EXPECT_EQ(rig.hooks.selectionWindows, 1);
        EXPECT_EQ(rig.hooks.comparisons, 0);
    }
}

TEST_F(Commands, SingleWriteCheckByFirmwareFamily)
{
    const QString question = QStringLiteral(
        "Firmware Version does not match Firmware Version selected in program. Proceed anyway?");
    const QString refused = QStringLiteral(
        "Firmware Version does not match Firmware Version selected in Program. Use ZRV setup to change Firmware Version.");
    const struct {
        int projectRow;
        int node;
        QString text;
        bool result; // answering Yes
    } cases[] = {{13, 2, question, true}, {12, 1, refused, false}, {13, 1, QString(), true}};
    for (const auto& c : cases) {
        LinkRig rig;
        rig.selectFirmwareRow(c.projectRow);
        ASSERT_TRUE(rig.openTcp(port(), c.node));
        rig.prompter.answer(mbYes);
        // The prompt texts are joined with '|', so an empty expected text means no message at all
        // was shown.
        EXPECT_EQ(rig.transfer.CheckBeforeSingleWrite(true), c.result) << c.projectRow;
        EXPECT_EQ(rig.prompter.texts().join(u'|'), c.text) << c.projectRow;
    }
}

TEST_F(Commands, ReadFromDriveTakesTheStartersFirmwareAndValues)
{
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(port(), 2));
    ASSERT_TRUE(rig.commands.Readsettingsfromdrive1Click());
    // The read takes over the starter's firmware: node 2 gives row 2, flash 86. Column 0 then
    // holds the starter's values, which are its defaults.
    EXPECT_EQ(rig.project.state.FirmwareIndex, 2);
    EXPECT_EQ(rig.project.state.FlashNumber, 86);
    EXPECT_EQ(rig.hooks.overviews, 1); // "L7" is on by default
    EXPECT_TRUE(rig.prompter.messages.empty());
    const ParameterTable& t = rig.project.parameters;
    for (int n : rig.transfer.ReadList())
        ASSERT_EQ(t.ToRegister(n, 0), t.ToRegister(n, DefaultColumn));

    // Offline, Read (Ctrl+Alt+V) says so and opens nothing.
    rig.link.Close_Communications();
    // Offline, DriveSettings1Click only shows the message. Readsettingsfromdrive1Click also opens
    // the setup window, so the window count goes from 0 to 1.
    EXPECT_FALSE(rig.commands.DriveSettings1Click());
    EXPECT_EQ(rig.prompter.texts().last(), QStringLiteral("You are currently not connected to the ZRV.\r\rPlease "
                                                          "establish communication in order to read all parameters."));
    EXPECT_EQ(rig.hooks.setupWindows, 0);
    EXPECT_FALSE(rig.commands.Readsettingsfromdrive1Click());
    EXPECT_EQ(rig.hooks.setupWindows, 1);
    EXPECT_EQ(rig.prompter.texts().last(),
              QStringLiteral("You are currently offline, please go online to read all parameters from the ZRV."));
}

// A read replaces the project's values: unsaved edits are offered for saving first, as New and
// Open do, and Abort (or a cancelled Save As) keeps them.
TEST_F(Commands, ReadAsksBeforeReplacingUnsavedEdits)
{
    const QString question = QStringLiteral("Save ZRV active parameter settings?");
    struct Case {
        const char* name;
        MsgButton answer;
        bool saveSucceeds;
        bool read;
        int saves;
    } cases[] = {
        {"abort keeps the edits", mbAbort, true, false, 0},
        {"save as cancelled keeps them", mbYes, false, false, 1},
        {"saved, then read", mbYes, true, true, 1},
        {"not saved, read", mbNo, true, true, 0},
    };
    for (const auto& c : cases) {
        // Runs each answer through both read commands, each on a fresh rig, so questions and
        // counters start empty.
        for (int command = 0; command < 2; ++command) {
            LinkRig rig;
            rig.selectFirmwareRow(13);
            ASSERT_TRUE(rig.openTcp(port(), 2));
            ParameterTable& t = rig.project.parameters;
            const int row = numericRowWithRoom(rig);
            ASSERT_GT(row, 0);
            const fixed_t edited = t.row(row)->maximum();
            t.row(row)->Value_Index[0] = edited;
            // An edit in column 0 with the project marked modified, which is what the save
            // question looks for.
            rig.project.state.ProjectModified = true;
            rig.hooks.saveSucceeds = c.saveSucceeds;
            rig.prompter.answer(c.answer);
            const bool read = command == 0 ? rig.commands.Readsettingsfromdrive1Click() : rig.commands.DriveSettings1Click();
            EXPECT_EQ(read, c.read) << c.name << command;
            EXPECT_EQ(rig.prompter.texts().value(0), question) << c.name << command;
            EXPECT_EQ(rig.hooks.saves, c.saves) << c.name << command;
            // When the read does not happen, the edit and the modified flag must both survive.
            if (!c.read) {
                EXPECT_EQ(t.row(row)->Value_Index[0], edited) << c.name << command;
                EXPECT_TRUE(rig.project.state.ProjectModified) << c.name << command;
            }
        }
    }

    // Nothing to lose: no question.
    LinkRig rig;
    rig.selectFirmwareRow(13);
    ASSERT_TRUE(rig.openTcp(port(), 2));
    ASSERT_TRUE(rig.commands.DriveSettings1Click());
    EXPECT_FALSE(rig.prompter.texts().contains(question));
}

} // namespace
