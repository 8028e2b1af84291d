// The pieces of the shell that need no main window: captions, rounding, documents, prompter,
// help topics and the embedded simulator.
#include "caption_template.h"
#include "documents.h"
#include "embedded_simulator.h"
#include "help_viewer.h"
#include "work_folder.h"
#include "screens.h"
#include "scripted_prompter.h"
#include "widget_prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zrv;
using zrv::test::ScriptedPrompter;

TEST(CaptionTemplate, FillsPlaceholdersAndIgnoresEmptyTemplates)
{
    // %p1% is replaced by the first argument in the list, so one argument "ZRV" turns "%p1%
    // Version" into "ZRV Version".
    EXPECT_EQ(fillCaptionTemplate("%p1% Version", {"ZRV"}), "ZRV Version");
    EXPECT_EQ(fillCaptionTemplate("%p1% and %p2%", {"A", "B"}), "A and B");
    // A placeholder with no argument at its position is left in the text as written. Here %p2% is
    // given only one argument, so it stays.
    EXPECT_EQ(fillCaptionTemplate("%p2% stays", {"A"}), "%p2% stays");

    QAction a;
    a.setText("Old");
    a.setToolTip("Old hint");
    // A template of only spaces counts as empty. Neither the caption nor the tooltip changes, so
    // the old texts remain.
    applyCaptionTemplate(&a, "   ", TemplateTarget::CaptionAndHint);
    EXPECT_EQ(a.text(), "Old");
    EXPECT_EQ(a.toolTip(), "Old hint");
    // CaptionAndHint sets both texts. The tooltip is the caption without its mnemonic ampersand,
    // so "&Read from ZRV" gives "Read from ZRV".
    applyCaptionTemplate(&a, "&Read from %p1%", TemplateTarget::CaptionAndHint);
    EXPECT_EQ(a.text(), "&Read from ZRV");
    EXPECT_EQ(a.toolTip(), "Read from ZRV");
    // HintOnly keeps the caption from the previous call and writes the filled text into both the
    // tooltip and the status tip.
    applyCaptionTemplate(&a, "Read all parameters from the %p1%", TemplateTarget::HintOnly);
    EXPECT_EQ(a.text(), "&Read from ZRV");
    EXPECT_EQ(a.toolTip(), "Read all parameters from the ZRV");
    EXPECT_EQ(a.statusTip(), "Read all parameters from the ZRV");
    // A doubled ampersand stands for a literal one, and a single ampersand only marks the
    // mnemonic, so "Save && E-&mail" becomes "Save & E-mail".
    EXPECT_EQ(stripMnemonic("Save && E-&mail"), "Save & E-mail");
}

TEST(WelcomeHotSpots, RoundHalvesToEven)
{
    // half2 is twice the value to round. -3 stands for -1.5, which goes to the even -2. 1 stands
    // for 0.5, which goes to 0. 5 stands for 2.5, which goes to 2. Even inputs such as 4 and -4
    // are whole values and are simply halved.
    struct Case {
        int half2;
        int expected;
    };
    // 1339 is 669.5, whose even neighbour is 670. 1337 is 668.5, which goes down to 668. These are
    // the halves the hot-spot cases below meet at sizes around 1000.
    for (const Case& c : {Case{-3, -2}, Case{-1, 0}, Case{1, 0}, Case{3, 2}, Case{5, 2}, Case{4, 2}, Case{-4, -2},
                          Case{1339, 670}, Case{1337, 668}})
        EXPECT_EQ(roundHalvesToEven(c.half2), c.expected) << c.half2;
}

