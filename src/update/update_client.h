#pragma once
// The updater: fetches the signed manifest from the update folder (a web server, or a folder on
// a USB stick as a file: URL), tells whether it offers a newer release, and downloads the files
// chosen, keeping each only after its size and SHA-256 match. Asynchronous on
// QNetworkAccessManager; a transfer that moves no data for stallTimeout() ends with an access
// error. Nothing downloaded is ever run here: installing is the desktop's business
// (PackageInstaller).
#include "update_manifest.h"
#include "update_settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QNetworkReply>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QAuthenticator;
class QNetworkProxy;

namespace zrv::update {

// The status codes of an update run and their texts ("Access Error #1"); codes without a text
// give an empty one.
enum UpdateErrorCode : int {
    kNoUpdateError = 0,
    kAccessError = 1,          // no answer, refused, time-out, an HTTP error other than "not found"
    kUpdateNotFound = 2,       // the server has no manifest
    kIncorrectSource = 10,     // a file does not match the manifest, or a signed manifest is malformed
    kSignatureError = 11,      // the manifest's signature is missing or wrong
    kFileReplaceError = 19,    // a downloaded file could not be written
    kGeneralUpdateError = 255,
};
QString updateErrorText(int code);

// Hands a verified download to the system. Tests use a double.
class PackageInstaller {
public:
    virtual ~PackageInstaller() = default;
    // Opens a package file with the desktop's package installer; false when none took it.
    virtual bool openPackage(const QString& path) = 0;
    // Shows a folder in the desktop's file manager.
    virtual bool showFolder(const QString& folder) = 0;
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    // runningVersion: the version of this program; publicKeys: the trusted release keys (32 raw
    // bytes each).
    UpdateClient(const QString& runningVersion, const QList<QByteArray>& publicKeys, QObject* parent = nullptr);
    ~UpdateClient() override;

    // The folder holding the manifest: http(s)://.../ or a local folder as a file: URL.
    void setSource(const QUrl& folder);
    QUrl source() const { return m_source; }
    // Applies the proxy settings: unused or without address, no proxy at all.
    void setProxy(const ProxySettings& proxy);
    void setServerCredentials(const QString& user, const QString& password);
    // Asked for the proxy password when the proxy wants one that is not known; empty answer:
    // no password. Unset: never asked (the silent start-up check).
    void setPasswordAsker(std::function<QString()> asker) { m_askPassword = std::move(asker); }
    void setStallTimeout(int ms) { m_stallMs = ms; }
    int stallTimeout() const { return m_stallMs; }
    void setToday(const QDate& d) { m_today = d; }
    // Where downloads go; default: a folder per version in the user's download folder.
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }
    QString downloadFolder() const;

    // Fetches and verifies the manifest; ends with checkFinished.
    void check();
    // Downloads the named files of the manifest the last check verified; ends with
    // downloadFinished.
    void download(const QStringList& names);
    // Stops what runs; no finished signal follows, a partial file is deleted.
    void cancel();
    bool busy() const { return m_reply != nullptr; }

    // The last check's result.
    int errorCode() const { return m_error; }
    QString errorDetail() const { return m_errorDetail; }
    bool updateAvailable() const { return m_error == kNoUpdateError && m_offer == Offer::Newer; }
    Offer offer() const { return m_offer; }
    const UpdateManifest& manifest() const { return m_manifest; }
    // Paths of the files the last download kept.
    QStringList downloadedFiles() const { return m_downloaded; }

Q_SIGNALS:
    void checkFinished(int errorCode);
    void fileStarted(int index, int count, const QString& name);
    void fileProgress(qint64 received, qint64 total);
    void downloadFinished(int errorCode);

private:
    QNetworkReply* get(const QUrl& url);
    void fetchManifest();
    void fetchSignature();
    void verifyManifest();
    void nextFile();
    bool consume(const QByteArray& chunk);
    void fileData();
    void fileDone();
    void finishCheck(int code, const QString& detail = {});
    void finishDownload(int code, const QString& detail = {});
    void dropPartial();
    void onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* auth);
    void onAuthentication(QNetworkReply* reply, QAuthenticator* auth);
    int codeOf(QNetworkReply* reply) const;

    QString m_runningVersion;
    QList<QByteArray> m_keys;
    QNetworkAccessManager* m_nam = nullptr;
    QUrl m_source;
    ProxySettings m_proxy;
    QString m_serverUser, m_serverPassword;
    std::function<QString()> m_askPassword;
    int m_proxyAuthTries = 0;
    int m_serverAuthTries = 0;
    int m_stallMs = 20000;
    QDate m_today;
    QString m_downloadFolder;

    QPointer<QNetworkReply> m_reply;
    QByteArray m_manifestBytes, m_signatureBytes;
    UpdateManifest m_manifest;
    bool m_manifestVerified = false;
    Offer m_offer = Offer::NotNewer;
    int m_error = kNoUpdateError;
    QString m_errorDetail;

    QStringList m_queue;
    int m_fileIndex = 0;
    int m_fileCount = 0;
    QString m_currentName;
    std::unique_ptr<QFile> m_part;
    std::unique_ptr<QCryptographicHash> m_hash;
    qint64 m_received = 0;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    QStringList m_downloaded;
};

} // namespace zrv::update
