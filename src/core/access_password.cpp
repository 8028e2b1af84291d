/*
 * Hashes and checks access passwords with libsodium's Argon2id string format. Each password set
 * keeps its hashes space-separated in one settings value; when none there is usable, the built-in
 * hashes are used instead. CheckAccessPassword takes the list from AccessPasswordHashes and
 * verifies the typed text against each hash, StoreAccessPasswords hashes a whole list before
 * writing it, and PasswordDialogLogic::OkClick builds on the check.
 */
#include "access_password.h"

#include "settings_store.h"

#include <sodium.h>

namespace zrv {

namespace {

// Argon2id with the interactive cost of the built-in hashes (19 MiB, two passes).
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024u * 1024u;

// The original passwords, as hashes only.
const char* const kBuiltInFactory[] = {
    "$argon2id$v=19$m=19456,t=2,p=1$dYbLKS/QY3opdwbGXTIMsw$496hQHdjVV88PBwDNYGoQe9bzEy8+rPDu2uaarqNGDM",
    "$argon2id$v=19$m=19456,t=2,p=1$t57iM6YWxDF6IeLhGVAgHg$bLuiCZbWtjDBQNkcFq5s42a6blOJw4rU4fBEmBUvqDE",
};
const char* const kBuiltInCustom[] = {
    "$argon2id$v=19$m=19456,t=2,p=1$UaCbTP+0rhwYlf699ZZ0Gw$dpw/qh1EyuOfbdQXflK3FtJckkxad8o0IwIvADaQrWE",
    "$argon2id$v=19$m=19456,t=2,p=1$qSMIGQ55kJLydT6U/6NfLQ$WtrzLabyLsjfB4RNhrKFkyJf0/rAjNxRk+PZrbeSDkw",
};

bool sodiumReady()
{
    // The function-local static runs sodium_init once, on the first call, and keeps its result, so
    // later calls neither repeat nor retry it.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool looksLikeHash(const QString& s)
{
    // Strictly below crypto_pwhash_STRBYTES leaves room for the terminating NUL that
    // crypto_pwhash_str_verify needs in the Latin-1 copy.
    return s.startsWith(QStringLiteral("$argon2")) && s.size() < crypto_pwhash_STRBYTES;
}

QString fileOrDefault(const QString& iniFile)
{
    return iniFile.isEmpty() ? TReg::defaultFileName() : iniFile;
}

} // namespace

QString AccessPasswordValueName(PasswordSet set)
{
    return set == PasswordSet::Factory ? QStringLiteral("FACTORY") : QStringLiteral("CUSTOM");
}

QString HashAccessPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray pw = password.toUtf8();
    // crypto_pwhash_str_alg writes a NUL-terminated string that fits this buffer, so fromLatin1
    // reads up to that terminator.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), kOpsLimit,
                              kMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool VerifyAccessPassword(const QString& hash, const QString& typed)
{
    if (!sodiumReady() || !looksLikeHash(hash))
        return false;
    const QByteArray h = hash.toLatin1(); // NUL-terminated by QByteArray
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

QStringList AccessPasswordHashes(PasswordSet set, const QString& iniFile)
{
    const TReg reg(kSetupKeyPath, fileOrDefault(iniFile));
    QStringList hashes;
    const QString stored = reg.ReadString(kAccessSection, AccessPasswordValueName(set), QString());
    // Repeated spaces give empty parts, which are skipped; entries that do not look like hashes
    // are dropped, so a partly damaged value still yields its sound hashes.
    for (const QString& h : stored.split(u' ', Qt::SkipEmptyParts))
        if (looksLikeHash(h))
            hashes << h;
    // Any one usable stored hash replaces all the built-in ones.
    if (!hashes.isEmpty())
        return hashes;
    // Nothing usable stored: the built-in passwords.
    for (const char* h : set == PasswordSet::Factory ? kBuiltInFactory : kBuiltInCustom)
        hashes << QString::fromLatin1(h);
    return hashes;
}

bool CheckAccessPassword(PasswordSet set, const QString& typed, const QString& iniFile)
{
    // Empty or overlong input fails at once, before any costly Argon2 work.
    if (typed.isEmpty() || typed.size() > kMaxPasswordLength)
        return false;
    bool match = false;
    // Every hash is tried, so the time taken does not tell which one matched.
    for (const QString& h : AccessPasswordHashes(set, iniFile))
        match = VerifyAccessPassword(h, typed) || match;
    return match;
}

bool StoreAccessPasswords(PasswordSet set, const QStringList& passwords, const QString& iniFile)
{
    QStringList hashes;
    for (const QString& p : passwords) {
        const QString h = HashAccessPassword(p);
        // A failed hash returns before anything is written; an empty list writes an empty value,
        // after which the built-in hashes apply again.
        if (h.isEmpty())
            return false;
        hashes << h;
    }
    TReg reg(kSetupKeyPath, fileOrDefault(iniFile));
    reg.WriteString(kAccessSection, AccessPasswordValueName(set), hashes.join(u' '));
    return true;
}

bool PasswordDialogLogic::OkClick(const QString& text)
{
    if (CheckAccessPassword(m_set, text, m_iniFile)) {
        m_accepted = true;
        return true;
    }
    // m_beep may be unassigned, so it is called only when set.
    if (m_beep)
        m_beep();
    m_prompter.warning(QStringLiteral("The password that you entered is not correct. Please try again."));
    return false;
}

} // namespace zrv