TEST(WelcomeHotSpots, PositionsFollowTheScreenSize)
{
    struct Case {
        QSize size;
        int left;
        std::array<int, 4> tops;
    };
    // From 1000 x 590 to 1600 x 800, the left edge moves 300 for 600 of width, and each top moves
    // 105 for 210 of height. Each spot moves by half the change in size, so an odd size puts it on
    // a half pixel that must be rounded.
    const Case cases[] = {
        {{1000, 590}, 669, {177, 233, 286, 346}},
        {{1600, 800}, 969, {282, 338, 391, 451}},
        {{1001, 591}, 670, {178, 234, 286, 346}}, // 669.5 -> 670, 177.5 -> 178, 286.5 -> 286
        {{999, 589}, 668, {176, 232, 286, 346}},  // 668.5 -> 668, 176.5 -> 176, 285.5 -> 286
        {{997, 587}, 668, {176, 232, 284, 344}},  // 667.5 -> 668, 284.5 -> 284
        {{800, 500}, 569, {132, 188, 241, 301}},  // narrower than the picture: moved left by half
    };
    for (const Case& c : cases) {
        const auto pos = WelcomeScreen::hotSpotPositions(c.size);
        // All four spots share the case's left edge, and only their tops differ.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pos[i].x(), c.left) << c.size.width() << "x" << c.size.height();
            EXPECT_EQ(pos[i].y(), c.tops[i]) << c.size.width() << "x" << c.size.height() << " spot " << i;
        }
    }
}

// Placement is checked on the real widget: after each resize, every hot-spot button must sit where
// the static calculation puts it for that size.
TEST(WelcomeHotSpots, ButtonsMoveOnResize)
{
    WelcomeScreen w;
    w.resize(900, 500);
    w.show();
    // processEvents lets the show and resize be delivered before any position is read.
    QCoreApplication::processEvents();
    // 900 x 500 is also the starting size, so the first pass checks the positions left by the
    // first show, with no change of size.
    for (QSize s : {QSize(900, 500), QSize(1333, 777), QSize(1000, 590)}) {
        w.resize(s);
        QCoreApplication::processEvents();
        const auto pos = WelcomeScreen::hotSpotPositions(s);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w.hotSpot(static_cast<WelcomeScreen::Spot>(i))->pos(), pos[static_cast<std::size_t>(i)]);
    }
}

// ---------------------------------------------------------------------------------------------
struct DocumentFixture : ::testing::Test {
    // dir and prompter come before opener because members are built in declaration order, and
    // opener is built from both.
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    DocumentOpener opener{prompter, dir.path()};
    QStringList opened;
    // viewer is what the stubbed hasPdfViewer reports. A test sets it to false to act as a machine
    // without a PDF viewer.
    bool viewer = true;

