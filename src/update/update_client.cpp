/*
 * Fetches a release manifest and its signature from a source folder, either over HTTP(S) or from a
 * file: folder, checks the signature over the received bytes before parsing, and then downloads
 * the chosen files, keeping each only when its size and SHA-256 match. All reads go through one
 * transfer at a time: fetch sets a byte cap, a deadline and two callbacks, fetchNetwork or
 * fetchLocal pass chunks through deliver to the sink, and endTransfer calls the done callback
 * once. check chains the manifest, the signature and verifyManifest, ending in checkFinished;
 * download chains nextFile, consume and fileDone per file, ending in downloadFinished. cancel
 * interrupts either without a signal.
 */
#include "update_client.h"

#include "work_folder.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace zrv::update {

// Maps a status code to its text with the number appended, e.g. 11 gives "Signature Error #11";
// any code not listed gives an empty string.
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
    : QObject(parent), m_runningVersion(runningVersion), m_keys(publicKeys), m_nam(new QNetworkAccessManager(this)),
      m_pump(new QTimer(this)), m_deadline(new QTimer(this))
{
    // No proxy until setProxy names one, so the system's proxy settings are not used.
    m_nam->setProxy(QNetworkProxy::NoProxy);
    connect(m_nam, &QNetworkAccessManager::proxyAuthenticationRequired, this, &UpdateClient::onProxyAuthentication);
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this, &UpdateClient::onAuthentication);
    // A zero-interval timer runs pumpLocal on each pass of the event loop while a local file is
    // read.
    m_pump->setInterval(0);
    connect(m_pump, &QTimer::timeout, this, &UpdateClient::pumpLocal);
    m_deadline->setSingleShot(true);
    // The deadline covers a whole transfer; when it fires, the transfer ends through stop like any
    // other stop.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        stop(kAccessError, QStringLiteral("the transfer did not end within its time limit"));
    });
}

UpdateClient::~UpdateClient()
{
    // cancel drops the callbacks first, so destruction emits no finished signal and a partial file
    // is deleted.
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
    // A blank address counts as no proxy even when use is set.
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

// ---------------------------------------------------------------------------------------------
void UpdateClient::fetch(const QString& name, qint64 cap, int tooLargeCode, const QString& tooLargeDetail,
                         qint64 deadlineMs, Sink sink, Done done)
{
    // The new id makes a deferred report of an earlier transfer (fetchLocal's failure) ignore
    // itself; clearing the stop code lets deliver accept chunks again.
    ++m_transferId;
    m_cap = cap;
    m_got = 0;
    m_tooLargeCode = tooLargeCode;
    m_tooLargeDetail = tooLargeDetail;
    m_stopCode = kNoUpdateError;
    m_stopDetail.clear();
    m_sink = std::move(sink);
    m_done = std::move(done);
    // QTimer takes an int, so the deadline is clamped to between 1 ms and INT_MAX ms (about 24.8
    // days).
    m_deadline->start(static_cast<int>(std::clamp<qint64>(deadlineMs, 1, std::numeric_limits<int>::max())));
    const QUrl url = m_source.resolved(QUrl(name));
    // A file: source is read from disk in steps; every other scheme goes to the network.
    if (url.isLocalFile())
        fetchLocal(url.toLocalFile());
    else
        fetchNetwork(url);
}

void UpdateClient::fetchNetwork(const QUrl& url)
{
    QNetworkRequest req(url);
    // The transfer timeout aborts a request that moves no data for m_stallMs, separately from the
    // overall deadline.
    req.setTransferTimeout(m_stallMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Every redirect is looked at (redirectAllowed); the login never follows one to another host
    // (mayReceiveCredentials).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Five redirects at most; each one still has to pass redirectAllowed.
    req.setMaximumRedirectsAllowed(5);
    req.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("zrv-terva/") + m_runningVersion));
    if (!m_extraCas.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraCas);
        req.setSslConfiguration(ssl);
    }
    // The tries are counted per request, so each request gets one attempt at the proxy login and
    // one at the server login.
    m_proxyAuthTries = 0;
    m_serverAuthTries = 0;
    QNetworkReply* r = m_nam->get(req);
    m_reply = r;
    // The reply's own URL already names the target when it asks; where it comes from is kept here.
    auto from = std::make_shared<QUrl>(url);
    connect(r, &QNetworkReply::redirected, this, [this, r, from](const QUrl& to) {
        // Signals from a reply that is no longer the current one (cancelled or already ended) are
        // ignored.
        if (r != m_reply)
            return;
        if (!redirectAllowed(*from, to)) {
            stop(kAccessError, QStringLiteral("the server redirected to %1, which is refused").arg(to.toDisplayString()));
            return;
        }
        *from = to;
        Q_EMIT r->redirectAllowed();
    });
    connect(r, &QNetworkReply::metaDataChanged, this, [this, r] {
        if (r != m_reply)
            return;
        // A declared length over the limit ends it before a byte is taken.
        bool ok = false;
        const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // E.g. a manifest answered with status 200 and Content-Length 300000, above the
        // 262144-byte cap, is stopped before its body is read; a declared length on an error
        // status is left to finished.
        if (ok && declared > m_cap && status >= 200 && status < 300)
            stop(m_tooLargeCode, m_tooLargeDetail);
    });
    connect(r, &QNetworkReply::readyRead, this, [this, r] {
        if (r != m_reply || m_stopCode != kNoUpdateError)
            return;
        // The body of a refusal (401, 404 ...) is not the file.
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A missing status lets data through; a non-2xx body is dropped, and finished then reports
        // the HTTP error.
        if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300))
            return;
        deliver(r->readAll());
    });
    connect(r, &QNetworkReply::finished, this, [this, r] {
        if (r != m_reply)
            return;
        // Bytes not yet read arrive here; on an error the body is not delivered.
        if (m_stopCode == kNoUpdateError && r->error() == QNetworkReply::NoError)
            deliver(r->readAll());
        // deliver may have ended this transfer (stop aborts the reply) or a callback may have
        // started another, so r is checked again.
        if (r != m_reply)
            return;
        // A stored stop code (cap, sink, deadline, redirect) wins over the reply's own error,
        // which after abort only says it was cancelled; 404 becomes kUpdateNotFound, other errors
        // kAccessError.
        if (m_stopCode != kNoUpdateError)
            endTransfer(m_stopCode, m_stopDetail);
        else if (r->error() == QNetworkReply::ContentNotFoundError)
            endTransfer(kUpdateNotFound, r->errorString());
        else if (r->error() != QNetworkReply::NoError)
            endTransfer(kAccessError, r->errorString());
        else
            endTransfer(kNoUpdateError, QString());
    });
}

