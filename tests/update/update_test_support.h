#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests, and a signed test release made with
// a key pair of the test's own.
//
// The server answers GET with the bytes stored for a path (404 otherwise), keeps connections
// alive, and records every request line. As a proxy it also takes absolute URLs ("GET
// http://host/path") and, when proxyCredentials is set, answers 407 until a request carries
// "Proxy-Authorization: Basic" with them. stall: accept and never answer. As a hostile or
// demanding server it can also want a login (401), redirect, drip a file a byte at a time, or
// send bytes without end; over TLS with TestTls.
#include "update_manifest.h"
#include "update_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace zrv::test {

class TestHttpServer {
public:
    // tls: serve https with this configuration (TestTls); address: where to listen.
    explicit TestHttpServer(const QSslConfiguration* tls = nullptr,
                            const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")))
        : m_address(address)
    {
        if (tls) {
            auto* ssl = new QSslServer;
            ssl->setSslConfiguration(*tls);
            m_server.reset(ssl);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // Pending only once a TLS handshake is done.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                if (s->bytesAvailable() > 0)
                    serve(s);
            }
        });
        m_server->listen(address, 0);
    }
    quint16 port() const { return m_server->serverPort(); }
    QUrl folderUrl(const QString& folder = QStringLiteral("/zrv/")) const
    {
        return QUrl(QStringLiteral("%1://%2:%3%4")
                        .arg(m_tls() ? QStringLiteral("https") : QStringLiteral("http"), m_address.toString())
                        .arg(port())
                        .arg(folder));
    }

    QHash<QString, QByteArray> files;  // path ("/zrv/x") -> body
    QByteArray proxyCredentials;       // "user:password"; empty: no proxy authentication
    QByteArray serverCredentials;      // "user:password"; empty: no login (401 until given)
    QHash<QString, QUrl> redirects;    // path -> where a 302 sends it
    bool stall = false;
    QStringList stallPaths;            // requests for these get no answer
    QStringList dripPaths;             // answered one byte every dripMs
    int dripMs = 100;
    QStringList endlessPaths;          // answered with bytes that never end (no length given)
    QStringList hugePaths;             // answered with a declared length of 10 GB, bytes that never end
    QStringList requests;              // request lines as received
    QList<QByteArray> authorizations;  // every Authorization header received
    int proxyChallenges = 0;

private:
    bool m_tls() const { return qobject_cast<QSslServer*>(m_server.get()) != nullptr; }

    void serve(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        for (;;) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0 || stall)
                return;
            const QByteArray head = buf.left(end);
            buf.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            const QByteArray requestLine = lines.value(0).trimmed();
            requests << QString::fromLatin1(requestLine);
            QByteArray auth, login;
            for (const QByteArray& l : lines) {
                const QByteArray lower = l.toLower();
                if (lower.startsWith("proxy-authorization:"))
                    auth = l.mid(l.indexOf(':') + 1).trimmed();
                else if (lower.startsWith("authorization:"))
                    login = l.mid(l.indexOf(':') + 1).trimmed();
            }
            if (!login.isEmpty())
                authorizations << login;
            if (!proxyCredentials.isEmpty() && auth != "Basic " + proxyCredentials.toBase64()) {
                ++proxyChallenges;
                reply(s, "407 Proxy Authentication Required", {},
                      "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n");
                continue;
            }
            QString path = QString::fromLatin1(requestLine.split(' ').value(1));
            if (path.startsWith(QStringLiteral("http://")))
                path = QUrl(path).path();
            path = QUrl::fromPercentEncoding(path.toLatin1());
            if (!serverCredentials.isEmpty() && login != "Basic " + serverCredentials.toBase64()) {
                reply(s, "401 Unauthorized", "login", "WWW-Authenticate: Basic realm=\"updates\"\r\n");
                continue;
            }
            if (stallPaths.contains(path))
                return;
            if (redirects.contains(path)) {
                reply(s, "302 Found", {}, "Location: " + redirects.value(path).toEncoded() + "\r\n");
                continue;
            }
            if (endlessPaths.contains(path) || hugePaths.contains(path)) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         + QByteArray(hugePaths.contains(path) ? "Content-Length: 10000000000\r\n" : "Connection: close\r\n")
                         + "\r\n");
                flood(s);
                return;
            }
            const auto it = files.constFind(path);
            if (it == files.constEnd()) {
                reply(s, "404 Not Found", "not here");
            } else if (dripPaths.contains(path)) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(it->size())
                         + "\r\nContent-Type: application/octet-stream\r\n\r\n");
                drip(s, *it);
                return;
            } else {
                reply(s, "200 OK", *it);
            }
        }
    }
    static void reply(QTcpSocket* s, const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nContent-Type: application/octet-stream\r\n" + extra + "\r\n" + body);
    }
    // One byte at a time: never idle long enough for a stall time-out, never done.
    void drip(QTcpSocket* s, const QByteArray& body)
    {
        auto* t = new QTimer(s);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(t, &QTimer::timeout, s, [s, t, body, sent] {
            if (*sent >= body.size()) {
                t->stop();
                return;
            }
            s->write(body.mid((*sent)++, 1));
        });
        t->start(dripMs);
    }
    // As fast as the client takes them, for ever.
    static void flood(QTcpSocket* s)
    {
        auto* t = new QTimer(s);
        QObject::connect(t, &QTimer::timeout, s, [s] {
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < (1 << 20))
                s->write(QByteArray(64 * 1024, 'S'));
        });
        t->start(1);
    }

    QHostAddress m_address;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A key and self-signed certificate for 127.0.0.1, 127.0.0.2 and localhost, made by openssl for
