// "Automatic Update" driven as a user would: a real HTTP server on 127.0.0.1 with a release signed
// by the test's own key, a keyring and a package installer that are doubles, the scripted
// prompter recording every message. With ZRV_SCREENSHOT_DIR set, each page is saved as a picture.
#include "window_test_support.h"
#include "overview_view.h"

#include "main_window.h"
#include "program_setup_window.h"
#include "project.h"
#include "scripted_prompter.h"
#include "shell_wiring.h"
#include "update_dialog.h"
#include "update_test_support.h"
#include "update_wiring.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zrv;
using namespace zrv::update;
using zrv::test::MemorySecretStore;
using zrv::test::ScriptedPrompter;
using zrv::test::TestHttpServer;
using zrv::test::TestRelease;

namespace {
// Installer double that records each path instead of opening anything, and reports success for
// both calls so the dialog goes on as after a real hand-off. Tests tell the one-package case
// (openPackage) from the several-package case (showFolder) by which list grew.
class RecordingInstaller : public PackageInstaller {
public:
    QStringList opened, shown;
    bool openPackage(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool showFolder(const QString& folder) override
    {
        shown << folder;
        return true;
    }
};

// Spins the event loop in 20 ms slices until done holds or ms have passed. The checks, downloads
// and server replies all move forward only through these event passes, so a plain sleep would
// stall them.
bool waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is tested once more, so one that became true during the last slice still
    // counts even past the time limit.
    return done();
}

void savePicture(QWidget* w, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZRV_SCREENSHOT_DIR");
    // Without the variable no picture is taken and nothing is written.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // A few event passes let pending layout and paint events land before the grab, so the picture
    // shows the page as it stands.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath(name)));
}

// Members are destroyed in reverse order, so the dialog goes first, before the server, the doubles
// and the release it was built with, and the temporary folder goes last.
struct UpdateWindow : ::testing::Test {
    QTemporaryDir dir;
    QString settings;
    ScriptedPrompter prompter;
    MemorySecretStore keyring;
    RecordingInstaller installer;
    TestHttpServer server;
    TestRelease release;
    std::unique_ptr<TUpdateAvailableDialog> dialog;

