// SendMail through xdg-email (a stub that records its arguments): the argument list, the
// refused recipients, the exit codes and their messages, no mail program at all.
#include "report_test_support.h"
#include "scripted_prompter.h"
#include "send_mail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::report::test;
using zrv::test::ScriptedPrompter;

namespace {

// Each test gets a fresh fixture: the stub records the arguments xdg-email is run with, the
// temporary directory holds the attachment, and the scripted prompter collects every message
// SendMail shows and returns the answer set with answer().
class SendMailTest : public ::testing::Test {
protected:
    // Writes a short PDF header to the attachment path so the file exists; tests that need a
    // missing attachment pass a different path.
    SendMailTest()
    {
        QFile f(attachment);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
    }
    MailSettings settings()
    {
        MailSettings s;
        // Portal off, so SendMail goes straight to xdg-email, which is the stub here; the portal
        // tests switch it back on.
        s.usePortal = false;
        // Records the folder instead of opening it and reports success, so tests can check which
        // folder the user was offered.
        s.showFolder = [this](const QString& folder) {
            shownFolders << folder;
            return true;
        };
        return s;
    }
    int send(const QString& subject, const QString& text, const QString& file, const QString& to)
    {
        // A new MailSender with fresh settings for every call, so nothing carries over from one
        // send to the next within a test.
        MailSender sender(prompter, settings());
        return sender.SendMail(subject, text, file, to);
    }

    StubMailProgram stub;
    QTemporaryDir dir;
    // Declared after dir because members are initialised in declaration order, so dir exists when
    // its path is taken. The space in the file name checks that the path reaches xdg-email as a
    // single argument.
    const QString attachment = dir.filePath(QStringLiteral("ZRV PROJECT Parameters.pdf"));
    ScriptedPrompter prompter;
    QStringList shownFolders;
};

TEST_F(SendMailTest, AnAttachmentAloneComposesAMessageWithoutRecipient)
{
    // Empty subject, body and recipient add no flags, so only --utf8 and --attach remain; a
    // successful send shows no message.
    EXPECT_EQ(send({}, {}, attachment, {}), mrcSuccess);
    EXPECT_EQ(stub.arguments(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"), attachment}));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(SendMailTest, EveryFieldIsOneArgumentAndTheRecipientComesLast)
{
    // Shell metacharacters plus a command substitution that would create the file "owned" if any
    // shell parsed the subject.
    const QString subject = QStringLiteral("Pump 4; 50% & \"more\" $(touch %1)").arg(dir.filePath(QStringLiteral("owned")));
    // The body mixes a lone CR and a CRLF, and both come out as LF. The spaces around the
    // recipient are trimmed, and the recipient is passed last without a flag of its own.
    EXPECT_EQ(send(subject, QStringLiteral("Line 1\rLine 2\r\nLine 3"), attachment, QStringLiteral(" service+zrv@quellarin.example ")),
              mrcSuccess);
    EXPECT_EQ(stub.arguments(),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
                           QStringLiteral("Line 1\nLine 2\nLine 3"), QStringLiteral("--attach"), attachment,
                           QStringLiteral("service+zrv@quellarin.example")}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("owned")))) << "no shell saw the subject";
}

TEST_F(SendMailTest, ARecipientThatIsNotOnePlainAddressIsRefused)
{
    // Each case is refused: query parts, mailto: in either case, an embedded header line, leading
    // dashes that would read as options, a space, a list, a display name and a bare word.
    for (const QString& to : {QStringLiteral("a@b.example?cc=x@y.example"), QStringLiteral("a@b.example&bcc=x@y.example"),
                              QStringLiteral("mailto:a@b.example"), QStringLiteral("MAILTO:a@b.example"),
                              QStringLiteral("a@b.example\nBcc: x@y.example"), QStringLiteral("-x@y.example"),
                              QStringLiteral("--attach=/etc/shadow"), QStringLiteral("a b@c.example"),
                              QStringLiteral("a@b.example,x@y.example"), QStringLiteral("Name <a@b.example>"),
                              QStringLiteral("nobody")}) {
        // Cleared for each case so that exactly one error message is counted per refused
        // recipient.
        prompter.messages.clear();
        EXPECT_EQ(send(QStringLiteral("s"), {}, attachment, to), mrcInvalidRecipients) << to.toStdString();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Error detected while sending mail [INVALID RECIPIENTS]\r")));
    }
    // None of the refused recipients ever reached the mail program.
    EXPECT_FALSE(stub.ran());
    // A dotted local part with a plus tag and a multi-level domain is still accepted.
    EXPECT_TRUE(IsPlainMailAddress(QStringLiteral("first.last+tag@sub.quellarin.example")));
}

TEST_F(SendMailTest, ExitCodesOfTheMailProgramBecomeTheProgramsErrors)
{
    struct Case {
        int exit;
        int result;
        const char* text;
    };
    // Exit codes 1, 2 and 5 have their own results. Any code outside the mapping, such as 9,
    // becomes mrcFailure with the UNKNOWN name.
    for (const Case& c : {Case{1, mrcInvalidMessage, "Error detected while sending mail [INVALID MESSAGE]"},
                          Case{2, mrcAttachmentNotFound, "Error detected while sending mail [ATTACHMENT NOT FOUND]"},
                          Case{5, mrcAttachmentOpenFailure, "Error detected while sending mail [ATTACHMENT OPEN FAILURE]"},
                          Case{9, mrcFailure, "Error detected while sending mail [UNKNOWN]"}}) {
        prompter.messages.clear();
        stub.answer(c.exit, QStringLiteral("xdg-email: something went wrong"));
        EXPECT_EQ(send(QStringLiteral("s"), {}, attachment, {}), c.result);
        ASSERT_EQ(prompter.messages.size(), 1u) << c.exit;
        EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(QString::fromLatin1(c.text))) << prompter.messages[0].text.toStdString();
    }
}

