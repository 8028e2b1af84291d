// The updater against a real HTTP server on 127.0.0.1 (and a proxy that wants a password), with
// a release signed by a key pair of the test's own.
#include "settings_store.h"
#include "update_client.h"
#include "update_settings.h"
#include "update_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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
using zrv::test::TestHttpServer;
using zrv::test::TestRelease;
using zrv::test::TestTls;

namespace {
const QString kRunning = QStringLiteral("2.8.1.0");

// Waits until spy has a signal; its first argument (the error code), or -100 on a time-out.
int waitFor(QSignalSpy& spy, int ms = 10000)
{
    // The timer bounds the whole wait. With the default 10000 ms and 20 ms event slices, the loop
    // makes at most about 500 passes, so a signal that never comes costs ten seconds rather than a
    // hang.
    QElapsedTimer t;
    t.start();
    // Events must be pumped by hand, because the client's network and timer work only advances
    // inside the event loop that this loop drives.
    while (spy.isEmpty() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // spy.first() is the argument list of the first emission and .first() its first argument. -100
    // is a value no test expects, so a time-out fails any comparison with an error code.
    return spy.isEmpty() ? -100 : spy.first().first().toInt();
}

class UpdateRun : public ::testing::Test {
protected:
    TestHttpServer server;
    TestRelease release;
    QTemporaryDir downloads;

    // An empty key list falls back to the release's own keys. A caller can still pass other keys
    // to make the signature check fail.
    std::unique_ptr<UpdateClient> client(const QList<QByteArray>& keys = {})
    {
        // The client is built as the running version kRunning, so each offer decision compares a
        // manifest version against 2.8.1.0.
        auto c = std::make_unique<UpdateClient>(kRunning, keys.isEmpty() ? release.keys() : keys);
        c->setSource(server.folderUrl());
        c->setDownloadFolder(downloads.path());
        return c;
    }
    // The spy is made before check() is called, so an emission that happens inside the call itself
    // is still recorded.
    int check(UpdateClient& c)
    {
        QSignalSpy spy(&c, &UpdateClient::checkFinished);
        c.check();
        return waitFor(spy);
    }
    int download(UpdateClient& c, const QStringList& names)
    {
        QSignalSpy spy(&c, &UpdateClient::downloadFinished);
        c.download(names);
        return waitFor(spy);
    }
    // The names follow the manifest's order, which is the order download() is asked to fetch them
    // in.
    QStringList allNames() const
    {
        QStringList n;
        for (const UpdateFile& f : release.manifest.files)
            n << f.name;
        return n;
    }
};
} // namespace

TEST_F(UpdateRun, ANewerSignedReleaseIsOfferedAndEveryFileKeptMatchesTheManifest)
{
    // The release is published under the server's /zrv/ folder: the manifest, its signature and
    // each file named in the manifest.
    release.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    EXPECT_EQ(c->manifest().version, QStringLiteral("2.9.0.0"));
    EXPECT_EQ(c->manifest().whatsNew, release.manifest.whatsNew);

    // fileStarted fires once per file fetched, so two emissions mean both manifest files were
    // requested.
    QSignalSpy started(c.get(), &UpdateClient::fileStarted);
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_EQ(started.size(), 2);
    ASSERT_EQ(c->downloadedFiles().size(), 2);
    for (const QString& path : c->downloadedFiles()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        // Each kept file is compared byte for byte with the content the release was built from,
        // looked up by its bare file name.
        EXPECT_EQ(f.readAll(), release.contents.value(QFileInfo(path).fileName()));
    }
    // The manifest and its signature go along, so that the folder verifies again elsewhere.
    EXPECT_TRUE(QFile::exists(QDir(downloads.path()).filePath(kManifestFileName)));
    EXPECT_TRUE(QFile::exists(QDir(downloads.path()).filePath(kSignatureFileName)));
    // Partial downloads go under .part names, so an empty match here shows every partial file was
    // renamed or removed.
    EXPECT_TRUE(QDir(downloads.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

TEST_F(UpdateRun, AManifestThatIsNotSignedByAReleaseKeyIsRefusedUnread)
{
    struct Case {
        const char* what;
        std::function<void(TestRelease&)> spoil;
    };
    // Each case spoils a copy of the release in a different way. All of them must end in
    // kSignatureError before any manifest field is looked at.
    const Case cases[] = {
        {"one flipped byte", [](TestRelease& r) { r.manifestBytes[r.manifestBytes.size() / 2] ^= 0x01; }},
        {"signed with another key",
         [](TestRelease& r) {
             TestRelease other;
             // A second TestRelease brings its own key pair, so this signature is well formed but
             // made by a key the client was not given.
             r.signature = signData(r.manifestBytes, other.secretKey).toBase64();
         }},
        {"no signature", [](TestRelease& r) { r.signature = "*"; }},
        // Garbage that a parser would choke on is refused by the signature check first.
        {"not even JSON", [](TestRelease& r) { r.manifestBytes = QByteArray(300, '\xff'); }},
    };
    for (const Case& k : cases) {
        // The fixture's release is copied so that each spoil starts from the intact release, not
        // from the previous case's damage.
        TestRelease r = release;
        k.spoil(r);
        TestHttpServer s;
        r.put(s);
        // "*" only marks the no-signature case. The signature file is then removed from the
        // server, so the client finds nothing to fetch.
        if (r.signature == "*")
            s.files.remove(QStringLiteral("/zrv/") + kSignatureFileName);
        // The client trusts only the unspoiled release's keys, which is what makes the other-key
        // case fail.
        UpdateClient c(kRunning, release.keys());
        c.setSource(s.folderUrl());
        QSignalSpy spy(&c, &UpdateClient::checkFinished);
        c.check();
        EXPECT_EQ(waitFor(spy), kSignatureError) << k.what;
        EXPECT_FALSE(c.updateAvailable()) << k.what;
    }
    EXPECT_EQ(updateErrorText(kSignatureError), QStringLiteral("Signature Error #11"));
}

TEST_F(UpdateRun, AFileThatDoesNotMatchTheManifestIsDeletedAndEndsTheRun)
{
    const QString deb = QStringLiteral("zrv-terva_2.9.0_amd64.deb");
    const QByteArray good = release.contents.value(deb);
    // Three served variants: the same size with byte 100 changed, the good bytes with text
    // appended, and the good bytes one short. The size check alone cannot catch the first one, so
    // the digest must.
    QByteArray sameSize = good;
    sameSize[100] = 'X';
    for (const QByteArray& served : QList<QByteArray>{sameSize, QByteArray(good + "trailing bytes"), good.left(good.size() - 1)}) {
        TestHttpServer s;
        release.put(s);
        // Only the package is swapped on the server; the manifest and signature stay genuine, so
        // the check still succeeds.
        s.files.insert(QStringLiteral("/zrv/") + deb, served);
        QTemporaryDir dir;
        UpdateClient c(kRunning, release.keys());
        c.setSource(s.folderUrl());
        c.setDownloadFolder(dir.path());
        ASSERT_EQ(check(c), kNoUpdateError);
        // The good file first: it stays; the bad one goes and nothing after it is fetched.
        QSignalSpy spy(&c, &UpdateClient::downloadFinished);
        // The spoiled package is listed first, so the help package after it must never be fetched
        // and the folder must end empty.
        c.download({deb, QStringLiteral("zrv-terva-help_2.9.0_all.deb")});
        EXPECT_EQ(waitFor(spy), kIncorrectSource) << served.size();
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(deb)));
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << qPrintable(QDir(dir.path()).entryList().join(u','));
        EXPECT_TRUE(c.downloadedFiles().isEmpty());
    }
    EXPECT_EQ(updateErrorText(kIncorrectSource), QStringLiteral("Incorrect Source Error #10"));
}

TEST_F(UpdateRun, AnOlderEqualExpiredOrForeignReleaseOffersNothing)
{
    struct Case {
        QString version;
        int expiresInDays;
        QString product;
        Offer offer;
    };
    // The dates are relative to today. -1 has expired and 0 expires today yet still counts. A
    // missing fourth number, as in 2.8.1, still counts as not newer than 2.8.1.0.
    const Case cases[] = {
        {QStringLiteral("2.8.0.9"), 30, kProductName, Offer::NotNewer},
        {QStringLiteral("2.8.1"), 30, kProductName, Offer::NotNewer},
        {QStringLiteral("2.8.1.0"), 30, kProductName, Offer::NotNewer},
        {QStringLiteral("2.10.0.0"), -1, kProductName, Offer::Expired},
        {QStringLiteral("3.0"), 30, QStringLiteral("other-program"), Offer::OtherProduct},
        {QStringLiteral("2.10"), 0, kProductName, Offer::Newer}, // 10 > 8: numbers, not text
    };
    for (const Case& k : cases) {
        TestRelease r = release;
        r.manifest.version = k.version;
        r.manifest.expires = QDate::currentDate().addDays(k.expiresInDays);
        r.manifest.product = k.product;
        // The manifest is signed again after its fields change, so only the offer logic, not the
        // signature check, decides each case.
        r.sign();
        TestHttpServer s;
        r.put(s);
        UpdateClient c(kRunning, r.keys());
        c.setSource(s.folderUrl());
        // Every outcome here, even a refused offer, is a successful check: the offer is reported
        // by offer(), not by an error code.
        EXPECT_EQ(check(c), kNoUpdateError) << qPrintable(k.version);
        EXPECT_EQ(c.offer(), k.offer) << qPrintable(k.version);
        EXPECT_EQ(c.updateAvailable(), k.offer == Offer::Newer) << qPrintable(k.version);
    }
}

TEST_F(UpdateRun, NoManifestOnTheServerIsUpdateNotFound)
{
    // Nothing was put on the server, so the manifest request itself fails, and that maps to
    // kUpdateNotFound rather than an access error.
    auto c = client();
    EXPECT_EQ(check(*c), kUpdateNotFound);
    EXPECT_EQ(updateErrorText(kUpdateNotFound), QStringLiteral("Update Not Found Error #2"));
}

TEST_F(UpdateRun, AProxyThatWantsAPasswordIsPassedWithTheStoredOne)
{
    // The proxy serves the release itself; the update folder's host does not exist, so only a
    // request through the proxy can succeed.
    TestHttpServer proxy;
    // The password holds both a colon and a space, so it has to pass intact through the
    // user:password form the proxy compares against.
    proxy.proxyCredentials = "engineer:s3cret:with colon";
    release.put(proxy);
    ProxySettings p;
    p.use = true;
    p.address = QStringLiteral("127.0.0.1");
    p.port = proxy.port();
    p.user = QStringLiteral("engineer");
    p.password = QStringLiteral("s3cret:with colon");

    auto c = client();
    // The .invalid domain never resolves, so a success proves the client sent its request to the
    // proxy instead of connecting directly.
    c->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    c->setProxy(p);
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    // At least one challenge shows the proxy first refused and the password went only in answer to
    // it.
    EXPECT_GE(proxy.proxyChallenges, 1);
    // A request line carrying the absolute URL is the form a plain-HTTP request takes through a
    // proxy, confirming the proxy path was used.
    EXPECT_TRUE(proxy.requests.contains(QStringLiteral("GET http://updates.invalid/zrv/zrv-terva-update.json HTTP/1.1")))
        << qPrintable(proxy.requests.join(u'\n'));

    // Without the password the proxy's refusal is an access error, asked nothing when silent.
    p.password.clear();
    // Without a stored password and with no asker set, the client must give up with kAccessError
    // instead of prompting.
    auto silent = client();
    silent->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    silent->setProxy(p);
    EXPECT_EQ(check(*silent), kAccessError);

    // Asked for when the proxy wants it and the keyring had none.
    auto asking = client();
    asking->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    asking->setProxy(p);
    int asked = 0;
    // The asker is counted: one call shows the client asks once per check and reuses the answer
    // for later requests.
    asking->setPasswordAsker([&asked] {
        ++asked;
        return QStringLiteral("s3cret:with colon");
    });
    EXPECT_EQ(check(*asking), kNoUpdateError) << qPrintable(asking->errorDetail());
    EXPECT_EQ(asked, 1);
}

TEST_F(UpdateRun, AServerThatStopsSendingEndsTheRunAfterTheStallTime)
{
    server.stall = true;
    auto c = client();
    // A 300 ms stall time, against a stalled server, should end the check well within the 5 s
    // bound below. Failing to meet that bound points at a missing stall timer.
    c->setStallTimeout(300);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(check(*c), kAccessError);
    EXPECT_LT(t.elapsed(), 5000);
    // The default stall time, in milliseconds, when none is set.
    EXPECT_EQ(UpdateClient(kRunning, {}).stallTimeout(), 20000);
}

TEST_F(UpdateRun, AFolderFromAUsbStickIsVerifiedLikeTheServer)
{
    QTemporaryDir stick;
    // put() with a path writes the same manifest, signature and files into a local folder, and
    // reports whether it succeeded.
    ASSERT_TRUE(release.put(stick.path()));
    auto c = client();
    // The trailing slash makes the URL a folder, so file names resolved against it land inside the
    // stick folder rather than replacing its last segment.
    c->setSource(QUrl::fromLocalFile(stick.path() + u'/'));
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_EQ(c->downloadedFiles().size(), 2);

    // A package swapped on the stick is caught.
    QFile f(QDir(stick.path()).filePath(QStringLiteral("zrv-terva-help_2.9.0_all.deb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The help package is overwritten with 2000 bytes. Going by the 2000-byte figure for that file
    // in the drip test, only its digest can differ.
    f.write(QByteArray(2000, 'E'));
    f.close();
    // The same client downloads again after a successful run, so the files are checked anew each
    // time rather than trusted from the first pass.
    EXPECT_EQ(download(*c, allNames()), kIncorrectSource);
}

// A hostile server cannot make a check last for ever or fill the memory: a signature or manifest
// larger than any real one is cut at its limit, and every request ends by its deadline however
// steadily the bytes come.
TEST_F(UpdateRun, AnEndlessOrDrippedAnswerIsCutOff)
{
    struct Case {
        const char* what;
        std::function<void(TestHttpServer&)> spoil;
        int code;
    };
    const QString manifest = QStringLiteral("/zrv/") + kManifestFileName;
    const QString signature = QStringLiteral("/zrv/") + kSignatureFileName;
    // Each case names the error expected. An oversized or endless signature ends as a signature
    // error, an endless manifest as a wrong source, and a drip as an access error once the
    // deadline passes.
    const Case cases[] = {
        {"a signature without end", [&](TestHttpServer& s) { s.endlessPaths << signature; }, kSignatureError},
        {"a signature declared 10 GB", [&](TestHttpServer& s) { s.hugePaths << signature; }, kSignatureError},
        {"a manifest without end", [&](TestHttpServer& s) { s.endlessPaths << manifest; }, kIncorrectSource},
        {"a manifest dripped a byte at a time", [&](TestHttpServer& s) { s.dripPaths << manifest; }, kAccessError},
        {"a signature dripped a byte at a time", [&](TestHttpServer& s) { s.dripPaths << signature; }, kAccessError},
    };
    for (const Case& k : cases) {
        // Each case starts from a fresh server, so one case's spoiled paths cannot leak into the
        // next.
        TestHttpServer s;
        release.put(s);
        k.spoil(s);
        UpdateClient c(kRunning, release.keys());
        c.setSource(s.folderUrl());
        // The drip (a byte every 100 ms) never leaves the line idle for the stall time; the
        // whole manifest would take a minute.
        c.setRequestDeadline(1000);
        EXPECT_EQ(check(c), k.code) << k.what << ": " << qPrintable(c.errorDetail());
        EXPECT_FALSE(c.updateAvailable()) << k.what;
        // busy() false shows the run fully wound down after the cut, with no request left running.
        EXPECT_FALSE(c.busy()) << k.what;
    }
    // The default per-request deadline, in milliseconds, when none is set.
    EXPECT_EQ(UpdateClient(kRunning, {}).requestDeadline(), 60000);
}

TEST_F(UpdateRun, ADrippedPackageEndsByItsDeadlineAndLeavesNothing)
{
    release.put(server);
    const QString help = QStringLiteral("zrv-terva-help_2.9.0_all.deb");
    // Only the help package drips. The manifest and signature arrive normally, so the check
    // succeeds and the failure falls in the download.
    server.dripPaths << QStringLiteral("/zrv/") + help;
    auto c = client();
    c->setRequestDeadline(1000); // plus 2000 bytes at 16 KiB/s: about 1.1 s for the file
    ASSERT_EQ(check(*c), kNoUpdateError);
    EXPECT_EQ(download(*c, {help}), kAccessError) << qPrintable(c->errorDetail());
    // A package cut off by its deadline leaves neither a partial nor a final file behind.
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files).isEmpty()) << qPrintable(QDir(downloads.path()).entryList().join(u','));
}

// The server's login goes only to the host of the update folder, and only over https: not over
// plain http, not to a host a redirect leads to (the credentials are not handed to it), and a
// redirect from https down to http is refused.
TEST_F(UpdateRun, TheServerLoginGoesOnlyToTheConfiguredHostOverHttps)
{
    TestTls tls;
    // TestTls reports its set-up failure as text. Without a certificate none of the https cases
    // can run.
    ASSERT_TRUE(tls.error.isEmpty()) << qPrintable(tls.error);
    const QByteArray login = "engineer:s3cret";
    // This is the exact Authorization header value the client would send for the login, used to
    // spot it among what each server received.
    const QByteArray basic = "Basic " + login.toBase64();
    auto makeClient = [&](const QUrl& source) {
        auto c = std::make_unique<UpdateClient>(kRunning, release.keys());
        c->setSource(source);
        c->setExtraCaCertificates({tls.certificate});
        c->setServerCredentials(QStringLiteral("engineer"), QStringLiteral("s3cret"));
        return c;
    };

    // The configured host over https asks and gets it.
    TestHttpServer secure(&tls.server);
    secure.serverCredentials = login;
    release.put(secure);
    auto c = makeClient(secure.folderUrl());
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(secure.authorizations.contains(basic));

    // The same host over plain http asks and gets nothing.
    TestHttpServer plain;
    plain.serverCredentials = login;
    release.put(plain);
    c = makeClient(plain.folderUrl());
    // The plain server demands the login that the client withholds over http, so the check fails
    // with kAccessError and the header must be absent.
    EXPECT_EQ(check(*c), kAccessError);
    EXPECT_TRUE(plain.authorizations.isEmpty()) << plain.authorizations.first().constData();

    // Another host reached by a redirect asks and gets nothing.
    TestHttpServer other(&tls.server, QHostAddress(QStringLiteral("127.0.0.2")));
    if (!other.port())
        GTEST_SKIP() << "no 127.0.0.2 on this machine";
    other.serverCredentials = login;
    release.put(other);
    TestHttpServer redirecting(&tls.server);
    release.put(redirecting);
    redirecting.redirects.insert(QStringLiteral("/zrv/") + kManifestFileName,
                                 other.folderUrl().resolved(QUrl(kManifestFileName)));
    c = makeClient(redirecting.folderUrl());
    EXPECT_EQ(check(*c), kAccessError);
    // This confirms the redirect was followed. Without that, an empty authorization list would
    // only show the host was never reached.
    EXPECT_FALSE(other.requests.isEmpty()) << "the redirect was followed";
    EXPECT_TRUE(other.authorizations.isEmpty()) << other.authorizations.first().constData();

    // From https down to http: refused before the plain server is asked anything.
    TestHttpServer downgraded(&tls.server);
    release.put(downgraded);
    downgraded.redirects.insert(QStringLiteral("/zrv/") + kManifestFileName,
                                plain.folderUrl().resolved(QUrl(kManifestFileName)));
    // Earlier requests from the plain-http round are cleared, so any request recorded now comes
    // from the downgrade redirect.
    plain.requests.clear();
    c = makeClient(downgraded.folderUrl());
    EXPECT_EQ(check(*c), kAccessError);
    EXPECT_TRUE(plain.requests.isEmpty()) << qPrintable(plain.requests.join(u'\n'));
    // The error detail names the redirect, so the refusal is told apart from a plain connection
    // failure.
    EXPECT_TRUE(c->errorDetail().contains(QStringLiteral("redirect"))) << qPrintable(c->errorDetail());
}

// The download folder is written by name, so nobody else may put links in it: links planted
// there are replaced, never written through, even by bytes that then fail their check; a folder
// others can write in, or another user's, is refused before anything is fetched.
TEST_F(UpdateRun, LinksPlantedInTheDownloadFolderAreNeverWrittenThrough)
{
    release.put(server);
    const QString deb = QStringLiteral("zrv-terva_2.9.0_amd64.deb");
    const QDir dir(downloads.path());
    QTemporaryDir elsewhere;
    // Links are planted for the partial name, the final package name, the manifest and the
    // signature, which covers every name a download writes.
    const QStringList planted = {deb + QStringLiteral(".part"), deb, kManifestFileName, kSignatureFileName};
    auto plant = [&] {
        for (const QString& name : planted) {
            const QString victim = QDir(elsewhere.path()).filePath(name);
            QFile v(victim);
            ASSERT_TRUE(v.open(QIODevice::WriteOnly));
            v.write("victim");
            v.close();
            // QFile::link does not overwrite an existing entry, so the old file or link is removed
            // before each new link.
            QFile::remove(dir.filePath(name));
            ASSERT_TRUE(QFile::link(victim, dir.filePath(name)));
        }
    };
    auto victimsIntact = [&] {
        for (const QString& name : planted) {
            QFile v(QDir(elsewhere.path()).filePath(name));
            if (!v.open(QIODevice::ReadOnly) || v.readAll() != "victim")
                return false;
        }
        return true;
    };
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError);

    // Bytes that fail the check.
    plant();
    // The bad bytes have the package's exact size, so they pass any size check and are only
    // refused once fully written and hashed. That is the point where a write through a link would
    // already have happened.
    server.files.insert(QStringLiteral("/zrv/") + deb, QByteArray(release.contents.value(deb).size(), 'X'));
    EXPECT_EQ(download(*c, {deb}), kIncorrectSource);
    EXPECT_TRUE(victimsIntact());

    // The good ones.
    plant();
    // Publishing the release again restores the genuine package on the server for the successful
    // round.
    release.put(server);
    ASSERT_EQ(download(*c, {deb}), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(victimsIntact());
    // After a good run, the files must be real files: each link was replaced, not followed.
    for (const QString& name : {deb, kManifestFileName, kSignatureFileName})
        EXPECT_FALSE(QFileInfo(dir.filePath(name)).isSymLink()) << qPrintable(name);
    QFile kept(dir.filePath(deb));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), release.contents.value(deb));
}

TEST_F(UpdateRun, ADownloadFolderOthersCanChangeIsRefused)
{
    release.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError);
    // encodeName gives the path in the local file-system encoding that the POSIX chmod and chown
    // calls expect.
    const QByteArray folder = QFile::encodeName(downloads.path());
    // 0777 lets every user write into the folder, which the client must see and refuse before any
    // request.
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    // Requests are cleared so that any fetch after the refusal shows up as a failure.
    server.requests.clear();
    EXPECT_EQ(download(*c, allNames()), kFileReplaceError);
    EXPECT_TRUE(c->errorDetail().contains(QStringLiteral("other users"))) << qPrintable(c->errorDetail());
    EXPECT_TRUE(server.requests.isEmpty()) << qPrintable(server.requests.join(u'\n'));
    // The folder is set back to owner-only so that the remaining steps and the temporary
    // directory's removal work.
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);

    if (::geteuid() == 0) { // only root can give a folder away
        ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
        EXPECT_EQ(download(*c, allNames()), kFileReplaceError);
        EXPECT_TRUE(c->errorDetail().contains(QStringLiteral("another user"))) << qPrintable(c->errorDetail());
        ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    }
    // A folder that does not exist yet is made for the user alone.
    c->setDownloadFolder(downloads.filePath(QStringLiteral("new/update")));
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    // The mask 0x0077 covers Qt's group and other permission bits, so a zero result means only the
    // owner has any access.
    EXPECT_EQ(QFileInfo(downloads.filePath(QStringLiteral("new/update"))).permissions() & 0x0077, 0);
}