    void SetUp() override
    {
        settings = dir.filePath(QStringLiteral("settings.ini"));
        // Stores the same first-start id that make() passes to initializeAU, so the dialog does
        // not count as a first start. The notice test overwrites it with "ZRV0" to get the notice
        // page.
        store(kNotificationSection, kFirstTimeStartId.KeyName, QStringLiteral("ZRV1"));
    }
    void store(const QString& section, const QString& name, const QString& value)
    {
        // Each call opens the settings file afresh, so the value is in the file before any dialog
        // reads it.
        TReg reg(kSetupKeyPath, settings);
        reg.WriteString(section, name, value);
    }
    QString settingsText() const
    {
        // Raw text of the settings file, or an empty string when it cannot be opened; tests use it
        // to prove that no password landed in the file.
        QFile f(settings);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TUpdateAvailableDialog& make()
    {
        // Any earlier dialog is destroyed here. The dialog gets the scripted prompter, the keyring
        // and installer doubles, and the keys that the test release was signed with.
        dialog = std::make_unique<TUpdateAvailableDialog>(prompter, keyring, installer, release.keys(), settings);
        // Downloads go into the temporary folder, where the tests look for finished and partial
        // files.
        dialog->client().setDownloadFolder(dir.filePath(QStringLiteral("downloads")));
        // The test server's folder is the update source, so every request lands in
        // server.requests.
        dialog->initializeAU(kSetupKeyPath, kProgramTitle, QStringLiteral("ZRV1"), server.folderUrl().toString());
        return *dialog;
    }
    // Shows the window as "Check for updates" does and runs steps inside its modal loop.
    void showAndRun(const std::function<void(TUpdateAvailableDialog&)>& steps)
    {
        // A dialog made earlier is reused, so a test can set it up first (for example the
        // free-space probe) and then show it.
        TUpdateAvailableDialog& d = dialog ? *dialog : make();
        // ShowUpdateDialog runs a modal loop and returns only once the window closes. The
        // zero-delay timer runs the steps inside that loop. A failed ASSERT in steps leaves only
        // the lambda, so the check below still runs and rejects a window left open, which keeps a
        // failing test from hanging.
        QTimer::singleShot(0, &d, [&d, steps] {
            steps(d);
            if (d.isVisible()) {
                ADD_FAILURE() << "the update window was left open on page " << d.currentPage();
                d.reject();
            }
        });
        d.ShowUpdateDialog(kProgramTitle);
    }
    // Presses the button that the current dialog reports under this name.
    void click(const QString& name) { dialog->button(name)->click(); }
};
} // namespace

TEST_F(UpdateWindow, CheckNowWalksThePagesToAVerifiedPackageHandedToTheInstaller)
{
    // Publishes the default signed release, which holds two files, on the test server.
    release.put(server);
    showAndRun([this](TUpdateAvailableDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ZRV Series Terva Software - Check for Update"));
        ASSERT_EQ(d.currentPage(), TUpdateAvailableDialog::CheckPage);
        EXPECT_EQ(d.statusLabel()->text(), updtext::MightBeAvailable);
        savePicture(&d, QStringLiteral("update_1_check.png"));
        click(QStringLiteral("CheckNow"));
        // The check runs asynchronously, so the test waits for the page change; any prompter text
        // goes into the failure message.
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }))
            << qPrintable(prompter.texts().join(u'|'));
        savePicture(&d, QStringLiteral("update_2_available.png"));
        // Going from the available page to What's New needs no network, so the page is checked at
        // once.
        click(QStringLiteral("UpdateNow"));
        ASSERT_EQ(d.currentPage(), TUpdateAvailableDialog::WhatsNewPage);
        EXPECT_EQ(d.whatsNew()->toPlainText(), release.manifest.whatsNew);
        savePicture(&d, QStringLiteral("update_3_whats_new.png"));
        click(QStringLiteral("WhatsNewNext"));
        ASSERT_EQ(d.currentPage(), TUpdateAvailableDialog::FilesPage);
        EXPECT_EQ(d.fileList()->count(), 2);
        EXPECT_EQ(d.fileCountLabel()->text(), QStringLiteral("2 of 2 files selected"));
        savePicture(&d, QStringLiteral("update_5_files.png"));
        click(QStringLiteral("FilesNext"));
        // Download and verification go on in the background until the finish page appears.
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::FinishPage; }))
            << qPrintable(prompter.texts().join(u'|'));
        savePicture(&d, QStringLiteral("update_7_finished.png"));
        click(QStringLiteral("RestartNow"));
    });
    EXPECT_TRUE(dialog->updateAvailable());
    ASSERT_EQ(installer.opened.size(), 0); // two packages: the folder is shown instead
    ASSERT_EQ(installer.shown.size(), 1);
    const QStringList texts = prompter.texts();
    ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join(u'|'));
    // The single message is the one that tells where the verified files are; no error was shown.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The verified update files are in "))) << qPrintable(texts[0]);
    // Each manifest file in the folder handed to showFolder is byte for byte the content the
    // release served.
    for (const UpdateFile& f : release.manifest.files) {
        QFile file(QDir(installer.shown[0]).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(f.name);
        EXPECT_EQ(file.readAll(), release.contents.value(f.name));
    }
}

TEST_F(UpdateWindow, ASinglePackageGoesToThePackageInstallerAndIsNeverRun)
{
    // With one file left, the run takes the single-package path.
    release.manifest.files.removeLast();
    // The manifest changed, so it is signed again; otherwise the check would end with the
    // signature error shown further down.
    release.sign();
    release.put(server);
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        click(QStringLiteral("FilesNext"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::FinishPage; }));
        click(QStringLiteral("RestartNow"));
    });
    ASSERT_EQ(installer.opened.size(), 1);
    EXPECT_TRUE(installer.opened[0].endsWith(QStringLiteral("/zrv-terva_2.9.0_amd64.deb")));
    // The package is handed on for installing, not as a program to run, and the saved file carries
    // no execute bit.
    EXPECT_FALSE(QFileInfo(installer.opened[0]).isExecutable());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].contains(QStringLiteral("has been handed to the system's package installer")));
}

