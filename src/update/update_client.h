#pragma once
// The updater: fetches the signed manifest from the update folder (a web server, or a folder on
// a USB stick as a file: URL), tells whether it offers a newer release, and downloads the files
// chosen, keeping each only after its size and SHA-256 match. Asynchronous on
// QNetworkAccessManager (a local folder is read in steps on the event loop, regular files only);
// a transfer that moves no data for stallTimeout(), or that is not done by its deadline, ends
// with an access error. Nothing downloaded is ever run here: installing is the desktop's
// business (PackageInstaller).
#include "update_manifest.h"
#include "update_settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;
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
    // The longest a manifest or its signature may take, start to end, however steadily the bytes
    // come; a file gets this plus the time it needs at kMinimumBytesPerSecond.
    static constexpr int kDefaultDeadlineMs = 60000;
    static constexpr qint64 kMinimumBytesPerSecond = 16 * 1024;
    // Neither a manifest nor a signature is anywhere near these; a server that sends more is not
    // the update server.
    static constexpr qint64 kMaxManifestBytes = 256 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 4 * 1024;

    // runningVersion: the version of this program; publicKeys: the trusted release keys (32 raw
    // bytes each).
    UpdateClient(const QString& runningVersion, const QList<QByteArray>& publicKeys, QObject* parent = nullptr);
    ~UpdateClient() override;

    // The folder holding the manifest: http(s)://.../ or a local folder as a file: URL. The
    // server's login (setServerCredentials) is given only to this folder's host, and only over
    // https.
    void setSource(const QUrl& folder);
    QUrl source() const { return m_source; }
    // Applies the proxy settings: unused or without address, no proxy at all.
    void setProxy(const ProxySettings& proxy);
    void setServerCredentials(const QString& user, const QString& password);
    // Certificate authorities trusted besides the system's (a plant's own update server).
    void setExtraCaCertificates(const QList<QSslCertificate>& cas) { m_extraCas = cas; }
    // Asked for the proxy password when the proxy wants one that is not known; empty answer:
    // no password. Unset: never asked (the silent start-up check).
    void setPasswordAsker(std::function<QString()> asker) { m_askPassword = std::move(asker); }
    void setStallTimeout(int ms) { m_stallMs = ms; }
    int stallTimeout() const { return m_stallMs; }
    void setRequestDeadline(int ms) { m_deadlineMs = ms; }
    int requestDeadline() const { return m_deadlineMs; }
    void setToday(const QDate& d) { m_today = d; }
    // The newest release a verified manifest has offered before (kept in the settings); a
    // manifest older than it offers nothing (Offer::Superseded), so an old signed manifest
    // replayed by a server is not offered again. After a check: the newest now known.
    void setNewestSeen(const QString& version) { m_newestSeen = version; }
    QString newestSeen() const { return m_newestSeen; }
    // Where downloads go; default: a folder per version in the user's download folder. It must be
    // the user's own, writable by nobody else (MakeOwnFolder).
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }
    QString downloadFolder() const;
    // The free bytes of a folder's file system; the default asks the system (QStorageInfo).
    void setFreeSpaceProbe(std::function<qint64(const QString&)> probe) { m_freeSpace = std::move(probe); }

    // Fetches and verifies the manifest; ends with checkFinished.
    void check();
    // True when the download folder's file system has less room than the named files of the
    // verified manifest (and the manifest and signature) declare; needed and available set.
    bool freeSpaceShortfall(const QStringList& names, qint64* needed = nullptr, qint64* available = nullptr) const;
    // Downloads the named files of the manifest the last check verified; ends with
    // downloadFinished.
    void download(const QStringList& names);
    // Hashes a kept file again, just before it is handed on: it must still be a regular file (not
    // a link) of the verified manifest with its size and SHA-256. False with *why.
    bool verifyDownloaded(const QString& path, QString* why = nullptr) const;
    // Stops what runs; no finished signal follows, a partial file is deleted.
    void cancel();
    bool busy() const { return m_reply != nullptr || m_local != nullptr; }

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
    using Sink = std::function<bool(const QByteArray&)>;
    using Done = std::function<void(int code, const QString& detail)>;
    // One transfer of a file of the source folder, from the network or a local folder: chunks go
    // to sink (false stops it; the sink has called stop), done follows once with the code
    // (kUpdateNotFound when there is no such file). More than cap bytes end it with tooLargeCode.
    void fetch(const QString& name, qint64 cap, int tooLargeCode, const QString& tooLargeDetail, qint64 deadlineMs,
               Sink sink, Done done);
    void fetchNetwork(const QUrl& url);
    void fetchLocal(const QString& path);
    void pumpLocal();
    void deliver(const QByteArray& chunk);
    void stop(int code, const QString& detail);
    void endTransfer(int code, const QString& detail);
    bool redirectAllowed(const QUrl& from, const QUrl& to) const;
    bool mayReceiveCredentials(const QUrl& url) const;

    void fetchSignature();
    void verifyManifest();
    void nextFile();
    bool consume(const QByteArray& chunk);
    void fileDone(int code, const QString& detail);
    void finishCheck(int code, const QString& detail = {});
    void finishDownload(int code, const QString& detail = {});
    void dropPartial();
    void onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* auth);
    void onAuthentication(QNetworkReply* reply, QAuthenticator* auth);

    QString m_runningVersion;
    QList<QByteArray> m_keys;
    QNetworkAccessManager* m_nam = nullptr;
    QUrl m_source;
    ProxySettings m_proxy;
    QString m_serverUser, m_serverPassword;
    QList<QSslCertificate> m_extraCas;
    std::function<QString()> m_askPassword;
    std::function<qint64(const QString&)> m_freeSpace;
    int m_proxyAuthTries = 0;
    int m_serverAuthTries = 0;
    int m_stallMs = 20000;
    int m_deadlineMs = kDefaultDeadlineMs;
    QDate m_today;
    QString m_newestSeen;
    QString m_downloadFolder;

    // The transfer in progress.
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_local;
    QTimer* m_pump = nullptr;
    QTimer* m_deadline = nullptr;
    quint64 m_transferId = 0;
    qint64 m_cap = 0;
    qint64 m_got = 0;
    int m_tooLargeCode = kNoUpdateError;
    QString m_tooLargeDetail;
    int m_stopCode = kNoUpdateError;
    QString m_stopDetail;
    Sink m_sink;
    Done m_done;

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
    QString m_partPath;
    std::unique_ptr<QCryptographicHash> m_hash;
    qint64 m_received = 0;
    QStringList m_downloaded;
};

} // namespace zrv::update