TEST_F(UpdateRun, AKeptFileIsHashedAgainBeforeItIsHandedOn)
{
    release.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError);
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError);
    const QString deb = QDir(downloads.path()).filePath(QStringLiteral("zrv-terva_2.9.0_amd64.deb"));
    QString why;
    // verifyDownloaded hashes the kept file again and, on refusal, writes the reason into why.
    EXPECT_TRUE(c->verifyDownloaded(deb, &why)) << qPrintable(why);

    // Changed after the download.
    {
        QFile f(deb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One byte at offset 10 is overwritten, so the size stays the same and only the digest
        // shows the change.
        f.seek(10);
        f.write("X");
    }
    EXPECT_FALSE(c->verifyDownloaded(deb, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("no longer matches"))) << qPrintable(why);

    // Swapped for a link to a good copy.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("zrv-terva_2.9.0_amd64.deb"));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(release.contents.value(QStringLiteral("zrv-terva_2.9.0_amd64.deb")));
    }
    ASSERT_TRUE(QFile::remove(deb));
    // The link leads to byte-identical good content, so a refusal here can only come from the
    // check on the file's type, not from its hash.
    ASSERT_TRUE(QFile::link(copy, deb));
    EXPECT_FALSE(c->verifyDownloaded(deb, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("link"))) << qPrintable(why);
    // A file the release does not name.
    EXPECT_FALSE(c->verifyDownloaded(QDir(downloads.path()).filePath(kManifestFileName), &why));
}