void UpdateClient::fetchLocal(const QString& path)
{
    QString why;
    bool missing = false;
    // A FIFO or device in the folder is refused before it is opened: opening a FIFO would wait
    // for a writer for good, and the window with it.
    m_local = OpenRegularFile(path, &why, true, &missing);
    if (!m_local) {
        const quint64 id = m_transferId;
        // A file that is not there becomes kUpdateNotFound, so a missing signature is told apart
        // from an unreadable one.
        const int code = missing ? kUpdateNotFound : kAccessError;
        // The failure is reported from the event loop, so done never runs before fetch has
        // returned to its caller; the id and m_done checks drop it if cancel or a new fetch came
        // in between.
        QTimer::singleShot(0, this, [this, id, code, why] {
            if (id == m_transferId && m_done)
                endTransfer(code, why);
        });
        return;
    }
    m_pump->start();
}

void UpdateClient::pumpLocal()
{
    if (!m_local) {
        m_pump->stop();
        return;
    }
    if (m_stopCode != kNoUpdateError) {
        endTransfer(m_stopCode, m_stopDetail);
        return;
    }
    // A step at a time, so that the window stays alive while a large file is read.
    const QByteArray chunk = m_local->read(1 << 20);
    // An empty read is either the end of the file or a read error; error() tells which.
    if (chunk.isEmpty()) {
        const bool failed = m_local->error() != QFileDevice::NoError;
        endTransfer(failed ? kAccessError : kNoUpdateError, failed ? m_local->errorString() : QString());
        return;
    }
    deliver(chunk);
    // A sink that stopped the transfer leaves the pump running (stop does not end a pumping
    // transfer), so it ends here; m_local is checked in case it has ended already.
    if (m_stopCode != kNoUpdateError && m_local)
        endTransfer(m_stopCode, m_stopDetail);
}

