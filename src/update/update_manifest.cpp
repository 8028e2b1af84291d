/*
 * Reads, writes, signs and checks update manifests: JSON release descriptions whose exact bytes
 * carry a detached Ed25519 signature made and checked through libsodium. verifySignature accepts
 * the bytes under any one of several public keys, and parseManifest, which expects bytes already
 * checked that way, turns them into an UpdateManifest. It rejects any missing field, bad or
 * repeated file name, bad size or digest, or requirement naming no listed file. offerOf then
 * decides from product, expiry and version comparisons whether the release is offered.
 * missingRequirement checks a choice of files against each file's requirements, while
 * writeManifest and signData produce the same format.
 */
#include "update_manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <sodium.h>

namespace zrv::update {

namespace {
bool sodiumReady()
{
    // sodium_init runs once, on the first call from any signing function; the static keeps its
    // outcome, so a failed start makes every later call fail instead of retrying.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QList<int> versionParts(const QString& v)
{
    QList<int> parts;
    // toInt gives 0 for a part that is not a number, so "2.x" reads as 2.0.
    for (const QString& p : v.split(u'.'))
        parts << p.toInt();
    return parts;
}
} // namespace

const UpdateFile* UpdateManifest::file(const QString& name) const
{
    for (const UpdateFile& f : files)
        if (f.name == name)
            return &f;
    return nullptr;
}

int compareVersions(const QString& a, const QString& b)
{
    const QList<int> pa = versionParts(a), pb = versionParts(b);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// At most six parts of at most six digits each, so every part fits an int in versionParts.
bool isVersionText(const QString& v)
{
    // Anchored at the very end: "$" would also match before a final newline ("2.9\n").
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,6}(\\.\\d{1,6}){0,5}")));
    return re.match(v).hasMatch();
}

bool isPlainFileName(const QString& name)
{
    // The first character may not be ".", so ".", ".." and hidden names fail; no "/" or "\" can
    // appear, and the name is at most 200 characters long.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_+-][A-Za-z0-9._+-]{0,199}")));
    return re.match(name).hasMatch();
}

bool verifySignature(const QByteArray& data, const QByteArray& signature, const QList<QByteArray>& publicKeys)
{
    // A signature of any length other than kSignatureBytes fails before any key is tried.
    if (!sodiumReady() || signature.size() != kSignatureBytes)
        return false;
    for (const QByteArray& key : publicKeys) {
        // A key of the wrong length is skipped, so one malformed key does not stop the others from
        // being tried.
        if (key.size() != kPublicKeyBytes)
            continue;
        // The call returns 0 only when the signature matches data under this key; the first
        // matching key ends the search.
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                        reinterpret_cast<const unsigned char*>(data.constData()),
                                        static_cast<unsigned long long>(data.size()),
                                        reinterpret_cast<const unsigned char*>(key.constData()))
            == 0)
            return true;
    }
    return false;
}