// A release folder on a stick with a FIFO where a file should be: refused without opening it
// (an open would wait for a writer for good). Should an open block, the watchdog writes to the
// FIFO after a few seconds to end the test, and the test fails.
TEST_F(UpdateRun, AFifoInAReleaseFolderIsRefusedUnopened)
{
    struct Case {
        QString fifo;
        bool atCheck;
    };
    // The manifest and signature are read during check(); the package only during download().
    const Case cases[] = {{kManifestFileName, true}, {kSignatureFileName, true},
                          {QStringLiteral("zrv-terva-help_2.9.0_all.deb"), false}};
    for (const Case& k : cases) {
        QTemporaryDir stick;
        ASSERT_TRUE(release.put(stick.path()));
        const QString fifo = QDir(stick.path()).filePath(k.fifo);
        ASSERT_TRUE(QFile::remove(fifo));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::atomic<bool> done{false}, unblocked{false};
        // The watchdog waits up to 100 × 50 ms = 5 s for the run. After that it keeps opening the
        // FIFO's write end to release any reader blocked on it.
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            while (!done) {
                // A non-blocking write-only open of a FIFO succeeds only while some process holds
                // it open for reading. So a success shows the client opened the FIFO, and the same
                // open wakes a reader stuck there.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    unblocked = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        auto c = client();
        c->setSource(QUrl::fromLocalFile(stick.path() + u'/'));
        const int checked = check(*c);
        // The download runs only if the check passed. Otherwise the check's code stands in, so
        // both results are defined for every case.
        const int downloaded = checked == kNoUpdateError ? download(*c, allNames()) : checked;
        // done is set before join() so the watchdog leaves its loop and the thread can be joined.
        done = true;
        watchdog.join();
        EXPECT_FALSE(unblocked) << qPrintable(k.fifo) << " was opened";
        if (k.atCheck)
            EXPECT_NE(checked, kNoUpdateError) << qPrintable(k.fifo);
        else
            EXPECT_EQ(downloaded, kAccessError) << qPrintable(k.fifo);
        EXPECT_FALSE(c->updateAvailable() && k.atCheck);
    }
}

// An old release, still validly signed and not expired, replayed after a newer one was offered.
TEST_F(UpdateRun, AReleaseOlderThanOneOfferedBeforeIsNotOfferedAgain)
{
    // The newer release reuses the fixture's key pair and is signed again, so the client accepts
    // it as genuine.
    TestRelease newer(QStringLiteral("3.0.0.0"));
    newer.publicKey = release.publicKey;
    newer.secretKey = release.secretKey;
    newer.sign();
    newer.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError);
    EXPECT_TRUE(c->updateAvailable());
    EXPECT_EQ(c->newestSeen(), QStringLiteral("3.0.0.0"));

    // The next run (the newest seen comes from the settings) meets 2.9 again.
    release.put(server);
    auto next = client();
    next->setNewestSeen(c->newestSeen());
    ASSERT_EQ(check(*next), kNoUpdateError);
    EXPECT_EQ(next->offer(), Offer::Superseded);
    EXPECT_FALSE(next->updateAvailable());
    // Meeting an older release does not lower the version already seen.
    EXPECT_EQ(next->newestSeen(), QStringLiteral("3.0.0.0"));

    // The settings only ever raise it.
    QTemporaryDir dir;
    MemorySecretStore keyring;
    UpdateSettingsStore store(keyring, dir.filePath(QStringLiteral("s.ini")));
    EXPECT_TRUE(store.newestRelease().isEmpty());
    store.raiseNewestRelease(QStringLiteral("3.0.0.0"));
    store.raiseNewestRelease(QStringLiteral("2.9.0.0"));
    store.raiseNewestRelease(QStringLiteral("junk\n"));
    EXPECT_EQ(store.newestRelease(), QStringLiteral("3.0.0.0"));
}

