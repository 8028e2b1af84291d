#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests, and a signed test release made with
// a key pair of the test's own.
//
// The server answers GET with the bytes stored for a path (404 otherwise), keeps connections
// alive, and records every request line. As a proxy it also takes absolute URLs ("GET
// http://host/path") and, when proxyCredentials is set, answers 407 until a request carries
// "Proxy-Authorization: Basic" with them. stall: accept and never answer.
#include "update_manifest.h"
#include "update_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace zrv::test {

class TestHttpServer {
public:
    TestHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QUrl folderUrl(const QString& folder = QStringLiteral("/zrv/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(folder));
    }

    QHash<QString, QByteArray> files;  // path ("/zrv/x") -> body
    QByteArray proxyCredentials;       // "user:password"; empty: no proxy authentication
    bool stall = false;
    QStringList stallPaths;            // requests for these get no answer
    QStringList requests;              // request lines as received
    int proxyChallenges = 0;

private:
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
            QByteArray auth;
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("proxy-authorization:"))
                    auth = l.mid(l.indexOf(':') + 1).trimmed();
            if (!proxyCredentials.isEmpty() && auth != "Basic " + proxyCredentials.toBase64()) {
                ++proxyChallenges;
                reply(s, "407 Proxy Authentication Required", {},
                      "Proxy-Authenticate: Basic realm=\"test proxy\"\r\n");
                continue;
            }
            QString path = QString::fromLatin1(requestLine.split(' ').value(1));
            if (path.startsWith(QStringLiteral("http://")))
                path = QUrl(path).path();
            if (stallPaths.contains(path))
                return;
            const auto it = files.constFind(QUrl::fromPercentEncoding(path.toLatin1()));
            if (it == files.constEnd())
                reply(s, "404 Not Found", "not here");
            else
                reply(s, "200 OK", *it);
        }
    }
    static void reply(QTcpSocket* s, const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nContent-Type: application/octet-stream\r\n" + extra + "\r\n" + body);
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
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
