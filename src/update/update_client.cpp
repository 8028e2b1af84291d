#include "update_client.h"

#include <QAuthenticator>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

namespace zrv::update {

namespace {
// Neither a manifest nor its signature is anywhere near this; a server that sends more is not
// the update server.
constexpr qint64 kMaxManifestBytes = 1 << 20;
} // namespace

QString updateErrorText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 1: text = "Access Error #"; break;
    case 2: text = "Update Not Found Error #"; break;
    case 8: text = "CAB Error #"; break;
    case 9: text = "Spawning Error #"; break;
    case 10: text = "Incorrect Source Error #"; break;
    case 11: text = "Signature Error #"; break;
    case 16: text = "Post connection Failure Error #"; break;
    case 17: text = "Post Error #"; break;
    case 19: text = "File Replace Error #"; break;
    case 255: text = "Automatic Update Error Code: #"; break;
    default: return {};
    }
    return QString::fromLatin1(text) + QString::number(code);
}

UpdateClient::UpdateClient(const QString& runningVersion, const QList<QByteArray>& publicKeys, QObject* parent)
    : QObject(parent), m_runningVersion(runningVersion), m_keys(publicKeys), m_nam(new QNetworkAccessManager(this))
{
    m_nam->setProxy(QNetworkProxy::NoProxy);
    connect(m_nam, &QNetworkAccessManager::proxyAuthenticationRequired, this, &UpdateClient::onProxyAuthentication);
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this, &UpdateClient::onAuthentication);
}

UpdateClient::~UpdateClient()
{
    cancel();
}

void UpdateClient::setSource(const QUrl& folder)
{
    m_source = folder;
    if (!m_source.path().endsWith(u'/'))
        m_source.setPath(m_source.path() + u'/');
}

void UpdateClient::setProxy(const ProxySettings& proxy)
{
    m_proxy = proxy;
    if (proxy.use && !proxy.address.trimmed().isEmpty())
        // The credentials are given when the proxy asks (onProxyAuthentication), so that an
        // unknown password can be asked for then.
        m_nam->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.address.trimmed(), quint16(proxy.port)));
    else
        m_nam->setProxy(QNetworkProxy::NoProxy);
}

void UpdateClient::setServerCredentials(const QString& user, const QString& password)
{
    m_serverUser = user;
    m_serverPassword = password;
}

QString UpdateClient::downloadFolder() const
{
    if (!m_downloadFolder.isEmpty())
        return m_downloadFolder;
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("ZRV Terva update ") + m_manifest.version);
}

QNetworkReply* UpdateClient::get(const QUrl& url)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(m_stallMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("zrv-terva/") + m_runningVersion));
    m_proxyAuthTries = 0;
    m_serverAuthTries = 0;
    m_reply = m_nam->get(req);
    return m_reply;
}

int UpdateClient::codeOf(QNetworkReply* reply) const
{
    if (reply->error() == QNetworkReply::ContentNotFoundError)
        return kUpdateNotFound;
    return kAccessError;
}

// ---------------------------------------------------------------------------------------------
void UpdateClient::check()
{
    cancel();
    m_manifestBytes.clear();
    m_signatureBytes.clear();
    m_manifest = {};
    m_manifestVerified = false;
    m_offer = Offer::NotNewer;
    m_error = kNoUpdateError;
    m_errorDetail.clear();
    fetchManifest();
}

void UpdateClient::fetchManifest()
{
    QNetworkReply* r = get(m_source.resolved(QUrl(kManifestFileName)));
    connect(r, &QNetworkReply::downloadProgress, this, [this, r](qint64 received, qint64) {
        if (received > kMaxManifestBytes)
            r->abort();
    });
    connect(r, &QNetworkReply::finished, this, [this, r] {
        r->deleteLater();
        if (r != m_reply)
            return;
        m_reply = nullptr;
        if (r->error() != QNetworkReply::NoError) {
            finishCheck(codeOf(r), r->errorString());
            return;
        }
        m_manifestBytes = r->readAll();
        if (m_manifestBytes.size() > kMaxManifestBytes) {
            finishCheck(kIncorrectSource, QStringLiteral("the manifest is too large"));
            return;
        }
        fetchSignature();
    });
}

