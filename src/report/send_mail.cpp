/*
 * Sends a message by first checking the recipient and the attachment, then offering the message to
 * the desktop's mail portal over D-Bus, and falling back to running the configured program with an
 * argument list. SendMail converts line breaks once and passes the same subject, body, attachment
 * and recipient to viaPortal and then to viaXdgEmail. viaPortal reports through Route whether it
 * settled the result, and NotAnswered always leads on to the program. Errors go through failed,
 * which shows them through the Prompter and returns the code. noMailProgram handles an unreachable
 * mail program and may offer the attachment's folder through the settings' showFolder callback.
 */
#include "send_mail.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace zrv {

namespace {

// Pairs a result code with its display name. MailErrorName searches kMailErrors from the top, so
// the first row with a matching code wins; codes 15 and 16 share one name.
struct MailErrorRow {
    int code;
    const char* name;
};
// The names of the result codes.
constexpr MailErrorRow kMailErrors[] = {
    {4, "DISK FULL"},
    {5, "INSUFFICIENT MEMORY"},
    {6, "ACCESS DENIED"},
    {8, "TOO MANY SESSIONS"},
    {9, "TOO MANY FILES"},
    {10, "TOO MANY RECIPIENTS"},
    {11, "ATTACHMENT NOT FOUND"},
    {12, "ATTACHMENT OPEN FAILURE"},
    {13, "ATTACHMENT WRITE FAILURE"},
    {14, "UNKNOWN RECIPIENT"},
    {15, "NO MESSAGES / BAD RECIPIENT"},
    {16, "NO MESSAGES / BAD RECIPIENT"},
    {17, "INVALID MESSAGE"},
    {18, "MESSAGE TOO BIG"},
    {19, "INVALID SESSION"},
    {20, "MAIL TYPE NOT SUPPORTED"},
    {21, "AMBIGUOUS RECIPIENT"},
    {22, "MESSAGE IN USE"},
    {23, "NETWORK FAILURE"},
    {24, "INVALID EDIT FIELDS"},
    {25, "INVALID RECIPIENTS"},
    {26, "NO SUPPORTED"},
};

// The portal's bus name and object path. Request objects are looked for under kPortalPath +
// "/request/".
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// "\r\n" must be replaced before a lone "\r"; in the other order "a\r\nb" would become "a\n\nb",
// with an extra empty line.
QString linesOf(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

// Default for MailSettings::showFolder. It returns whether the desktop accepted the file URL.
bool openFolderOnDesktop(const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

} // namespace

// Codes without a row give "UNKNOWN", including mrcFailure (2) and mrcNoMailProgram (-1).
QString MailErrorName(int code)
{
    for (const MailErrorRow& row : kMailErrors)
        if (row.code == code)
            return QString::fromLatin1(row.name);
    return QStringLiteral("UNKNOWN");
}

// For example, code 11 gives "Error detected while sending mail [ATTACHMENT NOT FOUND]".
QString MailErrorText(int code) { return QStringLiteral("Error detected while sending mail [") + MailErrorName(code) + u']'; }

bool IsPlainMailAddress(const QString& address)
{
    // One local part and one domain of printable characters without the ones that would make
    // the address a query, a list, a quoted name or an option of the mail program.
    static const QRegularExpression plain(QStringLiteral("\\A[^\\s@?&,;:<>\"'()\\[\\]\\\\/-][^\\s@?&,;:<>\"'()\\[\\]\\\\/]*"
                                                         "@[^\\s@?&,;:<>\"'()\\[\\]\\\\/]+\\z"));
    // The 254-character cap and the "mailto:" test run before the character scan and the pattern.
    // "mailto:" is refused anywhere in the address, in any letter case.
    if (address.size() > 254 || address.contains(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return false;
    // Control characters are refused here one by one, because the pattern's \s excludes only the
    // whitespace ones.
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return plain.match(address).hasMatch();
}

// Receives the portal's Response signal of one request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    // answered tells "no signal yet" apart from a response code of 0. viaPortal reads code as
    // success for 0, a cancel for 1, and a fall-back for any other value.
    bool answered = false;
    uint code = 0;
Q_SIGNALS:
    void done();
public Q_SLOTS:
    // viaPortal connects this slot with the string SLOT macro, so its signature must stay (uint,
    // QVariantMap) to match the Response signal.
    void onResponse(uint response, const QVariantMap& results)
    {
        Q_UNUSED(results);
        answered = true;
        code = response;
        Q_EMIT done();
    }
};

// Because showFolder is filled here, noMailProgram can call it without checking it for emptiness.
MailSender::MailSender(Prompter& prompter, MailSettings settings) : m_prompter(prompter), m_settings(std::move(settings))
{
    if (!m_settings.showFolder)
        m_settings.showFolder = openFolderOnDesktop;
}

// The detail goes on a second line after "\r". Returning the code lets callers write "return
// failed(...)".
int MailSender::failed(int code, const QString& detail)
{
    m_prompter.message(MsgKind::Error, detail.isEmpty() ? MailErrorText(code) : MailErrorText(code) + u'\r' + detail, mbOk);
    return code;
}

// The recipient is checked before the attachment, and both are checked before any route is tried.
// A recipient that is empty after trimming is allowed and is left out of both routes.
int MailSender::SendMail(const QString& subject, const QString& text, const QString& attachment, const QString& recipient)
{
    const QString to = recipient.trimmed();
    // Line breaks in a rejected address become spaces, so the quoted value stays on one line of
    // the message.
    if (!to.isEmpty() && !IsPlainMailAddress(to))
        return failed(mrcInvalidRecipients,
                      QStringLiteral("\"%1\" is not a plain e-mail address (name@example.com).").arg(linesOf(to).replace(u'\n', u' ')));
    // A directory fails isFile and is reported as not found. A file that exists but cannot be read
    // gets the open-failure code.
    if (!attachment.isEmpty()) {
        const QFileInfo fi(attachment);
        if (!fi.isFile())
            return failed(mrcAttachmentNotFound, QDir::toNativeSeparators(attachment));
        if (!fi.isReadable())
            return failed(mrcAttachmentOpenFailure, QDir::toNativeSeparators(attachment));
    }
    // Converted once here so that both routes receive "\n" line breaks.
    const QString body = linesOf(text);
    // When the portal returns Done, its result is final, and that includes errors it has already
    // shown. Otherwise the program is run.
    if (m_settings.usePortal) {
        int result = 0;
        if (viaPortal(subject, body, attachment, to, &result) == Route::Done)
            return result;
    }
    return viaXdgEmail(subject, body, attachment, to);
}

// Returns Done only after *result has been set and any message for it shown. NotAnswered leaves
// *result untouched.
MailSender::Route MailSender::viaPortal(const QString& subject, const QString& body, const QString& attachment,
                                        const QString& recipient, int* result)
{
    // A non-empty busAddress opens a named private connection. The name is built from the address,
    // so Qt hands back the existing connection on later calls.
    QDBusConnection bus = m_settings.busAddress.isEmpty()
        ? QDBusConnection::sessionBus()
        : QDBusConnection::connectToBus(m_settings.busAddress, QStringLiteral("zrv-mail ") + m_settings.busAddress);
    if (!bus.isConnected() || !bus.interface())
        return Route::NotAnswered;
    // The portal counts as present when it is running or when the bus can start it on demand. If
    // neither query gives a positive answer, this route is skipped.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kPortalService);
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    if (!(registered.isValid() && registered.value())
        && !(activatable.isValid() && activatable.value().contains(kPortalService)))
        return Route::NotAnswered;

    QVariantMap options;
    // The random token makes the request path known before the call and different for each call.
    const QString token = QStringLiteral("zrv%1").arg(QRandomGenerator::global()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    if (!recipient.isEmpty())
        options.insert(QStringLiteral("address"), recipient);
    if (!subject.isEmpty())
        options.insert(QStringLiteral("subject"), subject);
    if (!body.isEmpty())
        options.insert(QStringLiteral("body"), body);
    if (!attachment.isEmpty()) {
        // Without descriptor passing on this connection the attachment cannot be handed over, so
        // the program route is used instead.
        if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
            return Route::NotAnswered; // the portal takes files only as descriptors
        // O_CLOEXEC keeps the descriptor out of any child process. A failed open here is reported
        // and ends the send, with no fall-back.
        const int fd = ::open(QFile::encodeName(attachment).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *result = failed(mrcAttachmentOpenFailure, QDir::toNativeSeparators(attachment));
            return Route::Done;
        }
        const QDBusUnixFileDescriptor descriptor(fd); // keeps its own duplicate
        ::close(fd);
        // The list type must be registered before a QVariant holding it can be sent in options.
        qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
        options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(QList<QDBusUnixFileDescriptor>{descriptor}));
    }

    // Listen on the request object before asking, so that a quick answer is not missed.
    QString sender = bus.baseService().mid(1);
    // The unique bus name, for example ":1.42", loses its leading ":" and has its dots turned into
    // underscores, giving "1_42". This follows the portal's scheme for request paths.
    sender.replace(u'.', u'_');
    // For example, ".../request/1_42/zrv123456".
    const QString expected = kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
    PortalResponse response;
    auto listen = [&](const QString& path) {
        return bus.connect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                           QStringLiteral("Response"), &response, SLOT(onResponse(uint, QVariantMap)));
    };
    listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Email"),
                                                       QStringLiteral("ComposeEmail"));
    // The first argument, the parent window identifier, is left empty.
    call << QString() << options;
    // The call blocks for at most portalTimeoutMs. Its reply carries only the request handle; the
    // user's decision arrives later as the Response signal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, m_settings.portalTimeoutMs);
    // Only the two access errors end the send. Any other error, such as an unknown service or
    // interface or a timeout, sends the message the other way.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString name = reply.errorName();
        if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
            || name == QLatin1String("org.freedesktop.portal.Error.NotAllowed")) {
            *result = failed(mrcAccessDenied, reply.errorMessage());
            return Route::Done;
        }
        return Route::NotAnswered; // no portal, or one without mail: try the other way
    }
    const QList<QVariant> args = reply.arguments();
    // When the portal returns a handle other than the predicted path, a second listener is added
    // there. Any answer already recorded on the expected path is kept.
    if (!args.isEmpty()) {
        const QString handle = args.first().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != expected)
            listen(handle);
    }
    // Waits only when no Response has been recorded yet. The loop ends at portalTimeoutMs or at
    // the first done signal, whichever comes first.
    if (!response.answered) {
        QEventLoop loop;
        QTimer::singleShot(m_settings.portalTimeoutMs, &loop, &QEventLoop::quit);
        QObject::connect(&response, &PortalResponse::done, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A code of 0 and a timeout give the same result.
    if (!response.answered || response.code == 0) {
        *result = mrcSuccess; // no answer in time: the composer is up and the user decides
        return Route::Done;
    }
    // A cancel returns mrcUserAbort without showing any message.
    if (response.code == 1) {
        *result = mrcUserAbort;
        return Route::Done;
    }
    return Route::NotAnswered; // the portal could not compose: xdg-email may still find a program
}

// The message parts are passed as separate arguments. The attachment is given as an absolute path.
int MailSender::viaXdgEmail(const QString& subject, const QString& body, const QString& attachment, const QString& recipient)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    if (!attachment.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
    // The recipient goes last as the address argument. xdg-email takes no "--" before it, so
    // an address that could read as an option is refused by IsPlainMailAddress beforehand.
    if (!recipient.isEmpty())
        args << recipient;

    // Allocated on the heap because the process may outlive this call. If it is still running
    // after waitMs, it deletes itself when it finishes.
    auto* process = new QProcess;
    process->setProgram(m_settings.program);
    process->setArguments(args);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start();
    // A start failure, such as a missing or non-executable program, counts as no mail program
    // rather than as an error.
    if (!process->waitForStarted(10000)) {
        const QString reason = process->errorString();
        delete process;
        return noMailProgram(QStringLiteral("%1 could not be run: %2").arg(m_settings.program, reason), attachment);
    }
    // A process that already exited during waitForStarted skips the wait loop.
    bool finished = process->state() == QProcess::NotRunning;
    if (!finished) {
        QEventLoop loop;
        QTimer::singleShot(m_settings.waitMs, &loop, &QEventLoop::quit);
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        finished = process->state() == QProcess::NotRunning;
    }
    if (!finished) {
        // Still running (a mail program in the foreground): the message is in the user's hands.
        process->closeReadChannel(QProcess::StandardOutput);
        // Releases the QProcess whenever the mail program finally exits. Until then nothing else
        // refers to it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return mrcSuccess;
    }
    // Exit status, exit code and stderr must be read before the delete that follows.
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    const int exitCode = process->exitCode();
    const QString errors = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    delete process;
    // Only the last line of stderr is shown; for example, "one\ntwo" gives "two".
    const QString lastError = errors.section(u'\n', -1).trimmed();
    if (crashed)
        return failed(mrcFailure, QStringLiteral("%1 ended abnormally.").arg(m_settings.program));
    // Codes 3 and 4 lead to noMailProgram instead of an error. Any code not listed becomes
    // mrcFailure, whose name is "UNKNOWN".
    switch (exitCode) {
    case 0: return mrcSuccess;
    case 1: return failed(mrcInvalidMessage, lastError);
    case 2: return failed(mrcAttachmentNotFound, QDir::toNativeSeparators(attachment));
    case 3: // no mail program is set up
    case 4: // the mail program it found could not be started
        return noMailProgram(lastError.isEmpty() ? QStringLiteral("%1 found no mail program").arg(m_settings.program) : lastError,
                             attachment);
    case 5: return failed(mrcAttachmentOpenFailure, QDir::toNativeSeparators(attachment));
    default: return failed(mrcFailure, lastError);
    }
}

// Always returns mrcNoMailProgram. With no attachment it shows only an information message. With
// one, it asks (default Yes) whether to open the folder; a showFolder failure adds a warning but
// leaves the code unchanged.
int MailSender::noMailProgram(const QString& reason, const QString& attachment)
{
    const QString head = QStringLiteral("No e-mail program could be started to send the message.\r(") + reason + u')';
    if (attachment.isEmpty()) {
        m_prompter.message(MsgKind::Information, head, mbOk);
        return mrcNoMailProgram;
    }
    // A relative attachment such as "out/r.pdf" gives the absolute folder of "out", and the file
    // is shown by its absolute path with native separators.
    const QString folder = QFileInfo(attachment).absolutePath();
    const QString question = head + QStringLiteral("\r\rThe attachment has been saved as:\r")
        + QDir::toNativeSeparators(QFileInfo(attachment).absoluteFilePath())
        + QStringLiteral("\r\rShow it in its folder to send it yourself?");
    if (m_prompter.message(MsgKind::Confirmation, question, mbYes | mbNo, mbYes) == mbYes
        && !m_settings.showFolder(folder))
        m_prompter.message(MsgKind::Warning,
                           QStringLiteral("The folder could not be shown:\r") + QDir::toNativeSeparators(folder), mbOk);
    return mrcNoMailProgram;
}

} // namespace zrv

#include "send_mail.moc"
