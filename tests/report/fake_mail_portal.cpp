// A stand-in for the desktop's mail portal on a private bus: it takes ComposeEmail, writes
// what it was given (the attachment read through its descriptor) to the file named first, and
// answers the request with the response code given second.
//   fake_mail_portal LOG CODE      (DBUS_SESSION_BUS_ADDRESS names the bus)
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

// Serves the Email portal interface. QDBusContext lets ComposeEmail see the incoming message, and
// so the sender's bus name.
class FakeEmailPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
    FakeEmailPortal(QString log, uint code) : m_log(std::move(log)), m_code(code) {}

public Q_SLOTS:
    // Writes one "key=value" line for the parent window and for each option, then returns a
    // request handle and answers on it a little later.
    QDBusObjectPath ComposeEmail(const QString& parentWindow, const QVariantMap& options)
    {
        QStringList lines{QStringLiteral("parent=") + parentWindow};
        for (auto it = options.begin(); it != options.end(); ++it) {
            if (it.key() == QLatin1String("attachment_fds")) {
                const QDBusArgument arg = it.value().value<QDBusArgument>();
                arg.beginArray();
                while (!arg.atEnd()) {
                    QDBusUnixFileDescriptor fd;
                    arg >> fd;
                    // Reads at most the first 64 bytes with pread at offset 0, so the descriptor's
                    // file position is left unchanged. A failed or empty read gives an empty
                    // attachment text.
                    QByteArray content(64, '\0');
                    const ssize_t n = ::pread(fd.fileDescriptor(), content.data(), content.size(), 0);
                    content.resize(n > 0 ? n : 0);
                    lines << QStringLiteral("attachment=") + QString::fromUtf8(content);
                }
                arg.endArray();
            } else {
                lines << it.key() + u'=' + it.value().toString();
            }
        }
        // The log is overwritten on each call, so it holds only the last request.
        QFile f(m_log);
        f.open(QIODevice::WriteOnly);
        f.write(lines.join(u'\n').toUtf8());
        f.close();

        // The sender's unique name, for example ":1.42", becomes "1_42": the leading ':' is
        // dropped and dots are replaced. The request path is then built from that name and the
        // caller's handle_token.
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/'
            + options.value(QStringLiteral("handle_token")).toString();
        // The Response signal is sent 50 ms later, so it arrives after the method's reply carrying
        // the handle.
        QTimer::singleShot(50, this, [handle, code = m_code] {
            QDBusMessage response =
                QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The arguments are the response code and an empty results map.
            response << code << QVariantMap();
            QDBusConnection::sessionBus().send(response);
        });
        return QDBusObjectPath(handle);
    }

private:
    QString m_log;
    uint m_code;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 means wrong arguments; 1 means the object or the service name could not be
    // registered.
    if (argc != 3)
        return 2;
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeEmailPortal portal(QString::fromLocal8Bit(argv[1]), QString::fromLatin1(argv[2]).toUInt());
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    // "ready" is printed only after registration succeeds, so a process that waits for it can call
    // the portal at once.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_mail_portal.moc"