TEST_F(SendMailTest, WithoutAMailProgramItSaysSoAndOffersTheFolder)
{
    // Exit 3 means there is no mail program. The user gets a confirmation that quotes xdg-email's
    // stderr after a CR and names the attachment, and answering yes offers the attachment's
    // folder.
    stub.answer(3, QStringLiteral("xdg-email: no method available for opening 'mailto:'"));
    prompter.answer(mbYes);
    EXPECT_EQ(send(QStringLiteral("s"), {}, attachment, {}), mrcNoMailProgram);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Confirmation);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        QStringLiteral("No e-mail program could be started to send the message.\r(xdg-email: no method available")));
    EXPECT_TRUE(prompter.messages[0].text.contains(attachment));
    EXPECT_EQ(shownFolders, QStringList{dir.path()});

    // Declined: nothing shown. Without an attachment: only the information.
    prompter.messages.clear();
    // Exit 4 also counts as no mail program; answering no leaves one recorded folder.
    stub.answer(4);
    prompter.answer(mbNo);
    EXPECT_EQ(send({}, {}, attachment, {}), mrcNoMailProgram);
    EXPECT_EQ(shownFolders.size(), 1);
    prompter.messages.clear();
    // Without an attachment there is no folder to offer, so the message is Information rather than
    // a question.
    EXPECT_EQ(send(QStringLiteral("s"), {}, {}, {}), mrcNoMailProgram);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Information);

    // xdg-email itself missing.
    prompter.messages.clear();
    MailSettings s = settings();
    // A program path that does not exist: the failed start is reported with "could not be run",
    // and the folder is still offered.
    s.program = dir.filePath(QStringLiteral("no-such-program"));
    prompter.answer(mbYes);
    EXPECT_EQ(MailSender(prompter, s).SendMail({}, {}, attachment, {}), mrcNoMailProgram);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("could not be run")));
    EXPECT_EQ(shownFolders.size(), 2);
}

TEST_F(SendMailTest, AMissingAttachmentIsNotMailed)
{
    // The attachment is checked before any program is started, so the stub never runs.
    EXPECT_EQ(send(QStringLiteral("s"), {}, dir.filePath(QStringLiteral("gone.pdf")), {}), mrcAttachmentNotFound);
    EXPECT_FALSE(stub.ran());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Error detected while sending mail [ATTACHMENT NOT FOUND]")));
}

TEST_F(SendMailTest, AMailProgramInTheForegroundIsLeftRunning)
{
    // The stub answers exit 0 with a third value of 2. With waitMs at 200, the send must still
    // report success in under 1500 ms.
    stub.answer(0, {}, 2);
    MailSettings s = settings();
    s.waitMs = 200;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(MailSender(prompter, s).SendMail(QStringLiteral("s"), {}, attachment, {}), mrcSuccess);
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(stub.ran());
}