void UpdateClient::deliver(const QByteArray& chunk)
{
    // After a stop, further chunks are dropped.
    if (chunk.isEmpty() || m_stopCode != kNoUpdateError)
        return;
    m_got += chunk.size();
    // The count includes this chunk, which is then not passed on: with cap 1000, 990 received and
    // a chunk of 20, 1010 > 1000 stops it with the too-large code.
    if (m_got > m_cap) {
        stop(m_tooLargeCode, m_tooLargeDetail);
        return;
    }
    // A sink that returns false without having called stop itself ends the transfer with a general
    // error.
    if (m_sink && !m_sink(chunk) && m_stopCode == kNoUpdateError)
        stop(kGeneralUpdateError, QStringLiteral("the transfer was stopped"));
}

void UpdateClient::stop(int code, const QString& detail)
{
    // The first stop wins; later codes are ignored.
    if (m_stopCode != kNoUpdateError)
        return;
    m_stopCode = code;
    m_stopDetail = detail;
    // With a reply, the abort leads to finished, which ends the transfer with the stored code; a
    // local transfer with the pump stopped would never reach endTransfer, so it ends at once.
    if (QNetworkReply* r = m_reply)
        r->abort(); // finished follows and ends the transfer with this code
    else if (m_local && !m_pump->isActive())
        endTransfer(code, detail);
    // A local read in progress ends at the pump's next step.
}

void UpdateClient::endTransfer(int code, const QString& detail)
{
    m_pump->stop();
    m_deadline->stop();
    m_local.reset();
    if (QNetworkReply* r = m_reply) {
        m_reply = nullptr;
        r->disconnect(this);
        r->deleteLater();
    }
    m_sink = nullptr;
    // done is moved out before it is called, so a callback that starts the next fetch (fileDone
    // through nextFile) sets a fresh m_done that is not erased afterwards.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(code, detail);
}

bool UpdateClient::redirectAllowed(const QUrl& from, const QUrl& to) const
{
    // Only http or https targets, on any host; every hop except https to http is allowed.
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // Never from https down to plain http.
    return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http"));
}