QByteArray signData(const QByteArray& data, const QByteArray& secretKey)
{
    // An empty result means the library did not start or the key is not kSecretKeyBytes long.
    if (!sodiumReady() || secretKey.size() != kSecretKeyBytes)
        return {};
    QByteArray sig(kSignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

bool makeKeyPair(QByteArray& publicKey, QByteArray& secretKey)
{
    if (!sodiumReady())
        return false;
    // The arrays are sized before the call because the library writes exactly these many bytes
    // into them.
    publicKey = QByteArray(kPublicKeyBytes, '\0');
    secretKey = QByteArray(kSecretKeyBytes, '\0');
    return crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                               reinterpret_cast<unsigned char*>(secretKey.data()))
        == 0;
}

std::optional<UpdateManifest> parseManifest(const QByteArray& json, QString* error)
{
    // Every rejection goes through fail, which sets error only when the caller passed one.
    auto fail = [error](const QString& why) -> std::optional<UpdateManifest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // A syntax error or a top-level array or plain value both end here.
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("the manifest is not a JSON object"));
    const QJsonObject o = doc.object();
    UpdateManifest m;
    m.product = o.value(QStringLiteral("product")).toString();
    m.version = o.value(QStringLiteral("version")).toString();
    // A missing or non-string date reads as an empty string, which QDate takes as invalid and
    // which is rejected below.
    m.date = QDate::fromString(o.value(QStringLiteral("date")).toString(), Qt::ISODate);
    m.expires = QDate::fromString(o.value(QStringLiteral("expires")).toString(), Qt::ISODate);
    // whatsNew is optional and stays empty when absent.
    m.whatsNew = o.value(QStringLiteral("whatsNew")).toString();
    if (m.product.isEmpty())
        return fail(QStringLiteral("the manifest names no product"));
    if (!isVersionText(m.version))
        return fail(QStringLiteral("the manifest's version is not a version number"));
    if (!m.date.isValid() || !m.expires.isValid())
        return fail(QStringLiteral("the manifest's date or expiry date is missing"));
    // A missing or non-array "files" becomes an empty array and is rejected.
    const QJsonArray files = o.value(QStringLiteral("files")).toArray();
    if (files.isEmpty())
        return fail(QStringLiteral("the manifest lists no files"));
    for (const QJsonValue& v : files) {
        const QJsonObject fo = v.toObject();
        UpdateFile f;
        f.name = fo.value(QStringLiteral("name")).toString();
        const double size = fo.value(QStringLiteral("size")).toDouble(-1);
        // fromHex skips characters that are not hex digits, so the length check below decides
        // whether the digest is usable.
        f.sha256 = QByteArray::fromHex(fo.value(QStringLiteral("sha256")).toString().toLatin1());
        for (const QJsonValue& r : fo.value(QStringLiteral("requires")).toArray())
            f.needs << r.toString();
        // m.file searches only the files accepted so far, which is what catches a repeated name.
        if (!isPlainFileName(f.name) || m.file(f.name))
            return fail(QStringLiteral("the manifest lists a bad or repeated file name"));
        // The size must be a whole number from 0 to 4e9: 12.5 fails the round trip through qint64,
        // and -1 fails the first test.
        if (size < 0 || size > 4.0e9 || size != static_cast<double>(static_cast<qint64>(size)))
            return fail(QStringLiteral("the manifest gives a bad size for ") + f.name);
        f.size = static_cast<qint64>(size);
        if (f.sha256.size() != 32)
            return fail(QStringLiteral("the manifest gives a bad SHA-256 for ") + f.name);
        m.files << f;
    }
    // Requirements are checked only after every file is read, so a file may require one listed
    // after it; a file requiring itself is rejected.
    for (const UpdateFile& f : m.files)
        for (const QString& r : f.needs)
            if (!m.file(r) || r == f.name)
                return fail(QStringLiteral("the manifest's file ") + f.name + QStringLiteral(" requires an unknown file"));
    return m;
}

QByteArray writeManifest(const UpdateManifest& m)
{
    // Writes the keys parseManifest reads; "requires" is left out when empty, which parses back as
    // an empty list.
    QJsonObject o;
    o.insert(QStringLiteral("product"), m.product);
    o.insert(QStringLiteral("version"), m.version);
    o.insert(QStringLiteral("date"), m.date.toString(Qt::ISODate));
    o.insert(QStringLiteral("expires"), m.expires.toString(Qt::ISODate));
    o.insert(QStringLiteral("whatsNew"), m.whatsNew);
    QJsonArray files;
    for (const UpdateFile& f : m.files) {
        QJsonObject fo;
        fo.insert(QStringLiteral("name"), f.name);
        // A double holds whole numbers exactly up to 2^53, far above the sizes parseManifest
        // accepts.
        fo.insert(QStringLiteral("size"), static_cast<double>(f.size));
        fo.insert(QStringLiteral("sha256"), QString::fromLatin1(f.sha256.toHex()));
        if (!f.needs.isEmpty())
            fo.insert(QStringLiteral("requires"), QJsonArray::fromStringList(f.needs));
        files.append(fo);
    }
    o.insert(QStringLiteral("files"), files);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

Offer offerOf(const UpdateManifest& m, const QString& runningVersion, const QDate& today, const QString& newestSeen)
{
    // The checks run in this order, so a manifest for another product gives OtherProduct even when
    // it has also expired.
    if (m.product != kProductName)
        return Offer::OtherProduct;
    // The expiry day itself still counts; only a later day gives Expired.
    if (today > m.expires)
        return Offer::Expired;
    // Equal versions, such as "2.9" against "2.9.0", give NotNewer.
    if (compareVersions(m.version, runningVersion) <= 0)
        return Offer::NotNewer;
    // An empty or malformed newestSeen is ignored; otherwise 2.9.1 after 2.10 was seen gives
    // Superseded, even when it is newer than the running version.
    if (isVersionText(newestSeen) && compareVersions(m.version, newestSeen) < 0)
        return Offer::Superseded;
    return Offer::Newer;
}

std::optional<std::pair<QString, QString>> missingRequirement(const UpdateManifest& m, const QStringList& selected)
{
    for (const QString& name : selected) {
        const UpdateFile* f = m.file(name);
        // Selected names that are not in the manifest are skipped, not reported.
        if (!f)
            continue;
        // The first gap in selection order wins: with A requiring B and only A selected, the
        // result is (A, B).
        for (const QString& r : f->needs)
            if (!selected.contains(r))
                return std::make_pair(name, r);
    }
    return std::nullopt;
}

} // namespace zrv::update