void UpdateClient::fetchSignature()
{
    QNetworkReply* r = get(m_source.resolved(QUrl(kSignatureFileName)));
    connect(r, &QNetworkReply::finished, this, [this, r] {
        r->deleteLater();
        if (r != m_reply)
            return;
        m_reply = nullptr;
        if (r->error() == QNetworkReply::ContentNotFoundError) {
            // A manifest without its signature is as untrusted as a wrong one.
            finishCheck(kSignatureError, QStringLiteral("the manifest has no signature"));
            return;
        }
        if (r->error() != QNetworkReply::NoError) {
            finishCheck(kAccessError, r->errorString());
            return;
        }
        m_signatureBytes = r->read(4096);
        verifyManifest();
    });
}

void UpdateClient::verifyManifest()
{
    // The signature is checked over the exact bytes received, before anything reads them.
    const QByteArray sig = QByteArray::fromBase64(m_signatureBytes.trimmed());
    if (!verifySignature(m_manifestBytes, sig, m_keys)) {
        finishCheck(kSignatureError, QStringLiteral("the manifest's signature does not match a release key"));
        return;
    }
    QString why;
    const std::optional<UpdateManifest> m = parseManifest(m_manifestBytes, &why);
    if (!m) {
        finishCheck(kIncorrectSource, why);
        return;
    }
    m_manifest = *m;
    m_manifestVerified = true;
    m_offer = offerOf(m_manifest, m_runningVersion, m_today.isValid() ? m_today : QDate::currentDate());
    finishCheck(kNoUpdateError);
}

void UpdateClient::finishCheck(int code, const QString& detail)
{
    m_error = code;
    m_errorDetail = detail;
    Q_EMIT checkFinished(code);
}

// ---------------------------------------------------------------------------------------------
void UpdateClient::download(const QStringList& names)
{
    cancel();
    m_downloaded.clear();
    m_queue.clear();
    if (!m_manifestVerified) {
        finishDownload(kGeneralUpdateError, QStringLiteral("no verified manifest"));
        return;
    }
    for (const UpdateFile& f : m_manifest.files)
        if (names.contains(f.name))
            m_queue << f.name;
    m_fileCount = static_cast<int>(m_queue.size());
    m_fileIndex = 0;
    if (!QDir().mkpath(downloadFolder())) {
        finishDownload(kFileReplaceError, QStringLiteral("cannot create ") + downloadFolder());
        return;
    }
    nextFile();
}

void UpdateClient::nextFile()
{
    if (m_queue.isEmpty()) {
        // The manifest and its signature go along, so that the folder can be verified again
        // later ("Install from file..." on a machine without internet).
        const QDir dir(downloadFolder());
        for (const auto& [name, bytes] : {std::pair{kManifestFileName, m_manifestBytes},
                                          std::pair{kSignatureFileName, m_signatureBytes}}) {
            QSaveFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                finishDownload(kFileReplaceError, QStringLiteral("cannot write ") + dir.filePath(name));
                return;
            }
        }
        finishDownload(kNoUpdateError);
        return;
    }
    const QString name = m_queue.takeFirst();
    m_currentName = name;
    const UpdateFile* f = m_manifest.file(name);
    ++m_fileIndex;
    Q_EMIT fileStarted(m_fileIndex, m_fileCount, name);
    m_part = std::make_unique<QFile>(QDir(downloadFolder()).filePath(name + QStringLiteral(".part")));
    if (!m_part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why = m_part->fileName() + QStringLiteral(": ") + m_part->errorString();
        m_part.reset();
        finishDownload(kFileReplaceError, why);
        return;
    }
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_received = 0;
    m_tooLarge = false;
    m_writeFailed = false;
    QNetworkReply* r = get(m_source.resolved(QUrl(name)));
    const qint64 size = f->size;
    connect(r, &QNetworkReply::readyRead, this, &UpdateClient::fileData);
    connect(r, &QNetworkReply::downloadProgress, this, [this, size](qint64 received, qint64) {
        Q_EMIT fileProgress(std::min(received, size), size);
    });
    connect(r, &QNetworkReply::finished, this, &UpdateClient::fileDone);
}