bool UpdateClient::mayReceiveCredentials(const QUrl& url) const
{
    const auto https = [](const QUrl& u) { return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; };
    return https(url) && https(m_source) && url.host().compare(m_source.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == m_source.port(443);
}

// ---------------------------------------------------------------------------------------------
void UpdateClient::check()
{
    // Earlier results are cleared first, so a failed check leaves no verified manifest behind.
    cancel();
    m_manifestBytes.clear();
    m_signatureBytes.clear();
    m_manifest = {};
    m_manifestVerified = false;
    m_offer = Offer::NotNewer;
    m_error = kNoUpdateError;
    m_errorDetail.clear();
    fetch(kManifestFileName, kMaxManifestBytes, kIncorrectSource, QStringLiteral("the manifest is too large"),
          m_deadlineMs,
          [this](const QByteArray& chunk) {
              m_manifestBytes += chunk;
              return true;
          },
          [this](int code, const QString& detail) {
              // Any failure fetching the manifest ends the check; on success the signature is
              // fetched next.
              if (code != kNoUpdateError)
                  finishCheck(code, detail);
              else
                  fetchSignature();
          });
}

void UpdateClient::fetchSignature()
{
    fetch(kSignatureFileName, kMaxSignatureBytes, kSignatureError, QStringLiteral("the signature is too large"),
          m_deadlineMs,
          [this](const QByteArray& chunk) {
              m_signatureBytes += chunk;
              return true;
          },
          [this](int code, const QString& detail) {
              if (code == kUpdateNotFound)
                  // A manifest without its signature is as untrusted as a wrong one.
                  finishCheck(kSignatureError, QStringLiteral("the manifest has no signature"));
              else if (code != kNoUpdateError)
                  finishCheck(code, detail);
              else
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
    // A date given by setToday wins over the current date; afterwards m_newestSeen only grows: it
    // takes the manifest's version only for a Newer or NotNewer offer that is above the version
    // already known.
    m_offer = offerOf(m_manifest, m_runningVersion, m_today.isValid() ? m_today : QDate::currentDate(), m_newestSeen);
    // Only a current release of this program counts as seen.
    if ((m_offer == Offer::Newer || m_offer == Offer::NotNewer)
        && (m_newestSeen.isEmpty() || compareVersions(m_manifest.version, m_newestSeen) > 0))
        m_newestSeen = m_manifest.version;
    finishCheck(kNoUpdateError);
}

void UpdateClient::finishCheck(int code, const QString& detail)
{
    m_error = code;
    m_errorDetail = detail;
    Q_EMIT checkFinished(code);
}

// ---------------------------------------------------------------------------------------------
bool UpdateClient::freeSpaceShortfall(const QStringList& names, qint64* needed, qint64* available) const
{
    // The manifest and signature count as well, since nextFile writes both into the folder; e.g.
    // files of 40 MB and 10 MB with 2 KB of manifest and signature need about 50 MB plus 2 KB.
    qint64 need = m_manifestBytes.size() + m_signatureBytes.size();
    for (const UpdateFile& f : m_manifest.files)
        if (names.contains(f.name))
            need += f.size;
    // The folder may not exist yet: its nearest existing parent holds it.
    QString probe = QDir::cleanPath(QFileInfo(downloadFolder()).absoluteFilePath());
    // Walks up to the nearest existing directory; the loop stops at the root, whose absolutePath
    // is itself.
    while (!QFileInfo(probe).isDir() && QFileInfo(probe).absolutePath() != probe)
        probe = QFileInfo(probe).absolutePath();
    const qint64 free = m_freeSpace ? m_freeSpace(probe) : QStorageInfo(probe).bytesAvailable();
    if (needed)
        *needed = need;
    if (available)
        *available = free;
    // A negative free count is not taken as a shortfall.
    return free >= 0 && free < need;
}

void UpdateClient::download(const QStringList& names)
{
    cancel();
    m_downloaded.clear();
    m_queue.clear();
    // Only a manifest whose signature the last check verified can be downloaded from.
    if (!m_manifestVerified) {
        finishDownload(kGeneralUpdateError, QStringLiteral("no verified manifest"));
        return;
    }
    // The queue follows the manifest's order; names the manifest lacks are ignored.
    for (const UpdateFile& f : m_manifest.files)
        if (names.contains(f.name))
            m_queue << f.name;
    // The count is fixed here; fileStarted reports a 1-based index out of it.
    m_fileCount = static_cast<int>(m_queue.size());
    m_fileIndex = 0;
    // Files are replaced in this folder by name: nobody else may be able to put links in it.
    QString why;
    if (!MakeOwnFolder(downloadFolder(), &why)) {
        m_queue.clear();
        finishDownload(kFileReplaceError, why);
        return;
    }
    qint64 needed = 0, available = 0;
    if (freeSpaceShortfall(m_queue, &needed, &available)) {
        m_queue.clear();
        finishDownload(kFileReplaceError, QStringLiteral("not enough free space in %1: %2 bytes needed, %3 free")
                                              .arg(downloadFolder())
                                              .arg(needed)
                                              .arg(available));
        return;
    }
    nextFile();
}

void UpdateClient::nextFile()
{
    const QDir dir(downloadFolder());
    if (m_queue.isEmpty()) {
        // The manifest and its signature go along, so that the folder can be verified again
        // later ("Install from file..." on a machine without internet).
        for (const auto& [name, bytes] : {std::pair{kManifestFileName, m_manifestBytes},
                                          std::pair{kSignatureFileName, m_signatureBytes}}) {
            QString why;
            // A failure here still ends the download with kFileReplaceError, while the files
            // already renamed into place stay listed in downloadedFiles.
            if (!WriteFreshFile(dir.filePath(name), bytes, &why)) {
                finishDownload(kFileReplaceError, why);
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
    // Data goes to NAME.part and gets the final name only after verification, so a file under that
    // name has matched the manifest.
    m_partPath = dir.filePath(name + QStringLiteral(".part"));
    QString why;
    m_part = CreateFreshFile(m_partPath, &why);
    if (!m_part) {
        finishDownload(kFileReplaceError, why);
        return;
    }
    // A fresh hash and byte count for each file.
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_received = 0;
    // The file's deadline grows with its declared size: 100 MiB is 104857600 * 1000 / 16384 =
    // 6,400,000 ms on top of the base 60,000 ms.
    const qint64 deadline = m_deadlineMs + f->size * 1000 / kMinimumBytesPerSecond;
    // The cap is the declared size, so a file that turns out longer is reported as not matching
    // the manifest.
    fetch(name, f->size, kIncorrectSource, name + QStringLiteral(" does not match the manifest"), deadline,
          [this](const QByteArray& chunk) { return consume(chunk); },
          [this](int code, const QString& detail) { fileDone(code, detail); });
}

bool UpdateClient::consume(const QByteArray& chunk)
{
    const UpdateFile* f = m_manifest.file(m_currentName);
    m_received += chunk.size();
    m_hash->addData(chunk);
    // A failed write stops with kFileReplaceError and returns false; deliver then adds no general
    // error, since a stop code is already set.
    if (m_part->write(chunk) != chunk.size()) {
        stop(kFileReplaceError, QStringLiteral("cannot write %1: %2").arg(m_partPath, m_part->errorString()));
        return false;
    }
    Q_EMIT fileProgress(m_received, f->size);
    return true;
}

void UpdateClient::fileDone(int code, const QString& detail)
{
    // Nothing to finish when no part file is open.
    if (!m_part)
        return;
    const QString finalPath = QDir(downloadFolder()).filePath(m_currentName);
    const UpdateFile* f = m_manifest.file(m_currentName);
    // Flush and fsync happen before close so the data is on disk before the rename; their result
    // is checked only after the code and hash checks.
    const bool written = m_part->flush() && ::fsync(m_part->handle()) == 0;
    m_part->close();
    m_part.reset();
    // Every failure below removes the part file before reporting.
    auto fail = [this](int c, const QString& why) {
        QFile::remove(m_partPath);
        finishDownload(c, why);
    };
    if (code != kNoUpdateError) {
        fail(code, detail);
        return;
    }
    // Size and hash are both checked; a transfer that ended early without an error is caught here.
    if (m_received != f->size || m_hash->result() != f->sha256) {
        fail(kIncorrectSource, m_currentName + QStringLiteral(" does not match the manifest"));
        return;
    }
    if (!written) {
        fail(kFileReplaceError, QStringLiteral("cannot write ") + m_partPath);
        return;
    }
    // rename replaces whatever has the name, a link included, without following it.
    if (::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        fail(kFileReplaceError, QStringLiteral("cannot write ") + finalPath);
        return;
    }
    // The kept path is recorded before the next file starts.
    m_downloaded << finalPath;
    nextFile();
}

bool UpdateClient::verifyDownloaded(const QString& path, QString* why) const
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Without a verified manifest, or for a base name the manifest lacks, nothing is accepted.
    const UpdateFile* f = m_manifestVerified ? m_manifest.file(QFileInfo(path).fileName()) : nullptr;
    if (!f)
        return fail(QStringLiteral("\"%1\" is not a file of the verified release").arg(QDir::toNativeSeparators(path)));
    QString error;
    const std::unique_ptr<QFile> file = OpenRegularFile(path, &error, false);
    if (!file)
        return fail(error);
    // The size is compared first, before the file is read for the hash.
    if (file->size() != f->size)
        return fail(QStringLiteral("\"%1\" no longer has the size of the release").arg(QDir::toNativeSeparators(path)));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file; false on a read error.
    if (!hash.addData(file.get()))
        return fail(QStringLiteral("cannot read \"%1\"").arg(QDir::toNativeSeparators(path)));
    if (hash.result() != f->sha256)
        return fail(QStringLiteral("\"%1\" no longer matches the release").arg(QDir::toNativeSeparators(path)));
    return true;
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
        m_part->close();
        m_part.reset();
        QFile::remove(m_partPath);
    }
}

void UpdateClient::cancel()
{
    // Clearing the queue keeps fileDone from starting another file; the id bump drops deferred
    // reports.
    m_queue.clear();
    ++m_transferId;
    m_pump->stop();
    m_deadline->stop();
    m_local.reset();
    m_sink = nullptr;
    m_done = nullptr;
    // The reply is disconnected before abort, so its finished signal calls nothing.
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
    // An asked password is stored in m_proxy and reused for later requests; an empty answer leaves
    // it empty, so the next request asks again.
    if (m_proxy.password.isEmpty() && m_askPassword)
        m_proxy.password = m_askPassword();
    auth->setUser(m_proxy.user);
    auth->setPassword(m_proxy.password);
}

void UpdateClient::onAuthentication(QNetworkReply* reply, QAuthenticator* auth)
{
    // The login is the update server's: never to another host (one reached by a redirect
    // included), never readable on the way (plain http).
    if (reply != m_reply || !mayReceiveCredentials(reply->url()))
        return;
    // One try per request, and none without a user name.
    if (++m_serverAuthTries > 1 || m_serverUser.isEmpty())
        return;
    auth->setUser(m_serverUser);
    auth->setPassword(m_serverPassword);
}

} // namespace zrv::update