// this run; the client trusts it through setExtraCaCertificates.
struct TestTls {
    QTemporaryDir dir;
    QSslConfiguration server;
    QSslCertificate certificate;
    QString error;

    TestTls()
    {
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                       QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
            return;
        }
        QFile certFile(dir.filePath(QStringLiteral("cert.pem"))), keyFile(dir.filePath(QStringLiteral("key.pem")));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("no key or certificate");
            return;
        }
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(certificate);
        server.setPrivateKey(key);
        server.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (certificate.isNull() || key.isNull())
            error = QStringLiteral("the key or certificate does not load");
    }
};

// A release signed with a key pair made here; put() places it on a server or in a folder.
struct TestRelease {
    QByteArray publicKey, secretKey;
    update::UpdateManifest manifest;
    QHash<QString, QByteArray> contents;
    QByteArray manifestBytes, signature; // signature: base64 text as published

    explicit TestRelease(const QString& version = QStringLiteral("2.9.0.0"))
    {
        update::makeKeyPair(publicKey, secretKey);
        manifest.product = update::kProductName;
        manifest.version = version;
        manifest.date = QDate::currentDate();
        manifest.expires = QDate::currentDate().addDays(30);
        manifest.whatsNew = QStringLiteral("Faster reading of the event history.\nNew trend export.");
        add(QStringLiteral("zrv-terva_2.9.0_amd64.deb"), QByteArray(150000, 'D') + "end of package");
        add(QStringLiteral("zrv-terva-help_2.9.0_all.deb"), QByteArray(2000, 'H'));
        sign();
    }
    void add(const QString& name, const QByteArray& bytes, const QStringList& needs = {})
    {
        update::UpdateFile f;
        f.name = name;
        f.size = bytes.size();
        f.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        f.needs = needs;
        manifest.files << f;
        contents.insert(name, bytes);
    }
    void sign()
    {
        manifestBytes = update::writeManifest(manifest);
        signature = update::signData(manifestBytes, secretKey).toBase64();
    }
    QList<QByteArray> keys() const { return {publicKey}; }

    void put(TestHttpServer& server, const QString& folder = QStringLiteral("/zrv/")) const
    {
        server.files.insert(folder + update::kManifestFileName, manifestBytes);
        server.files.insert(folder + update::kSignatureFileName, signature);
        for (auto it = contents.begin(); it != contents.end(); ++it)
            server.files.insert(folder + it.key(), it.value());
    }
    bool put(const QString& folder) const
    {
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(QDir(folder).filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        bool ok = write(update::kManifestFileName, manifestBytes) && write(update::kSignatureFileName, signature);
        for (auto it = contents.begin(); it != contents.end(); ++it)
            ok = ok && write(it.key(), it.value());
        return ok;
    }
};

// A keyring in memory; unavailable() makes it answer like a desktop without one.
class MemorySecretStore : public update::SecretStore {
public:
    bool available = true;
    QHash<QString, QString> secrets;
    Result read(const QString& name, QString& secret) override
    {
        if (!available)
            return Result::Unavailable;
        if (!secrets.contains(name))
            return Result::NotFound;
        secret = secrets.value(name);
        return Result::Found;
    }
    bool write(const QString& name, const QString& secret) override
    {
        if (!available)
            return false;
        secrets.insert(name, secret);
        return true;
    }
    void remove(const QString& name) override { secrets.remove(name); }
};

} // namespace zrv::test
