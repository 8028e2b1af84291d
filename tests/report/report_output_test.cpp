// The report buttons of a screen: export with the save dialog and its name rules, and the
// e-mail hand-off of the PDF from the private working folder.
#include "parameter_file_commands.h"
#include "report_fixture.h"
#include "report_output.h"
#include "report_test_support.h"
#include "scripted_prompter.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zrv;
using namespace zrv::report;
using namespace zrv::report::test;
using zrv::test::ScriptedPrompter;

namespace {

// Each test gets a fresh temporary folder, a prompter whose answers are queued before a call and
// whose dialogs and messages are read back after it, and a small report of two headings and six
// lines.
class ReportOutputTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    // Reads the first n bytes of a file, enough to check a format's signature such as %PDF- or
    // <!DOCTYPE; a file that cannot be opened gives an empty array.
    static QByteArray head(const QString& path, int n = 5)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.read(n);
    }
    ScriptedPrompter prompter;
    // Declared after prompter, so the prompter is already constructed when the output is built
    // with it; swapping the two members would hand over an object not yet built.
    ReportOutput output{prompter};
    Report report = sampleReport(1, 3);
};

TEST_F(ReportOutputTest, TheDialogProposesTheNameAndTheFormatsExtensionWins)
{
    // The user picks a .txt name; the export still writes a PDF, renames the target to .pdf and
    // shows the extension warning once.
    prompter.answerSave(file(QStringLiteral("plant report.txt")));
    // The last argument is the folder the dialog opens in; the proposed name is the base name plus
    // the format's extension.
    const QStringList written = output.exportWithDialog(report, ReportFormat::Pdf, QStringLiteral("ZRV PROJECT Parameters"), dir.path());
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].fileName, QStringLiteral("ZRV PROJECT Parameters.pdf"));
    EXPECT_EQ(prompter.dialogs[0].folder, dir.path());
    EXPECT_EQ(prompter.dialogs[0].filter, QStringLiteral("PDF Document (*.pdf)"));
    EXPECT_EQ(prompter.dialogs[0].caption, QStringLiteral("Export to PDF"));
    EXPECT_EQ(prompter.texts(), QStringList{msg::ExtensionWarning});
    EXPECT_EQ(written, QStringList{file(QStringLiteral("plant report.pdf"))});
    // Checks that the file begins with the PDF signature, not just that it exists.
    EXPECT_EQ(head(written.value(0)), QByteArray("%PDF-"));
}

TEST_F(ReportOutputTest, AnExistingFileIsReplacedOnlyAfterTheQuestion)
{
    const QString path = file(QStringLiteral("report.html"));
    QFile old(path);
    old.open(QIODevice::WriteOnly);
    old.write("old");
    old.close();

    prompter.answerSave(path);
    // Answering mbNo to the replace question must leave the old bytes and return no paths; the
    // same steps with mbYes then overwrite the file with HTML.
    prompter.answer(mbNo);
    EXPECT_TRUE(output.exportWithDialog(report, ReportFormat::Html, QStringLiteral("ZRV PROJECT Parameters")).isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{msg::replaceQuestion(path)});
    EXPECT_EQ(prompter.messages[0].defaultButton, mbNo); // Enter keeps the file
    EXPECT_EQ(head(path, 3), QByteArray("old"));

    prompter.answerSave(path);
    prompter.answer(mbYes);
    EXPECT_EQ(output.exportWithDialog(report, ReportFormat::Html, QStringLiteral("ZRV PROJECT Parameters")), QStringList{path});
    EXPECT_EQ(head(path, 9), QByteArray("<!DOCTYPE"));

    // Pictures of a longer report: the question names the numbered file that is there.
    const Report longer = sampleReport(2, 14);
    // For a picture export the chosen pages.png becomes numbered files, so an empty pages_1.png is
    // enough to raise the question.
    QFile picture(file(QStringLiteral("pages_1.png")));
    picture.open(QIODevice::WriteOnly);
    picture.close();
    // Cleared so texts() holds only the next question.
    prompter.messages.clear();
    prompter.answerSave(file(QStringLiteral("pages.png")));
    prompter.answer(mbNo);
    EXPECT_TRUE(output.exportWithDialog(longer, ReportFormat::Png, QStringLiteral("x")).isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{msg::replaceQuestion(file(QStringLiteral("pages_1.png")))});
}

