#pragma once
// What the automatic update keeps in the program's settings (key "SOFTWARE\QUELLARIN\ZRV\SETUP"),
// and the passwords it keeps in the system keyring instead.
//
// Passwords (the proxy's "PW", the update server's) never go to the settings file: they live in
// the keyring behind SecretStore. A "PW" an older version left in the file is moved into the
// keyring and removed from the file when the settings are loaded. Without a keyring nothing is
// stored and the password is asked for when a proxy or server wants it.
#include "settings_store.h"

#include <QString>

namespace zrv::update {

inline const QString kNotificationSection = QStringLiteral("AutomaticUpdate\\UpdateNotification");
inline const QString kProxySection = QStringLiteral("AutomaticUpdate\\ProxySettings");
inline const QString kServerSection = QStringLiteral("AutomaticUpdate\\UpdateServer");

// Where the program looks for its update manifest unless the settings name another folder. The
// real address is the maker's to give; this reserved name never reaches a stranger's server.
inline const QString kDefaultUpdateServer = QStringLiteral("https://updates.quellarin.example/zrv-terva/");
constexpr int kDefaultProxyPort = 8080;

inline const TKeyValueSettings_Boolean kUpdateNotification{true, QStringLiteral("UpdateNotification")};
inline const TKeyValueSettings_String kFirstTimeStartId{QString(), QStringLiteral("FirstTimeStartID")};
inline const TKeyValueSettings_Boolean kProxyUse{false, QStringLiteral("USE")};
inline const TKeyValueSettings_String kProxyAddress{QString(), QStringLiteral("ADDR")};
inline const TKeyValueSettings_Integer kProxyPort{kDefaultProxyPort, 1, 65535, QStringLiteral("PORT")};
inline const TKeyValueSettings_String kProxyUser{QString(), QStringLiteral("UN")};
inline const QString kProxyPasswordValue = QStringLiteral("PW"); // only ever removed from the file
inline const TKeyValueSettings_String kServerUrl{kDefaultUpdateServer, QStringLiteral("URL")};
inline const TKeyValueSettings_String kServerUser{QString(), QStringLiteral("UN")};
// The newest release a verified manifest offered; nothing older is offered after it.
inline const TKeyValueSettings_String kNewestRelease{QString(), QStringLiteral("NewestRelease")};

// Names of the secrets in the keyring.
inline const QString kProxyPasswordSecret = QStringLiteral("update-proxy-password");
inline const QString kServerPasswordSecret = QStringLiteral("update-server-password");

// The system keyring, reduced to what the update needs. Tests use a double.
class SecretStore {
public:
    enum class Result { Found, NotFound, Unavailable };
    virtual ~SecretStore() = default;
    virtual Result read(const QString& name, QString& secret) = 0;
    // False when no keyring took it.
    virtual bool write(const QString& name, const QString& secret) = 0;
    virtual void remove(const QString& name) = 0;
};

// SecretStore on QtKeychain (the desktop's Secret Service or KWallet). Each call waits for its
// keyring job in a local event loop; no plain-text fallback.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString& service = QStringLiteral("zrv-terva"));
    Result read(const QString& name, QString& secret) override;
    bool write(const QString& name, const QString& secret) override;
    void remove(const QString& name) override;

private:
    QString m_service;
};

struct ProxySettings {
    bool use = false;
    QString address;
    int port = kDefaultProxyPort;
    QString user;
    QString password; // from the keyring, or typed this run
};

// The update's settings in one place. settingsFile empty: the user's settings file.
class UpdateSettingsStore {
public:
    UpdateSettingsStore(SecretStore& secrets, const QString& settingsFile = QString());

    bool notificationEnabled() const;
    void setNotificationEnabled(bool on);
    QString firstTimeStartId() const;
    void setFirstTimeStartId(const QString& id);

    // Reads the proxy settings, and its password from the keyring when withPassword or when the
    // proxy is used with a user name (a locked keyring may ask the user to unlock it, so it is
    // not touched for nothing). A "PW" still in the file is moved into the keyring (kept for
    // this run only when there is none) and removed from the file. keyringAvailable (optional)
    // tells whether a keyring answered; true when it was not asked.
    ProxySettings loadProxy(bool withPassword, bool* keyringAvailable = nullptr);
    // Writes the proxy settings; the password goes to the keyring only. False when a non-empty
    // password could not be stored (no keyring).
    bool saveProxy(const ProxySettings& p);

    // The folder (URL) that holds the manifest; always ends with "/".
    QString serverUrl() const;
    QString serverUser() const;
    QString serverPassword();

    // The newest release seen (UpdateClient::setNewestSeen); only ever raised.
    QString newestRelease() const;
    void raiseNewestRelease(const QString& version);

    SecretStore& secrets() { return m_secrets; }
    QString settingsFile() const { return m_settingsFile; }

private:
    SecretStore& m_secrets;
    QString m_settingsFile;
};

} // namespace zrv::update