TEST_F(UpdateRun, TooLittleFreeSpaceForTheDeclaredSizesStopsBeforeTheDownload)
{
    release.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError);
    QString probed;
    // The probe replaces the real free-space query, reports 100000 bytes and records the folder it
    // was asked about.
    c->setFreeSpaceProbe([&probed](const QString& folder) {
        probed = folder;
        return qint64(100000);
    });
    qint64 needed = 0, available = 0;
    EXPECT_TRUE(c->freeSpaceShortfall(allNames(), &needed, &available));
    // The needed figure adds the manifest's and signature's byte counts to constants that stand
    // for the files' declared sizes. It exceeds the 100000 available, so a shortfall is reported.
    EXPECT_EQ(needed, 150000 + 14 + 2000 + release.manifestBytes.size() + release.signature.size());
    EXPECT_EQ(available, 100000);
    // The help package alone fits in the 100000 bytes, so this selection reports no shortfall.
    EXPECT_FALSE(c->freeSpaceShortfall({QStringLiteral("zrv-terva-help_2.9.0_all.deb")}));
    server.requests.clear();
    EXPECT_EQ(download(*c, allNames()), kFileReplaceError);
    EXPECT_TRUE(c->errorDetail().contains(QStringLiteral("free space"))) << qPrintable(c->errorDetail());
    EXPECT_TRUE(server.requests.isEmpty()) << qPrintable(server.requests.join(u'\n'));
    // The probe is asked about the download folder in cleaned form.
    EXPECT_EQ(probed, QDir::cleanPath(downloads.path()));
}