TEST_F(ReportOutputTest, CancelWritesNothingAndAFailureIsShown)
{
    // An empty answer from the save dialog is Cancel: no file and no message.
    prompter.answerSave(QString());
    EXPECT_TRUE(output.exportWithDialog(report, ReportFormat::Rtf, QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(prompter.messages.empty());

    // The folder missing does not exist and is not created, so writing fails and one error names
    // the path in quotes after a \r.
    const QString bad = file(QStringLiteral("missing/report.rtf"));
    prompter.answerSave(bad);
    EXPECT_TRUE(output.exportWithDialog(report, ReportFormat::Rtf, QStringLiteral("x")).isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(kExportErrorText + QStringLiteral("\r\"") + bad + u'"'));
}

// withExtension keeps an extension that already belongs to the format in any letter case,
// including .htm and .jpeg, and otherwise puts the format's extension in place, setting replaced
// only when an existing extension was swapped.
TEST(ReportExtensionTest, TheFormatsExtensionIsAddedOrPutInPlace)
{
    struct Case {
        const char* chosen;
        ReportFormat format;
        const char* path;
        bool replaced;
    };
    for (const Case& c : {Case{"/d/a", ReportFormat::Pdf, "/d/a.pdf", false}, Case{"/d/a.PDF", ReportFormat::Pdf, "/d/a.PDF", false},
                          Case{"/d/a.htm", ReportFormat::Html, "/d/a.htm", false},
                          Case{"/d/a.jpeg", ReportFormat::Jpeg, "/d/a.jpeg", false},
                          Case{"/d/a.xls", ReportFormat::Xlsx, "/d/a.xlsx", true},
                          Case{"/d/a.txt", ReportFormat::Pdf, "/d/a.pdf", true},
                          Case{"/d/v2.0/a", ReportFormat::Rtf, "/d/v2.0/a.rtf", false},
                          Case{"/d/ZRV PROJECT 1.2", ReportFormat::Tiff, "/d/ZRV PROJECT 1.tif", true}}) {
        // A dot in a folder name is not an extension, so /d/v2.0/a gets .rtf added, but a dot in
        // the file name is: ZRV PROJECT 1.2 loses .2 and becomes ZRV PROJECT 1.tif with replaced
        // set.
        bool replaced = false;
        EXPECT_EQ(ReportOutput::withExtension(QString::fromLatin1(c.chosen), c.format, &replaced), QString::fromLatin1(c.path));
        // Streaming the chosen path names the failing case in the test output.
        EXPECT_EQ(replaced, c.replaced) << c.chosen;
    }
}

TEST_F(ReportOutputTest, MailSendsThePdfFromThePrivateFolder)
{
    StubMailProgram stub;
    MailSettings settings;
    settings.usePortal = false;
    MailSender sender(prompter, settings);
    // The work folder does not exist yet; mailReport has to create it.
    const QString folder = file(QStringLiteral("work"));
    // The body's \r line break reaches the mail program as \n.
    const MailFields mail{QStringLiteral("service@quellarin.example"), QStringLiteral("Parameters"), QStringLiteral("Hello\rBye")};
    EXPECT_EQ(output.mailReport(report, folder, QStringLiteral("ZRV PROJECT Parameters"), mail, sender), mrcSuccess);
    const QString pdf = folder + QStringLiteral("/ZRV PROJECT Parameters.pdf");
    EXPECT_EQ(head(pdf), QByteArray("%PDF-"));
    // Every bit the mask keeps, other than the owner's read, write and execute, must be clear, so
    // group and others get no access to the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The arguments come back in the order passed: options with their values, the attachment, then
    // the address last.
    EXPECT_EQ(stub.arguments(),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Parameters"),
                           QStringLiteral("--body"), QStringLiteral("Hello\nBye"), QStringLiteral("--attach"), pdf,
                           QStringLiteral("service@quellarin.example")}));
    EXPECT_TRUE(prompter.messages.empty());
}

// A link planted under the attachment's name is replaced by the PDF; its target stays as it was.
TEST_F(ReportOutputTest, TheAttachmentIsNeverWrittenThroughAPlantedLink)
{
    StubMailProgram stub;
    MailSettings settings;
    settings.usePortal = false;
    MailSender sender(prompter, settings);
    const QString folder = file(QStringLiteral("work"));
    // The folder is made first so the link can be planted inside it before the call.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString victim = file(QStringLiteral("victim.txt"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep me");
    }
    const QString pdf = folder + QStringLiteral("/R.pdf");
    ASSERT_TRUE(QFile::link(victim, pdf));
    // Empty mail fields are enough here; only the handling of the attachment file is checked.
    EXPECT_EQ(output.mailReport(report, folder, QStringLiteral("R"), {}, sender), mrcSuccess);
    EXPECT_EQ(head(victim, 100), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(pdf).isSymLink());
    EXPECT_EQ(head(pdf), QByteArray("%PDF-"));
    // The new PDF is an ordinary file that its owner can read and write, with no execute bit and
    // nothing for group or others.
    EXPECT_EQ(QFileInfo(pdf).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ReportOutputTest, AnAttachmentThatCouldNotBeWrittenIsNotMailed)
{
    StubMailProgram stub;
    MailSettings settings;
    settings.usePortal = false;
    MailSender sender(prompter, settings);

    // A working folder that is a link elsewhere is not private.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    // work is a symbolic link to a real folder, so mailReport must refuse it and the message must
    // mention the link.
    ASSERT_TRUE(QFile::link(file(QStringLiteral("elsewhere")), file(QStringLiteral("work"))));
    EXPECT_EQ(output.mailReport(report, file(QStringLiteral("work")), QStringLiteral("R"), {}, sender), kAttachmentNotWritten);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(kExportErrorText));
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("link")));

    // The PDF itself cannot be written.
    prompter.messages.clear();
    const QString folder = file(QStringLiteral("private"));
    // A folder sitting at the PDF's path makes the write fail after the working folder has passed
    // its checks.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/R.pdf")));
    EXPECT_EQ(output.mailReport(report, folder, QStringLiteral("R"), {}, sender), kAttachmentNotWritten);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(kExportErrorText + QStringLiteral("\r\"") + folder + QStringLiteral("/R.pdf\"")));
    // Neither failure may start the mail program, or ran() would find its log.
    EXPECT_FALSE(stub.ran());
}

} // namespace