TEST_F(UpdateWindow, ATamperedManifestEndsWithTheSignatureError)
{
    // The signed bytes are altered after signing, so the signature no longer matches them.
    release.manifestBytes.replace("2.9.0.0", "2.9.0.1");
    release.put(server);
    // The dialog closes itself after the error, so the wait ends when the window is hidden and its
    // result is not needed.
    showAndRun([this](TUpdateAvailableDialog& d) { click(QStringLiteral("CheckNow")); waitUntil([&] { return !d.isVisible(); }); });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Update aborted : Signature Error #11\r\rPlease check your connection or retry at a later time."));
    EXPECT_FALSE(dialog->updateAvailable());
}

TEST_F(UpdateWindow, AFileThatFailsItsCheckAbortsTheRunWithTheError)
{
    release.put(server);
    // The help package is served as 2000 'X' bytes, which cannot match what the signed manifest
    // lists for it.
    server.files.insert(QStringLiteral("/zrv/zrv-terva-help_2.9.0_all.deb"), QByteArray(2000, 'X'));
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        click(QStringLiteral("FilesNext"));
        waitUntil([&] { return !d.isVisible(); });
    });
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts()[0],
              QStringLiteral("Update aborted : Incorrect Source Error #10\r\rPlease check your connection or retry at a later time."));
    // The rejected file is not left in the download folder, and nothing was handed to the
    // installer.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("downloads/zrv-terva-help_2.9.0_all.deb"))));
    EXPECT_TRUE(installer.opened.isEmpty() && installer.shown.isEmpty());
}

TEST_F(UpdateWindow, AbortUpdateAsksAndStopsTheDownload)
{
    release.put(server);
    // The server holds this request open without finishing it, so the run stays on the download
    // page long enough to be aborted.
    server.stallPaths << QStringLiteral("/zrv/zrv-terva-help_2.9.0_all.deb");
    prompter.answer(mbCancel); // the first time: go on
    // The queued answers are used in order: the first question is answered Cancel and the second
    // Yes.
    prompter.answer(mbYes);
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        click(QStringLiteral("FilesNext"));
        ASSERT_EQ(d.currentPage(), TUpdateAvailableDialog::DownloadPage);
        // The wait ends once the download has reached the stalled help package.
        ASSERT_TRUE(waitUntil([&] { return d.activeFileLabel()->text().contains(QStringLiteral("help")); }));
        EXPECT_EQ(d.activeFileLabel()->text(), QStringLiteral("Downloading zrv-terva-help_2.9.0_all.deb"));
        d.progressBar()->setValue(d.progressBar()->maximum() / 3); // as a picture of a run
        savePicture(&d, QStringLiteral("update_6_downloading.png"));
        // The first abort is answered Cancel, so the window stays open and the download goes on.
        click(QStringLiteral("AbortUpdate"));
        EXPECT_TRUE(d.isVisible());
        // The second is answered Yes, which stops the download and closes the window.
        click(QStringLiteral("AbortUpdate"));
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(prompter.texts(), (QStringList{updtext::AbortQuestion, updtext::AbortQuestion}));
    // The question offers Yes and Cancel, which is why Cancel rather than No means "go on".
    EXPECT_EQ(prompter.messages[0].buttons, mbYes | mbCancel);
    // No partial ".part" file stays behind after the abort.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("downloads/zrv-terva-help_2.9.0_all.deb.part"))));
}