// ---------------------------------------------------------------------------------------------
TEST(UpdateManifest, ASignedManifestStillHasToBeComplete)
{
    TestRelease r;
    // The untouched serialised manifest must parse, so every failure below comes from the one edit
    // made.
    const QByteArray good = r.manifestBytes;
    ASSERT_TRUE(parseManifest(good));
    struct Case {
        const char* what;
        QByteArray from, to;
    };
    // Each case replaces raw JSON text. replace() changes every occurrence, so a digest edit hits
    // each file's digest.
    const Case cases[] = {
        {"a file in another folder", "zrv-terva-help_2.9.0_all.deb", "../zrv-terva-help.deb"},
        {"a hidden file", "zrv-terva-help_2.9.0_all.deb", ".bashrc"},
        {"a short digest", "\"sha256\": \"", "\"sha256\": \"00"},
        {"a negative size", "\"size\": 2000", "\"size\": -2000"},
        {"no version", "\"version\"", "\"versio\""},
    };
    for (const Case& k : cases) {
        QByteArray bad = good;
        bad.replace(k.from, k.to);
        // This assertion proves the replaced text was found. Otherwise the case would test the
        // good manifest and pass for nothing.
        ASSERT_NE(bad, good) << k.what;
        EXPECT_FALSE(parseManifest(bad)) << k.what;
    }
}