bool UpdateClient::consume(const QByteArray& chunk)
{
    const UpdateFile* f = m_manifest.file(m_currentName);
    m_received += chunk.size();
    if (!f || m_received > f->size) {
        // More than the manifest promised: the file is not ours.
        m_tooLarge = true;
        return false;
    }
    m_hash->addData(chunk);
    if (m_part->write(chunk) != chunk.size()) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

void UpdateClient::fileData()
{
    if (!m_reply || !m_part || m_tooLarge || m_writeFailed)
        return;
    if (!consume(m_reply->readAll()))
        m_reply->abort();
}

void UpdateClient::fileDone()
{
    auto* r = qobject_cast<QNetworkReply*>(sender());
    if (!r)
        return;
    r->deleteLater();
    if (r != m_reply || !m_part)
        return;
    m_reply = nullptr;
    if (!m_tooLarge && !m_writeFailed && r->error() == QNetworkReply::NoError)
        consume(r->readAll());
    const QString partPath = m_part->fileName();
    const QString finalPath = QDir(downloadFolder()).filePath(m_currentName);
    const UpdateFile* f = m_manifest.file(m_currentName);
    const bool written = !m_writeFailed && m_part->flush();
    m_part->close();
    m_part.reset();
    if (m_tooLarge || (r->error() == QNetworkReply::NoError && (m_received != f->size || m_hash->result() != f->sha256))) {
        QFile::remove(partPath);
        finishDownload(kIncorrectSource, m_currentName + QStringLiteral(" does not match the manifest"));
        return;
    }
    if (!written) {
        QFile::remove(partPath);
        finishDownload(kFileReplaceError, QStringLiteral("cannot write ") + partPath);
        return;
    }
    if (r->error() != QNetworkReply::NoError) {
        QFile::remove(partPath);
        finishDownload(codeOf(r), r->errorString());
        return;
    }
    if ((QFile::exists(finalPath) && !QFile::remove(finalPath)) || !QFile::rename(partPath, finalPath)) {
        QFile::remove(partPath);
        finishDownload(kFileReplaceError, QStringLiteral("cannot write ") + finalPath);
        return;
    }
    m_downloaded << finalPath;
    nextFile();
}

void UpdateClient::finishDownload(int code, const QString& detail)
{
    m_error = code;
    m_errorDetail = detail;
    Q_EMIT downloadFinished(code);
}

void UpdateClient::dropPartial()
{
    if (m_part) {
        const QString path = m_part->fileName();
        m_part->close();
        m_part.reset();
        QFile::remove(path);
    }
}

void UpdateClient::cancel()
{
    m_queue.clear();
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    dropPartial();
}

// ---------------------------------------------------------------------------------------------
void UpdateClient::onProxyAuthentication(const QNetworkProxy&, QAuthenticator* auth)
{
    // One try per request with what is known; a wrong password ends in an access error rather
    // than a loop.
    if (++m_proxyAuthTries > 1 || m_proxy.user.isEmpty())
        return;
    if (m_proxy.password.isEmpty() && m_askPassword)
        m_proxy.password = m_askPassword();
    auth->setUser(m_proxy.user);
    auth->setPassword(m_proxy.password);
}

void UpdateClient::onAuthentication(QNetworkReply*, QAuthenticator* auth)
{
    if (++m_serverAuthTries > 1 || m_serverUser.isEmpty())
        return;
    auth->setUser(m_serverUser);
    auth->setPassword(m_serverPassword);
}

} // namespace zrv::update