TEST_F(UpdateWindow, APartialSelectionThatBreaksTheInstallationIsRefused)
{
    // The first file now depends on the second; the manifest is signed again to match.
    release.manifest.files[0].needs = QStringList{release.manifest.files[1].name};
    release.sign();
    release.put(server);
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        // Unchecking the second file leaves the first without its dependency, and the count label
        // follows at once.
        d.fileList()->item(1)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(d.fileCountLabel()->text(), QStringLiteral("1 of 2 files selected"));
        // Next is refused with a warning and the window stays on the file page.
        click(QStringLiteral("FilesNext"));
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::FilesPage);
        d.fileList()->item(0)->setCheckState(Qt::Unchecked);
        // With no file selected at all, Next is disabled.
        EXPECT_FALSE(d.button(QStringLiteral("FilesNext"))->isEnabled());
        click(QStringLiteral("FilesCancel"));
    });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("\"zrv-terva_2.9.0_amd64.deb\" cannot be installed without \"zrv-terva-help_2.9.0_all.deb\": "
                             "the installation would not be consistent.\r\rSelect both files, or leave out "
                             "\"zrv-terva_2.9.0_amd64.deb\"."));
    // The refusal comes before anything is downloaded; not even the download folder is created.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("downloads"))).exists());
}

TEST_F(UpdateWindow, AnOlderReleaseOffersNothing)
{
    TestRelease older(QStringLiteral("2.8.0.0"));
    release = older;
    release.put(server);
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        // Nothing changes page in this case, so the test waits for the message instead.
        waitUntil([&] { return !prompter.messages.empty(); });
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::CheckPage);
        EXPECT_EQ(d.statusLabel()->text(), updtext::MightBeAvailable);
        click(QStringLiteral("CheckCancel"));
    });
    ASSERT_EQ(prompter.texts(), QStringList{updtext::NoUpdate});
}

TEST_F(UpdateWindow, InstallFromFileVerifiesAFolderCopiedFromAStick)
{
    QTemporaryDir stick;
    // The release is written into a plain folder, as copied from a stick, and not onto the server.
    ASSERT_TRUE(release.put(stick.path()));
    // The scripted answer to the open-file prompt picks the manifest in that folder.
    prompter.answerOpen(QDir(stick.path()).filePath(kManifestFileName));
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("InstallFromFile"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }))
            << qPrintable(prompter.texts().join(u'|'));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        click(QStringLiteral("FilesNext"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::FinishPage; }));
        click(QStringLiteral("FinishCancel"));
    });
    // The whole check and the copy used the folder only; the server got no request.
    EXPECT_TRUE(server.requests.isEmpty());
    // The package was copied into the download folder after being verified.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("downloads/zrv-terva_2.9.0_amd64.deb"))));
}

// "Install from file..." on a FIFO: refused with the reason before anything opens it, and the
// window stays usable. Should an open block, the watchdog writes to the FIFO after a few seconds
// so that the test ends (and fails).
TEST_F(UpdateWindow, InstallFromFileOpensOnlyARegularFile)
{
    QTemporaryDir stick;
    ASSERT_TRUE(release.put(stick.path()));
    QTemporaryDir fifoFolder;
    const QString fifo = QDir(fifoFolder.path()).filePath(kManifestFileName);
    // The FIFO carries the manifest's name, so only the file type tells it from a real manifest.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // done stops the watchdog; unblocked records whether the dialog ever had the FIFO open.
    std::atomic<bool> done{false}, unblocked{false};
    std::thread watchdog([&] {
        // Waits up to 100 × 50 ms = 5 s, and stops early once the test has ended.
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            // A non-blocking open for writing fails while no reader has the FIFO open, so success
            // means the dialog opened it. Such an open also frees a reader blocked in open, which
            // lets the test end.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                unblocked = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Open-file answers are used in order: the FIFO first, then the real manifest.
    prompter.answerOpen(fifo);
    prompter.answerOpen(QDir(stick.path()).filePath(kManifestFileName));
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("InstallFromFile"));
        // The FIFO is refused at once; the window stays on the check page.
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::CheckPage);
        EXPECT_TRUE(d.isVisible());
        // The window goes on: a release folder chosen next is checked.
        click(QStringLiteral("InstallFromFile"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }))
            << qPrintable(prompter.texts().join(u'|'));
        click(QStringLiteral("AvailableCancel"));
    });
    // Set only after the modal loop has returned; the thread is joined before unblocked is read.
    done = true;
    watchdog.join();
    EXPECT_FALSE(unblocked) << "the FIFO was opened";
    ASSERT_GE(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    // The error names both the chosen path and the manifest name it was expected to be.
    EXPECT_EQ(prompter.messages[0].text, updtext::NotARegularFile.arg(fifo, kManifestFileName));
}