// "$" of a pattern also matches before a final newline; a name or version must end where it ends.
TEST(UpdateManifest, ANameOrVersionWithATrailingNewlineIsRefused)
{
    EXPECT_TRUE(isPlainFileName(QStringLiteral("zrv-terva_2.9.0_amd64.deb")));
    EXPECT_TRUE(isVersionText(QStringLiteral("2.9.0.0")));
    for (const char* name : {"evil.deb\n", "evil.deb\r\n", "\nevil.deb", "a/b.deb", ".deb"})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(name))) << name;
    for (const char* version : {"2.9.0\n", "2.9\r\n", "\n2.9", "2.9.", ""})
        EXPECT_FALSE(isVersionText(QString::fromLatin1(version))) << version;

    TestRelease r;
    // Inside JSON, \n is an escape, so after parsing these values end in a real newline that the
    // name and version checks must refuse.
    for (const auto& [from, to] : {std::pair<QByteArray, QByteArray>{"zrv-terva-help_2.9.0_all.deb\"", "evil.deb\\n\""},
                                   std::pair<QByteArray, QByteArray>{"\"2.9.0.0\"", "\"2.9.0.0\\n\""}}) {
        QByteArray bad = r.manifestBytes;
        bad.replace(from, to);
        ASSERT_NE(bad, r.manifestBytes);
        EXPECT_FALSE(parseManifest(bad)) << bad.constData();
    }
}