// The desktop's mail portal on a private bus (dbus-daemon), answered by a stand-in.
class MailPortalTest : public SendMailTest {
protected:
    ~MailPortalTest() override
    {
        for (QProcess* p : {&portal, &daemon})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    bool startBus()
    {
        // --nofork keeps the daemon as the direct child, so kill() reaches it. --print-address=1
        // writes the bus address to stdout, where it is read as the first line.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // False when the daemon did not start or printed no address within 5 s; the tests stop
        // there through ASSERT_TRUE.
        return !address.isEmpty();
    }
    bool startPortal(int responseCode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        portal.setProcessEnvironment(env);
        // The arguments are the log file it writes and the response code it answers with. It must
        // print a line starting with "ready" before any send is attempted.
        portal.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_mail_portal"),
                     {portalLog, QString::number(responseCode)});
        return portal.waitForStarted(5000) && portal.waitForReadyRead(5000) && portal.readLine().startsWith("ready");
    }
    MailSettings portalSettings()
    {
        // Built on settings(), so showFolder still records instead of opening.
        MailSettings s = settings();
        s.usePortal = true;
        s.busAddress = address;
        s.portalTimeoutMs = 5000;
        return s;
    }
    QStringList portalSaw() const
    {
        QFile f(portalLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Split on LF, so a body with line breaks spans several entries.
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        lines.sort();
        return lines;
    }

    QProcess daemon, portal;
    QString address;
    const QString portalLog = dir.filePath(QStringLiteral("portal"));
};

TEST_F(MailPortalTest, ThePortalGetsTheMessageAndTheAttachmentAsADescriptor)
{
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startPortal(0));
    MailSender sender(prompter, portalSettings());
    EXPECT_EQ(sender.SendMail(QStringLiteral("Parameters"), QStringLiteral("Hello\rBye"), attachment,
                              QStringLiteral("service@quellarin.example")),
              mrcSuccess);
    const QStringList saw = portalSaw();
    EXPECT_TRUE(saw.contains(QStringLiteral("address=service@quellarin.example")));
    EXPECT_TRUE(saw.contains(QStringLiteral("subject=Parameters")));
    // The log holds the attachment's contents, so the portal received the file itself and not only
    // its path.
    EXPECT_TRUE(saw.contains(QStringLiteral("attachment=%PDF-1.4")));
    // The body's CR became a line break, so the log splits it into "body=Hello" and a separate
    // "Bye" entry.
    EXPECT_TRUE(saw.contains(QStringLiteral("body=Hello")) && saw.contains(QStringLiteral("Bye")));
    // After a portal success, xdg-email is not tried and no message is shown.
    EXPECT_FALSE(stub.ran());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MailPortalTest, ACancelIsQuietAndAFailedPortalFallsBackToXdgEmail)
{
    ASSERT_TRUE(startBus());
    ASSERT_TRUE(startPortal(1));
    // Response 1 is a cancel: mrcUserAbort, no message and no fallback.
    EXPECT_EQ(MailSender(prompter, portalSettings()).SendMail(QStringLiteral("s"), {}, attachment, {}), mrcUserAbort);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(stub.ran());

    portal.kill();
    portal.waitForFinished(5000);
    ASSERT_TRUE(startPortal(2));
    // Response 2 makes the portal fail, and SendMail falls back to xdg-email and succeeds through
    // the stub.
    EXPECT_EQ(MailSender(prompter, portalSettings()).SendMail(QStringLiteral("s"), {}, attachment, {}), mrcSuccess);
    EXPECT_TRUE(stub.ran());
}

TEST_F(MailPortalTest, ABusWithoutThePortalUsesXdgEmail)
{
    ASSERT_TRUE(startBus());
    // The bus runs but nothing answers as the portal, so the send still succeeds through
    // xdg-email.
    EXPECT_EQ(MailSender(prompter, portalSettings()).SendMail(QStringLiteral("s"), {}, attachment, {}), mrcSuccess);
    EXPECT_TRUE(stub.ran());
}

TEST(MailErrorNameTest, NamesOfTheResultCodes)
{
    // Looks names up by result code. Codes 15 and 16 share a name, an unmapped code such as 7
    // gives UNKNOWN, and MailErrorText puts the name into the common error sentence.
    EXPECT_EQ(MailErrorName(11), QStringLiteral("ATTACHMENT NOT FOUND"));
    EXPECT_EQ(MailErrorName(15), QStringLiteral("NO MESSAGES / BAD RECIPIENT"));
    EXPECT_EQ(MailErrorName(16), QStringLiteral("NO MESSAGES / BAD RECIPIENT"));
    EXPECT_EQ(MailErrorName(26), QStringLiteral("NO SUPPORTED"));
    EXPECT_EQ(MailErrorName(7), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(MailErrorText(11), QStringLiteral("Error detected while sending mail [ATTACHMENT NOT FOUND]"));
}

} // namespace