// "Restart Now" hashes the package again: one changed since the download is not handed on.
TEST_F(UpdateWindow, APackageChangedAfterTheDownloadIsNotHandedToTheInstaller)
{
    release.manifest.files.removeLast();
    release.sign();
    release.put(server);
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        click(QStringLiteral("FilesNext"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::FinishPage; }));
        // After verification, bytes from offset 5 of the downloaded package are overwritten, so
        // its hash no longer matches the manifest.
        QFile deb(dir.filePath(QStringLiteral("downloads/zrv-terva_2.9.0_amd64.deb")));
        ASSERT_TRUE(deb.open(QIODevice::ReadWrite));
        deb.seek(5);
        deb.write("#!/bin/sh");
        deb.close();
        // Restart Now checks the hash again and refuses the changed package.
        click(QStringLiteral("RestartNow"));
    });
    EXPECT_TRUE(installer.opened.isEmpty());
    EXPECT_TRUE(installer.shown.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1u) << qPrintable(prompter.texts().join(u'|'));
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Error);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("The downloaded update is not installed: ")))
        << qPrintable(prompter.messages[0].text);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("no longer matches")));
}

// Once 3.0 was offered, a replayed 2.9 (signed, not expired) offers nothing, in a later run too.
TEST_F(UpdateWindow, AReleaseOlderThanOneOfferedBeforeIsNotOfferedAgain)
{
    TestRelease newer(QStringLiteral("3.0.0.0"));
    // The newer release is signed with the same key pair, so the dialog accepts its signature.
    newer.publicKey = release.publicKey;
    newer.secretKey = release.secretKey;
    newer.sign();
    newer.put(server);
    make();
    bool offered = false;
    int answers = 0;
    // A check without the window: the callback reports whether an update is offered.
    dialog->CheckForUpdate(false, [&](bool available) {
        offered = available;
        ++answers;
    });
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_TRUE(offered);
    // The newest version offered is kept in the settings file, which a later dialog reads.
    EXPECT_EQ(TReg(kSetupKeyPath, settings).ReadString(kServerSection, kNewestRelease), QStringLiteral("3.0.0.0"));

    // The older, validly signed release now replaces the newer one on the server.
    release.put(server);
    // A new dialog over the same settings file stands for a later run of the program.
    dialog.reset();
    make();
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        waitUntil([&] { return !prompter.messages.empty(); });
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::CheckPage);
        click(QStringLiteral("CheckCancel"));
    });
    EXPECT_EQ(prompter.texts(), QStringList{updtext::NoUpdate});
    EXPECT_FALSE(dialog->updateAvailable());
}

TEST_F(UpdateWindow, TooLittleFreeSpaceIsSaidBeforeTheDownload)
{
    release.put(server);
    make();
    // The probe reports 50000 bytes free for any folder.
    dialog->client().setFreeSpaceProbe([](const QString&) { return qint64(50000); });
    showAndRun([this](TUpdateAvailableDialog& d) {
        click(QStringLiteral("CheckNow"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::AvailablePage; }));
        click(QStringLiteral("UpdateNow"));
        click(QStringLiteral("WhatsNewNext"));
        // Clearing the log lets the check at the end show that nothing was fetched for the refused
        // selection.
        server.requests.clear();
        click(QStringLiteral("FilesNext"));
        // Too little space: a warning, and the window stays on the file page.
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::FilesPage);
        // Leaving out the large package makes room.
        d.fileList()->item(0)->setCheckState(Qt::Unchecked);
        click(QStringLiteral("FilesNext"));
        ASSERT_TRUE(waitUntil([&] { return d.currentPage() == TUpdateAvailableDialog::FinishPage; }));
        click(QStringLiteral("FinishCancel"));
    });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, MsgKind::Warning);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("There is not enough free space in \"")))
        << qPrintable(prompter.messages[0].text);
    // The large package was never requested.
    EXPECT_FALSE(server.requests.contains(QStringLiteral("GET /zrv/zrv-terva_2.9.0_amd64.deb HTTP/1.1")));
    // The remaining help package fitted and was downloaded.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("downloads/zrv-terva-help_2.9.0_all.deb"))));
}