TEST(UpdateManifest, APartialSelectionMustKeepWhatAFileRequires)
{
    TestRelease r;
    // The main package is made to need the help package, so choosing it without the help package
    // must be caught.
    r.manifest.files[0].needs = QStringList{QStringLiteral("zrv-terva-help_2.9.0_all.deb")};
    const QString deb = r.manifest.files[0].name, help = r.manifest.files[1].name;
    EXPECT_FALSE(missingRequirement(r.manifest, {deb, help}));
    EXPECT_FALSE(missingRequirement(r.manifest, {help}));
    // The result is empty when nothing is missing. Otherwise it is the pair of the file chosen and
    // the file it needs.
    const auto missing = missingRequirement(r.manifest, {deb});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->first, deb);
    EXPECT_EQ(missing->second, help);
    // It survives the manifest's round trip.
    const auto back = parseManifest(writeManifest(r.manifest));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->files[0].needs, r.manifest.files[0].needs);
}

// ---------------------------------------------------------------------------------------------
TEST(UpdateSettings, TheProxyPasswordLivesInTheKeyringNeverInTheFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    auto fileText = [&ini] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    {
        // An older version left the password in the file.
        TReg reg(kSetupKeyPath, ini);
        reg.WriteBoolean(kProxySection, kProxyUse, true);
        reg.WriteString(kProxySection, kProxyAddress, QStringLiteral("proxy.plant.local"));
        reg.WriteString(kProxySection, kProxyUser, QStringLiteral("eng"));
        reg.WriteString(kProxySection, kProxyPasswordValue, QStringLiteral("old-secret"));
    }
    ASSERT_TRUE(fileText().contains(QStringLiteral("old-secret")));
    MemorySecretStore keyring;
    UpdateSettingsStore store(keyring, ini);
    // The first load returns the password, copies it into the keyring and strips it from the file.
    EXPECT_EQ(store.loadProxy(false).password, QStringLiteral("old-secret"));
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("old-secret"));
    EXPECT_FALSE(fileText().contains(QStringLiteral("PW="))) << qPrintable(fileText());
    // A second load still finds the password, now from the keyring alone.
    EXPECT_EQ(store.loadProxy(false).password, QStringLiteral("old-secret"));

    ProxySettings p = store.loadProxy(true);
    p.password = QStringLiteral("new-secret");
    p.port = 3128;
    EXPECT_TRUE(store.saveProxy(p));
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("new-secret"));
    // Neither the new nor the old password appears in the file after saving.
    EXPECT_FALSE(fileText().contains(QStringLiteral("secret"))) << qPrintable(fileText());
    EXPECT_EQ(store.loadProxy(false).port, 3128);

    // No keyring: the password is not stored anywhere, and saving says so.
    MemorySecretStore none;
    none.available = false;
    UpdateSettingsStore bare(none, ini);
    bool keyringAvailable = true;
    // With no keyring the password comes back empty, and the flag passed in reports that the
    // keyring is missing.
    EXPECT_TRUE(bare.loadProxy(true, &keyringAvailable).password.isEmpty());
    EXPECT_FALSE(keyringAvailable);
    p.password = QStringLiteral("typed");
    // Saving reports failure, and the typed password is not written to the file as a fallback.
    EXPECT_FALSE(bare.saveProxy(p));
    EXPECT_FALSE(fileText().contains(QStringLiteral("typed")));
}

TEST(UpdateSettings, DefaultsAndTheServerAddress)
{
    QTemporaryDir dir;
    MemorySecretStore keyring;
    UpdateSettingsStore store(keyring, dir.filePath(QStringLiteral("s.ini")));
    EXPECT_TRUE(store.notificationEnabled());
    EXPECT_TRUE(store.firstTimeStartId().isEmpty());
    const ProxySettings p = store.loadProxy(false);
    EXPECT_FALSE(p.use);
    EXPECT_EQ(p.port, 8080);
    EXPECT_EQ(store.serverUrl(), kDefaultUpdateServer);
    // The server URL is written without a trailing slash; serverUrl() returns it with one, so file
    // names resolve inside that folder.
    TReg(kSetupKeyPath, dir.filePath(QStringLiteral("s.ini"))).WriteString(kServerSection, kServerUrl.KeyName,
                                                                            QStringLiteral("http://10.0.0.5/upd"));
    EXPECT_EQ(store.serverUrl(), QStringLiteral("http://10.0.0.5/upd/"));
}
