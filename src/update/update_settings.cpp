/*
 * Keeps the automatic update's settings: plain values in the settings file, reached through TReg
 * under the setup key, and passwords in the system keyring through QtKeychain. KeychainSecretStore
 * makes each keyring job a blocking call by running a local event loop until the job finishes.
 * UpdateSettingsStore reaches the keyring only through the SecretStore it was given, and each of
 * its calls that touches the file opens its own TReg. loadProxy also moves a password left in the
 * file into the keyring, and the newest-release value only ever rises.
 */
#include "update_settings.h"

#include "update_manifest.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace zrv::update {

// ---------------------------------------------------------------------------------------------
KeychainSecretStore::KeychainSecretStore(const QString& service) : m_service(service) {}

namespace {
// Runs a keyring job to its end; the job deletes itself afterwards.
QKeychain::Error runJob(QKeychain::Job* job)
{
    job->setAutoDelete(true);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    // exec blocks this call until the job reports finished; keyboard and mouse input is held back
    // while it waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job->error();
}
} // namespace

SecretStore::Result KeychainSecretStore::read(const QString& name, QString& secret)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    // With no fallback, a missing keyring makes the job fail instead of storing the secret
    // anywhere else.
    job->setInsecureFallback(false);
    job->setKey(name);
    QString value;
    // This slot is connected before the one in runJob, so it runs first on finished and copies the
    // text before the loop quits.
    QObject::connect(job, &QKeychain::Job::finished, job, [&value, job] { value = job->textData(); });
    // Only EntryNotFound means the keyring answered without the entry; every other error, such as
    // a locked or absent keyring, counts as Unavailable.
    switch (runJob(job)) {
    case QKeychain::NoError:
        secret = value;
        return Result::Found;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::Unavailable;
    }
}

bool KeychainSecretStore::write(const QString& name, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(name);
    job->setTextData(secret);
    return runJob(job) == QKeychain::NoError;
}

void KeychainSecretStore::remove(const QString& name)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(name);
    // The job's error is not passed on to the caller.
    runJob(job);
}

// ---------------------------------------------------------------------------------------------
UpdateSettingsStore::UpdateSettingsStore(SecretStore& secrets, const QString& settingsFile)
    : m_secrets(secrets), m_settingsFile(settingsFile.isEmpty() ? TReg::defaultFileName() : settingsFile)
{
}

bool UpdateSettingsStore::notificationEnabled() const
{
    // No handle is kept between calls: each accessor opens the settings file afresh.
    TReg reg(kSetupKeyPath, m_settingsFile);
    return reg.ReadBoolean(kNotificationSection, kUpdateNotification);
}

void UpdateSettingsStore::setNotificationEnabled(bool on)
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    reg.WriteBoolean(kNotificationSection, kUpdateNotification, on);
}

QString UpdateSettingsStore::firstTimeStartId() const
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    return reg.ReadString(kNotificationSection, kFirstTimeStartId);
}

void UpdateSettingsStore::setFirstTimeStartId(const QString& id)
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    reg.WriteString(kNotificationSection, kFirstTimeStartId, id);
}

ProxySettings UpdateSettingsStore::loadProxy(bool withPassword, bool* keyringAvailable)
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    ProxySettings p;
    p.use = reg.ReadBoolean(kProxySection, kProxyUse);
    p.address = reg.ReadString(kProxySection, kProxyAddress);
    p.port = reg.ReadInteger(kProxySection, kProxyPort);
    p.user = reg.ReadString(kProxySection, kProxyUser);

    const bool inFile = reg.ValueExists(kProxySection, kProxyPasswordValue);
    SecretStore::Result r = SecretStore::Result::NotFound;
    // The keyring is asked only when the caller wants the password, a file password must be moved,
    // or the proxy is used with a user name; otherwise r stays NotFound and keyringAvailable
    // reports true.
    if (withPassword || inFile || (p.use && !p.user.isEmpty())) {
        QString stored;
        r = m_secrets.read(kProxyPasswordSecret, stored);
        if (r == SecretStore::Result::Found)
            p.password = stored;
    }
    if (keyringAvailable)
        *keyringAvailable = r != SecretStore::Result::Unavailable;

    // A non-empty file password wins for this run and is copied into the keyring when one
    // answered; without one it is kept in memory only. The file value is deleted even when empty.
    if (inFile) {
        const QString old = reg.ReadString(kProxySection, kProxyPasswordValue, QString());
        if (!old.isEmpty()) {
            if (r != SecretStore::Result::Unavailable)
                m_secrets.write(kProxyPasswordSecret, old);
            p.password = old;
        }
        reg.DeleteValue(kProxySection, kProxyPasswordValue);
    }
    return p;
}

bool UpdateSettingsStore::saveProxy(const ProxySettings& p)
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    reg.WriteBoolean(kProxySection, kProxyUse, p.use);
    reg.WriteString(kProxySection, kProxyAddress, p.address);
    reg.WriteInteger(kProxySection, kProxyPort, p.port);
    reg.WriteString(kProxySection, kProxyUser, p.user);
    // A password left in the file is removed on every save.
    if (reg.ValueExists(kProxySection, kProxyPasswordValue))
        reg.DeleteValue(kProxySection, kProxyPasswordValue);
    // The plain settings are written and closed before the keyring is touched, so they are kept
    // whatever the keyring then does.
    reg.Close();
    // An empty password removes the keyring entry and counts as success, as nothing needed
    // storing.
    if (p.password.isEmpty()) {
        m_secrets.remove(kProxyPasswordSecret);
        return true;
    }
    return m_secrets.write(kProxyPasswordSecret, p.password);
}

QString UpdateSettingsStore::serverUrl() const
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    QString url = reg.ReadString(kServerSection, kServerUrl).trimmed();
    // A blank or whitespace-only entry falls back to the default server; the trailing slash lets
    // file names be appended directly.
    if (url.isEmpty())
        url = kDefaultUpdateServer;
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString UpdateSettingsStore::serverUser() const
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    return reg.ReadString(kServerSection, kServerUser);
}

QString UpdateSettingsStore::serverPassword()
{
    QString s;
    // Any result other than Found, an unavailable keyring included, gives an empty password.
    return m_secrets.read(kServerPasswordSecret, s) == SecretStore::Result::Found ? s : QString();
}

QString UpdateSettingsStore::newestRelease() const
{
    TReg reg(kSetupKeyPath, m_settingsFile);
    const QString v = reg.ReadString(kServerSection, kNewestRelease).trimmed();
    // A stored value that is not version text reads as no release seen.
    return isVersionText(v) ? v : QString();
}

void UpdateSettingsStore::raiseNewestRelease(const QString& version)
{
    if (!isVersionText(version))
        return;
    const QString stored = newestRelease();
    // Only a strictly newer version is written: with 2.10 stored, 2.9.5 and 2.10.0 leave it, 2.11
    // replaces it.
    if (!stored.isEmpty() && compareVersions(version, stored) <= 0)
        return;
    TReg reg(kSetupKeyPath, m_settingsFile);
    reg.WriteString(kServerSection, kNewestRelease, version);
}

} // namespace zrv::update
