#pragma once
// The passwords that guard "Factory mode" and "Custom mode". They are kept as salted Argon2id
// hashes (libsodium) in the settings, never in the clear; until a set has been stored, the
// built-in hashes of the original passwords apply. Letter case is significant.
#include "prompter.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zrv {

enum class PasswordSet { Factory, Custom };

// Settings location: key "SOFTWARE\QUELLARIN\ZRV\SETUP", section "ACCESS", values "FACTORY" and
// "CUSTOM", each holding the accepted hashes separated by blanks.
inline const QString kAccessSection = QStringLiteral("ACCESS");
QString AccessPasswordValueName(PasswordSet set);

// The field of the password dialog holds at most this many characters.
inline constexpr int kMaxPasswordLength = 20;

// A new salted hash of password (Argon2id, libsodium string form). Empty only if hashing failed.
QString HashAccessPassword(const QString& password);
// Constant-time check of typed against one stored hash; false for anything that is not a hash.
bool VerifyAccessPassword(const QString& hash, const QString& typed);

// The hashes a set accepts: the stored ones, or the built-in ones when none are stored.
QStringList AccessPasswordHashes(PasswordSet set, const QString& iniFile = QString());
// True when typed is one of the set's passwords (the whole text, letter case significant).
bool CheckAccessPassword(PasswordSet set, const QString& typed, const QString& iniFile = QString());
// Replaces the set's passwords by these (stored as hashes). An empty list goes back to the
// built-in passwords. Returns false when a password could not be hashed (nothing is stored).
bool StoreAccessPasswords(PasswordSet set, const QStringList& passwords, const QString& iniFile = QString());

// The password dialog (TPasswordDlg) without its widgets.
class PasswordDialogLogic {
public:
    PasswordDialogLogic(PasswordSet set, Prompter& prompter, std::function<void()> beep = {},
                        const QString& iniFile = QString())
        : m_set(set), m_prompter(prompter), m_beep(std::move(beep)), m_iniFile(iniFile)
    {
    }
    static QString caption() { return QStringLiteral("Password Dialog"); }
    static QString label() { return QStringLiteral("PASSWORD (case sensitive):"); }

    // On show: not accepted yet.
    void FormShow() { m_accepted = false; }
    // "&Ok" or Enter: true when the dialog closes (password accepted). A wrong password beeps and
    // warns; the dialog stays open with the text in the field.
    bool OkClick(const QString& text);
    // "&Cancel", Escape or closing: the request stays not accepted.
    void CancelClick() {}
    bool accepted() const { return m_accepted; }

private:
    PasswordSet m_set;
    Prompter& m_prompter;
    std::function<void()> m_beep;
    QString m_iniFile;
    bool m_accepted = false;
};

} // namespace zrv
