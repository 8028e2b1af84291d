#pragma once
// Handing a message with an attachment to the user's mail program, which shows it for sending.
// The desktop's mail portal (org.freedesktop.portal.Email) is asked first; where none answers,
// xdg-email is run with an argument list (never through a shell). The results are the codes the
// program has always reported, with their names in the error message.
#include "prompter.h"

#include <QString>
#include <functional>

namespace zrv {

enum MailResultCode : int {
    mrcNoMailProgram = -1, // no mail program could be reached (said so, and the folder offered)
    mrcSuccess = 0,
    mrcUserAbort = 1,      // cancelled in the mail program
    mrcFailure = 2,        // any other failure (shown as "UNKNOWN")
    mrcAttachmentNotFound = 11,
    mrcAttachmentOpenFailure = 12,
    mrcInvalidMessage = 17,
    mrcAccessDenied = 6,
    mrcInvalidRecipients = 25,
};

// The name of a result code ("ATTACHMENT NOT FOUND"); "UNKNOWN" for a code without one.
QString MailErrorName(int code);
// "Error detected while sending mail [" + name + "]".
QString MailErrorText(int code);

// A recipient the mail program takes as one plain address: "name@host", no blanks, no "?", "&",
// ",", ";", quotes, angle brackets, control characters or "mailto:", and not starting with "-".
bool IsPlainMailAddress(const QString& address);

struct MailSettings {
    bool usePortal = true;
    QString busAddress; // the D-Bus to find the portal on; empty for the session bus
    QString program = QStringLiteral("xdg-email");
    int portalTimeoutMs = 20000; // for the portal's answer
    int waitMs = 30000;          // for xdg-email to return; after that it is left running as handed over
    // Shows a folder in the file manager; the default asks the desktop to open it.
    std::function<bool(const QString& folder)> showFolder;
};

class MailSender {
public:
    explicit MailSender(Prompter& prompter, MailSettings settings = {});

    // A new message with the subject, the text ("\r" between lines), the file attached and the
    // recipient, each optional. Returns 0 when the mail program took it, else the result code
    // after the message for it was shown (none for a cancel).
    int SendMail(const QString& subject, const QString& text, const QString& attachment, const QString& recipient);

    const MailSettings& settings() const { return m_settings; }

private:
    enum class Route { Done, NotAnswered };
    Route viaPortal(const QString& subject, const QString& body, const QString& attachment, const QString& recipient,
                    int* result);
    int viaXdgEmail(const QString& subject, const QString& body, const QString& attachment, const QString& recipient);
    int noMailProgram(const QString& reason, const QString& attachment);
    int failed(int code, const QString& detail = {});

    Prompter& m_prompter;
    MailSettings m_settings;
};

} // namespace zrv