    void SetUp() override
    {
        // Both hooks are replaced, so no real viewer is looked for or started. Opening only
        // records the path in opened and reports success.
        opener.hasPdfViewer = [this] { return viewer; };
        opener.openWithViewer = [this](const QString& p) {
            opened << p;
            return true;
        };
    }
    // Writes a file with a PDF header under the given name in the test's own folder.
    void create(const QString& name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
};

// The viewer check comes before the file check. With no viewer, a present file and a missing one
// both give the same information message, and nothing is opened.
TEST_F(DocumentFixture, NoViewerIsReportedFirstEvenForAMissingFile)
{
    viewer = false;
    create("ZRVB.PDF");
    EXPECT_FALSE(opener.open("ZRVB.PDF"));
    EXPECT_FALSE(opener.open("ZRVPMAN2.PDF"));
    ASSERT_EQ(prompter.messages.size(), 2u);
    for (const auto& m : prompter.messages) {
        EXPECT_EQ(m.text, "This option requires a PDF viewer to be installed on your PC.");
        EXPECT_EQ(m.kind, MsgKind::Information);
    }
    EXPECT_TRUE(opened.isEmpty());
}

// With a viewer, a name that matches no file gives one error and no call to the viewer.
// ZRVPMAN.PDF exists, but ZRVPMAN2.PDF is asked for.
TEST_F(DocumentFixture, MissingFileIsAnError)
{
    create("ZRVPMAN.PDF");
    EXPECT_FALSE(opener.open("ZRVPMAN2.PDF"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "PDF File not found!");
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_TRUE(opened.isEmpty());
}

// Names are matched regardless of case. Asking for ZRVPMAN.PDF opens zrvpman.pdf, and the viewer
// receives the path as it is on disk, not as it was asked for.
TEST_F(DocumentFixture, PresentFileOpensInTheViewerWhateverTheCaseOfItsName)
{
    create("ZRVB.PDF");
    create("zrvpman.pdf");
    EXPECT_TRUE(opener.open("ZRVB.PDF"));
    EXPECT_TRUE(opener.open("ZRVPMAN.PDF"));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(opened, QStringList({dir.filePath("ZRVB.PDF"), dir.filePath("zrvpman.pdf")}));
}

// When the viewer hook reports failure, open returns false and the error message names the file.
TEST_F(DocumentFixture, AViewerThatFailsIsReported)
{
    create("ZRVB.PDF");
    opener.openWithViewer = [](const QString&) { return false; };
    EXPECT_FALSE(opener.open("ZRVB.PDF"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_TRUE(prompter.messages[0].text.contains("ZRVB.PDF"));
}

// ---------------------------------------------------------------------------------------------
TEST(WidgetPrompter, MapsKindsButtonsAndLineBreaks)
{
    // Each message kind maps to a Qt icon, with Confirmation mapping to Question. Button flags map
    // one for one to Qt standard buttons and back, and NoButton becomes mbNone.
    EXPECT_EQ(WidgetPrompter::iconFor(MsgKind::Error), QMessageBox::Critical);
    EXPECT_EQ(WidgetPrompter::iconFor(MsgKind::Warning), QMessageBox::Warning);
    EXPECT_EQ(WidgetPrompter::iconFor(MsgKind::Information), QMessageBox::Information);
    EXPECT_EQ(WidgetPrompter::iconFor(MsgKind::Confirmation), QMessageBox::Question);
    EXPECT_EQ(WidgetPrompter::standardButtons(mbYes | mbNo | mbAbort),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort);
    EXPECT_EQ(WidgetPrompter::standardButtons(mbRetry | mbAbort | mbIgnore),
              QMessageBox::Retry | QMessageBox::Abort | QMessageBox::Ignore);
    EXPECT_EQ(WidgetPrompter::fromStandardButton(QMessageBox::Cancel), mbCancel);
    EXPECT_EQ(WidgetPrompter::fromStandardButton(QMessageBox::NoButton), mbNone);
    // A lone carriage return and a CR-LF pair each become one line feed, so "a\rb\r\nc" shows as
    // three lines.
    EXPECT_EQ(WidgetPrompter::displayText("a\rb\r\nc"), "a\nb\nc");
}

TEST(WidgetPrompter, ShowsAModalBoxAndReturnsTheButtonClicked)
{
    WidgetPrompter prompter;
    QString seenText;
    int seenIcon = 0;
    QMessageBox::StandardButtons seenButtons;
    // The timer is set before message is called, because message does not return until a button is
    // clicked. 50 ms later the timer finds the box as the active modal widget, reads it, and
    // clicks No.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        // Only whether the box has a pixmap is recorded, -1 for none and 1 for one, so the check
        // does not depend on the picture itself.
        seenIcon = box->iconPixmap().isNull() ? -1 : 1;
        seenButtons = box->standardButtons();
        box->button(QMessageBox::No)->click();
    });
    // mbYes is passed as the default button, yet the result is the No that was clicked.
    const MsgButton b = prompter.message(MsgKind::Confirmation, "Line 1\rLine 2", mbYes | mbNo, mbYes);
    EXPECT_EQ(b, mbNo);
    EXPECT_EQ(seenText, "Line 1\nLine 2");
    EXPECT_EQ(seenIcon, 1); // the program's own question icon
    EXPECT_EQ(seenButtons, QMessageBox::Yes | QMessageBox::No);
}

// ---------------------------------------------------------------------------------------------
TEST(HelpViewer, EveryTopicTheWindowsAskForIsThere)
{
    // Every name a window passes to the help viewer must have a page and a non-empty title.
    const QStringList used = {"contents",       "Edit_Parameters", "Program_Setup",   "Establish_Communication",
                              "Selecting_Device_Type", "QuickSetup", "Monitor_Panel", "Trend_Recorder",
                              "Diagnostics_Panel"};
    for (const QString& t : used) {
        EXPECT_TRUE(HelpViewer::hasTopic(t)) << t.toStdString();
        EXPECT_FALSE(HelpViewer::topicTitle(t).isEmpty()) << t.toStdString();
    }
    EXPECT_EQ(HelpViewer::topics().constFirst(), "contents");
    EXPECT_FALSE(HelpViewer::hasTopic("No_Such_Topic"));
}

TEST(HelpViewer, ShowsTheTopicOrFallsBackToTheContents)
{
    // showTopic returns whether the topic exists. Afterwards the shared viewer is reached through
    // instance.
    EXPECT_TRUE(HelpViewer::showTopic("Establish_Communication"));
    ASSERT_NE(HelpViewer::instance(), nullptr);
    EXPECT_EQ(HelpViewer::instance()->currentTopic(), "Establish_Communication");
    EXPECT_TRUE(HelpViewer::instance()->isVisible());
    // From the build the pages come from its data folder beside bin, as from /usr/share when installed.
    EXPECT_EQ(HelpViewer::instance()->currentPage(),
              QUrl::fromLocalFile(ProgramDataFolder() + "/help/Establish_Communication.html"));
    // An unknown topic returns false and switches the viewer to contents.
    EXPECT_FALSE(HelpViewer::showTopic("No_Such_Topic"));
    EXPECT_EQ(HelpViewer::instance()->currentTopic(), "contents");
    // The viewer is shared by the whole process, so it is closed before later tests run.
    HelpViewer::instance()->close();
}

// ---------------------------------------------------------------------------------------------
TEST(EmbeddedSimulator, ReadsThePortFromTheListeningLine)
{
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening tcp 127.0.0.1:5020"), 5020);
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening tcp 127.0.0.1:65535"), 65535);
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening tcp 127.0.0.1:0"), 0);
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening tcp 127.0.0.1:70000"), 0);
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening rtu /dev/pts/3"), 0);
    EXPECT_EQ(EmbeddedSimulator::parseListeningLine("listening tcp 10.0.0.1:502"), 0);
}

namespace {
// Writes a shell script with the given body, makes it executable for its owner only so it can be
// started as a program, and returns its path.
QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

TEST(EmbeddedSimulator, StartsReadsThePortAndStops)
{
    QTemporaryDir dir;
    // A stand-in that prints a line first, then the listening line, then waits to be stopped.
    const QString sim = writeScript(dir, "fake-sim",
                                    "echo \"zrv-sim starting: $*\"\necho 'listening tcp 127.0.0.1:15020'\nexec sleep 60\n");
    EmbeddedSimulator s;
    ASSERT_TRUE(s.start(sim, 5000)) << s.errorText().toStdString();
    EXPECT_EQ(s.port(), 15020);
    EXPECT_TRUE(s.isRunning());
    // After stop the process is gone and port is back to 0.
    s.stop();
    EXPECT_FALSE(s.isRunning());
    EXPECT_EQ(s.port(), 0);
}

TEST(EmbeddedSimulator, MissingSilentOrFailingSimulatorsAreReported)
{
    QTemporaryDir dir;
    EmbeddedSimulator s;
    // Each failure makes start return false. Here the path has no program behind it.
    EXPECT_FALSE(s.start(dir.filePath("zrv-sim"), 1000));
    EXPECT_FALSE(s.errorText().isEmpty());
    // This script exits with status 2 before printing a listening line.
    EXPECT_FALSE(s.start(writeScript(dir, "ends", "echo 'cannot bind'\nexit 2\n"), 2000));
    EXPECT_FALSE(s.errorText().isEmpty());
    // This script prints nothing within the wait. Start fails and leaves no process running, even
    // though the script would sleep for 60 seconds.
    EXPECT_FALSE(s.start(writeScript(dir, "silent", "exec sleep 60\n"), 300));
    EXPECT_FALSE(s.isRunning());
}

TEST(EmbeddedSimulator, RealSimulatorAcceptsAConnection)
{
    // The test binary lands beside the programs; ZRV_BIN_DIR names that folder when set.
    const QString folder = qEnvironmentVariable("ZRV_BIN_DIR", QCoreApplication::applicationDirPath());
    const QString bin = folder + "/zrv-sim";
    // The test is skipped, not failed, where the simulator program was not built.
    if (!QFileInfo(bin).isExecutable())
        GTEST_SKIP() << "zrv-sim is not built";
    EmbeddedSimulator s;
    ASSERT_TRUE(s.start(bin, 10000)) << s.errorText().toStdString();
    ASSERT_GT(s.port(), 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, s.port());
    EXPECT_TRUE(socket.waitForConnected(3000));
    // abort drops the connection at once, without a graceful close, before the simulator is
    // stopped.
    socket.abort();
    s.stop();
    EXPECT_FALSE(s.isRunning());
}
