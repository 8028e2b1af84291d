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

using namespace zrv;
using namespace zrv::update;
using zrv::test::MemorySecretStore;
using zrv::test::TestHttpServer;
using zrv::test::TestRelease;

namespace {
const QString kRunning = QStringLiteral("2.8.1.0");

// Waits until spy has a signal; its first argument (the error code), or -100 on a time-out.
int waitFor(QSignalSpy& spy, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (spy.isEmpty() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return spy.isEmpty() ? -100 : spy.first().first().toInt();
}

class UpdateRun : public ::testing::Test {
protected:
    TestHttpServer server;
    TestRelease release;
    QTemporaryDir downloads;

    std::unique_ptr<UpdateClient> client(const QList<QByteArray>& keys = {})
    {
        auto c = std::make_unique<UpdateClient>(kRunning, keys.isEmpty() ? release.keys() : keys);
        c->setSource(server.folderUrl());
        c->setDownloadFolder(downloads.path());
        return c;
    }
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
    release.put(server);
    auto c = client();
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    EXPECT_EQ(c->manifest().version, QStringLiteral("2.9.0.0"));
    EXPECT_EQ(c->manifest().whatsNew, release.manifest.whatsNew);

    QSignalSpy started(c.get(), &UpdateClient::fileStarted);
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_EQ(started.size(), 2);
    ASSERT_EQ(c->downloadedFiles().size(), 2);
    for (const QString& path : c->downloadedFiles()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_EQ(f.readAll(), release.contents.value(QFileInfo(path).fileName()));
    }
    // The manifest and its signature go along, so that the folder verifies again elsewhere.
    EXPECT_TRUE(QFile::exists(QDir(downloads.path()).filePath(kManifestFileName)));
    EXPECT_TRUE(QFile::exists(QDir(downloads.path()).filePath(kSignatureFileName)));
    EXPECT_TRUE(QDir(downloads.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

TEST_F(UpdateRun, AManifestThatIsNotSignedByAReleaseKeyIsRefusedUnread)
{
    struct Case {
        const char* what;
        std::function<void(TestRelease&)> spoil;
    };
    const Case cases[] = {
        {"one flipped byte", [](TestRelease& r) { r.manifestBytes[r.manifestBytes.size() / 2] ^= 0x01; }},
        {"signed with another key",
         [](TestRelease& r) {
             TestRelease other;
             r.signature = signData(r.manifestBytes, other.secretKey).toBase64();
         }},
        {"no signature", [](TestRelease& r) { r.signature = "*"; }},
        // Garbage that a parser would choke on is refused by the signature check first.
        {"not even JSON", [](TestRelease& r) { r.manifestBytes = QByteArray(300, '\xff'); }},
    };
    for (const Case& k : cases) {
        TestRelease r = release;
        k.spoil(r);
        TestHttpServer s;
        r.put(s);
        if (r.signature == "*")
            s.files.remove(QStringLiteral("/zrv/") + kSignatureFileName);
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
    QByteArray sameSize = good;
    sameSize[100] = 'X';
    for (const QByteArray& served : QList<QByteArray>{sameSize, QByteArray(good + "trailing bytes"), good.left(good.size() - 1)}) {
        TestHttpServer s;
        release.put(s);
        s.files.insert(QStringLiteral("/zrv/") + deb, served);
        QTemporaryDir dir;
        UpdateClient c(kRunning, release.keys());
        c.setSource(s.folderUrl());
        c.setDownloadFolder(dir.path());
        ASSERT_EQ(check(c), kNoUpdateError);
        // The good file first: it stays; the bad one goes and nothing after it is fetched.
        QSignalSpy spy(&c, &UpdateClient::downloadFinished);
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
        r.sign();
        TestHttpServer s;
        r.put(s);
        UpdateClient c(kRunning, r.keys());
        c.setSource(s.folderUrl());
        EXPECT_EQ(check(c), kNoUpdateError) << qPrintable(k.version);
        EXPECT_EQ(c.offer(), k.offer) << qPrintable(k.version);
        EXPECT_EQ(c.updateAvailable(), k.offer == Offer::Newer) << qPrintable(k.version);
    }
}

TEST_F(UpdateRun, NoManifestOnTheServerIsUpdateNotFound)
{
    auto c = client();
    EXPECT_EQ(check(*c), kUpdateNotFound);
    EXPECT_EQ(updateErrorText(kUpdateNotFound), QStringLiteral("Update Not Found Error #2"));
}

TEST_F(UpdateRun, AProxyThatWantsAPasswordIsPassedWithTheStoredOne)
{
    // The proxy serves the release itself; the update folder's host does not exist, so only a
    // request through the proxy can succeed.
    TestHttpServer proxy;
    proxy.proxyCredentials = "engineer:s3cret:with colon";
    release.put(proxy);
    ProxySettings p;
    p.use = true;
    p.address = QStringLiteral("127.0.0.1");
    p.port = proxy.port();
    p.user = QStringLiteral("engineer");
    p.password = QStringLiteral("s3cret:with colon");

    auto c = client();
    c->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    c->setProxy(p);
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_GE(proxy.proxyChallenges, 1);
    EXPECT_TRUE(proxy.requests.contains(QStringLiteral("GET http://updates.invalid/zrv/zrv-terva-update.json HTTP/1.1")))
        << qPrintable(proxy.requests.join(u'\n'));

    // Without the password the proxy's refusal is an access error, asked nothing when silent.
    p.password.clear();
    auto silent = client();
    silent->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    silent->setProxy(p);
    EXPECT_EQ(check(*silent), kAccessError);

    // Asked for when the proxy wants it and the keyring had none.
    auto asking = client();
    asking->setSource(QUrl(QStringLiteral("http://updates.invalid/zrv/")));
    asking->setProxy(p);
    int asked = 0;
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
    c->setStallTimeout(300);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(check(*c), kAccessError);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(UpdateClient(kRunning, {}).stallTimeout(), 20000);
}

TEST_F(UpdateRun, AFolderFromAUsbStickIsVerifiedLikeTheServer)
{
    QTemporaryDir stick;
    ASSERT_TRUE(release.put(stick.path()));
    auto c = client();
    c->setSource(QUrl::fromLocalFile(stick.path() + u'/'));
    ASSERT_EQ(check(*c), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_TRUE(c->updateAvailable());
    ASSERT_EQ(download(*c, allNames()), kNoUpdateError) << qPrintable(c->errorDetail());
    EXPECT_EQ(c->downloadedFiles().size(), 2);

    // A package swapped on the stick is caught.
    QFile f(QDir(stick.path()).filePath(QStringLiteral("zrv-terva-help_2.9.0_all.deb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'E'));
    f.close();
    EXPECT_EQ(download(*c, allNames()), kIncorrectSource);
}

// ---------------------------------------------------------------------------------------------
TEST(UpdateManifest, ASignedManifestStillHasToBeComplete)
{
    TestRelease r;
    const QByteArray good = r.manifestBytes;
    ASSERT_TRUE(parseManifest(good));
    struct Case {
        const char* what;
        QByteArray from, to;
    };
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
        ASSERT_NE(bad, good) << k.what;
        EXPECT_FALSE(parseManifest(bad)) << k.what;
    }
}

TEST(UpdateManifest, APartialSelectionMustKeepWhatAFileRequires)
{
    TestRelease r;
    r.manifest.files[0].needs = QStringList{QStringLiteral("zrv-terva-help_2.9.0_all.deb")};
    const QString deb = r.manifest.files[0].name, help = r.manifest.files[1].name;
    EXPECT_FALSE(missingRequirement(r.manifest, {deb, help}));
    EXPECT_FALSE(missingRequirement(r.manifest, {help}));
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
    EXPECT_EQ(store.loadProxy(false).password, QStringLiteral("old-secret"));
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("old-secret"));
    EXPECT_FALSE(fileText().contains(QStringLiteral("PW="))) << qPrintable(fileText());
    EXPECT_EQ(store.loadProxy(false).password, QStringLiteral("old-secret"));

    ProxySettings p = store.loadProxy(true);
    p.password = QStringLiteral("new-secret");
    p.port = 3128;
    EXPECT_TRUE(store.saveProxy(p));
    EXPECT_EQ(keyring.secrets.value(kProxyPasswordSecret), QStringLiteral("new-secret"));
    EXPECT_FALSE(fileText().contains(QStringLiteral("secret"))) << qPrintable(fileText());
    EXPECT_EQ(store.loadProxy(false).port, 3128);

    // No keyring: the password is not stored anywhere, and saving says so.
    MemorySecretStore none;
    none.available = false;
    UpdateSettingsStore bare(none, ini);
    bool keyringAvailable = true;
    EXPECT_TRUE(bare.loadProxy(true, &keyringAvailable).password.isEmpty());
    EXPECT_FALSE(keyringAvailable);
    p.password = QStringLiteral("typed");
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
    TReg(kSetupKeyPath, dir.filePath(QStringLiteral("s.ini"))).WriteString(kServerSection, kServerUrl.KeyName,
                                                                            QStringLiteral("http://10.0.0.5/upd"));
    EXPECT_EQ(store.serverUrl(), QStringLiteral("http://10.0.0.5/upd/"));
}