TEST_F(UpdateWindow, TheProxyPageKeepsThePasswordInTheKeyringOnly)
{
    // A password stored in the settings file, under the proxy section.
    store(kProxySection, kProxyPasswordValue, QStringLiteral("from-an-old-version"));
    make();
    // The old password left the file as soon as the settings were read.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("PW"))) << qPrintable(settingsText());
    // Reading the settings moved the password into the keyring.
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("from-an-old-version"));

    // Queued before ShowProxySettingDialog, which shows the proxy page modally and returns after
    // it closes.
    QTimer::singleShot(0, dialog.get(), [this] {
        TUpdateAvailableDialog& d = *dialog;
        EXPECT_EQ(d.currentPage(), TUpdateAvailableDialog::ProxyPage);
        // No port was stored, and the page shows 8080.
        EXPECT_EQ(d.proxyPort()->text(), QStringLiteral("8080"));
        EXPECT_EQ(d.proxyPassword()->text(), QStringLiteral("from-an-old-version"));
        EXPECT_TRUE(d.keyringNote()->text().contains(QStringLiteral("keyring")));
        d.useProxyBox()->setChecked(true);
        d.proxyAddress()->setText(QStringLiteral("proxy.plant.local"));
        d.proxyPort()->setText(QStringLiteral("3128"));
        d.proxyUser()->setText(QStringLiteral("engineer"));
        d.proxyPassword()->setText(QStringLiteral("n3w-secret"));
        savePicture(&d, QStringLiteral("update_8_proxy.png"));
        click(QStringLiteral("ProxyAccept"));
    });
    dialog->ShowProxySettingDialog();
    EXPECT_FALSE(dialog->isVisible());
    const QString text = settingsText();
    // After Accept the file holds the new port but neither the old nor the new password.
    EXPECT_FALSE(text.contains(QStringLiteral("PW"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("3128")));
    // The new password is in the keyring only.
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("n3w-secret"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UpdateWindow, WithoutAKeyringThePageSaysThePasswordIsNotStored)
{
    // The keyring double reports that no keyring is available.
    keyring.available = false;
    make();
    QTimer::singleShot(0, dialog.get(), [this] {
        TUpdateAvailableDialog& d = *dialog;
        EXPECT_TRUE(d.keyringNote()->text().contains(QStringLiteral("not stored"))) << qPrintable(d.keyringNote()->text());
        d.useProxyBox()->setChecked(true);
        d.proxyAddress()->setText(QStringLiteral("proxy.plant.local"));
        d.proxyUser()->setText(QStringLiteral("engineer"));
        d.proxyPassword()->setText(QStringLiteral("typed-secret"));
        click(QStringLiteral("ProxyAccept"));
    });
    dialog->ShowProxySettingDialog();
    // Without a keyring the typed password is still not written to the settings file.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("typed-secret")));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("not stored")));
    // The password typed is used for this run.
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateWindow, TheFirstStartNoticeComesFirstAndNotificationsOffMeanNoRequest)
{
    // A first-start id that differs from the "ZRV1" passed to initializeAU makes this a first
    // start.
    store(kNotificationSection, kFirstTimeStartId.KeyName, QStringLiteral("ZRV0"));
    release.put(server);
    make();
    EXPECT_TRUE(dialog->firstTimeStart());
    // Queued before CheckForUpdateAuto, which shows the notice page modally on a first start.
    QTimer::singleShot(0, dialog.get(), [this] {
        TUpdateAvailableDialog& d = *dialog;
        ASSERT_EQ(d.currentPage(), TUpdateAvailableDialog::NoticePage);
        EXPECT_TRUE(d.notifyYes()->isChecked());
        savePicture(&d, QStringLiteral("update_0_notice.png"));
        // Choosing No clears the start-up check boxes on both the check page and the proxy page.
        d.notifyNo()->setChecked(true);
        EXPECT_FALSE(d.startupBox(TUpdateAvailableDialog::CheckPage)->isChecked());
        EXPECT_FALSE(d.startupBox(TUpdateAvailableDialog::ProxyPage)->isChecked());
        click(QStringLiteral("NoticeClose"));
    });
    int answers = 0;
    bool offered = true;
    dialog->CheckForUpdateAuto(true, [&](bool available) {
        ++answers;
        offered = available;
    });
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_FALSE(offered);
    // One more event pass, so that a request sent late would still be logged before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.isEmpty()) << qPrintable(server.requests.join(u'\n'));
    const TReg reg(kSetupKeyPath, settings);
    // The notice stored "ZRV1" and turned notifications off.
    EXPECT_EQ(reg.ReadString(kNotificationSection, kFirstTimeStartId), QStringLiteral("ZRV1"));
    EXPECT_FALSE(reg.ReadBoolean(kNotificationSection, kUpdateNotification));

    // The next start: no notice; with the notification on, the silent check finds the release.
    TUpdateAvailableDialog next(prompter, keyring, installer, release.keys(), settings);
    next.initializeAU(kSetupKeyPath, kProgramTitle, QStringLiteral("ZRV1"), server.folderUrl().toString());
    EXPECT_FALSE(next.firstTimeStart());
    // Notifications are turned back on, so the automatic check runs.
    next.AUU_CheckForUpdateFlag(true);
    answers = 0;
    next.CheckForUpdateAuto(true, [&](bool available) {
        ++answers;
        offered = available;
    });
    EXPECT_EQ(answers, 0); // in the background
    ASSERT_TRUE(waitUntil([&] { return answers == 1; }));
    EXPECT_TRUE(offered);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UpdateWindow, TheMainWindowChecksAfterItsFirstShowAndShowsThePanel)
{
    release.put(server);
    // The main window's update wiring takes the server address from the settings file.
    store(kServerSection, kServerUrl.KeyName, server.folderUrl().toString());
    const QByteArray savedEnv = qgetenv("ZRV_SETTINGS_FILE");
    // The wiring reads this variable, so it points at the test's settings file; the old value is
    // restored below.
    qputenv("ZRV_SETTINGS_FILE", settings.toLocal8Bit());
    {
        Project project;
        project.state.ProgramFolder = dir.path();
        TMainForm window(project, prompter, nullptr, dir.filePath(QStringLiteral("recent.ini")));
        installParameterOverview(window);
        // terminate is replaced by a lambda that does nothing for this test.
        window.terminate = [] {};
        ShellWiring* shell = ShellWiring::install(window, settings);
        UpdateWiring* wiring = UpdateWiring::install(window, settings, &keyring, &installer, release.keys());
        project.windowsReady = true;
        ASSERT_TRUE(zrv::test::showAndWaitForFirstShow(window));
        // Nothing asked the server before the window was up.
        EXPECT_TRUE(server.requests.isEmpty());
        // The background check ends with the update panel shown on the main window.
        ASSERT_TRUE(waitUntil([&] { return window.updateAvailablePanel()->isVisible(); }, 8000))
            << qPrintable(server.requests.join(u'\n'));
        EXPECT_TRUE(wiring->dialog()->updateAvailable());
        // "Use Proxy Server" in the program settings opens the proxy page alone; "&Cancel"
        // closes it.
        TUpdateAvailableDialog* d = wiring->dialog();
        int pageShown = -1;
        // Queued before the link is activated: the proxy page opens modally, and the signal
        // returns only after Cancel closes it.
        QTimer::singleShot(0, d, [d, &pageShown] {
            pageShown = d->currentPage();
            d->button(QStringLiteral("ProxyCancel"))->click();
        });
        Q_EMIT shell->programProperties()->proxyLink()->linkActivated(QStringLiteral("proxy"));
        EXPECT_EQ(pageShown, TUpdateAvailableDialog::ProxyPage);
        EXPECT_FALSE(d->isVisible());
        // The window is hidden before the block destroys it.
        window.hide();
    }
    // An empty saved value is treated as unset, so the variable is removed.
    if (savedEnv.isEmpty())
        qunsetenv("ZRV_SETTINGS_FILE");
    else
        qputenv("ZRV_SETTINGS_FILE", savedEnv);
}
