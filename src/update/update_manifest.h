#pragma once
// The update information: a manifest that names a release (version, date, expiry, what's new)
// and its files (name, size, SHA-256), with a detached Ed25519 signature over the manifest's
// exact bytes. Nothing of a manifest is parsed before its signature checks out against one of
// the trusted public keys; a file is trusted only after its size and SHA-256 match the
// manifest.
//
// Files on the server or a USB stick, beside each other:
//   zrv-terva-update.json       the manifest (UTF-8 JSON)
//   zrv-terva-update.json.sig   the signature, base64 of the 64 signature bytes
//   <file names of the manifest>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zrv::update {

inline const QString kManifestFileName = QStringLiteral("zrv-terva-update.json");
inline const QString kSignatureFileName = QStringLiteral("zrv-terva-update.json.sig");
// The product a manifest must name; a manifest for another program offers nothing here.
inline const QString kProductName = QStringLiteral("zrv-terva");

constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;

struct UpdateFile {
    QString name;        // plain file name, no folders
    qint64 size = 0;
    QByteArray sha256;   // 32 raw bytes
    QStringList needs;    // files of the same manifest this one cannot be installed without
};

struct UpdateManifest {
    QString product;
    QString version;     // dotted numbers, "2.9.0.0"
    QDate date;
    QDate expires;
    QString whatsNew;
    QList<UpdateFile> files;

    const UpdateFile* file(const QString& name) const;
};

// -1, 0, 1 as a < b, a == b, a > b; dotted whole numbers, missing parts count as 0.
int compareVersions(const QString& a, const QString& b);
// A version text the comparison understands ("2", "2.9.0.1"; digits and dots only).
bool isVersionText(const QString& v);
// A file name a manifest may use: letters, digits, ".", "_", "-", "+", not starting with ".".
bool isPlainFileName(const QString& name);

// True when signature (64 bytes) is a valid Ed25519 signature of data under one of the keys
// (each 32 raw bytes).
bool verifySignature(const QByteArray& data, const QByteArray& signature, const QList<QByteArray>& publicKeys);
// The detached signature of data with a libsodium secret key (64 bytes); empty on a bad key.
QByteArray signData(const QByteArray& data, const QByteArray& secretKey);
// A new key pair; false when the library cannot start.
bool makeKeyPair(QByteArray& publicKey, QByteArray& secretKey);

// Parses a manifest whose signature has been checked. Empty with error set when it is not a
// complete manifest (missing fields, a bad file name, size or digest, a "requires" naming no
// file of the manifest).
std::optional<UpdateManifest> parseManifest(const QByteArray& json, QString* error = nullptr);
QByteArray writeManifest(const UpdateManifest& m);

// Why a verified manifest offers nothing, or that it offers its release. Superseded: newer than
// the running program but older than a release offered before (an old manifest replayed).
enum class Offer { Newer, NotNewer, Expired, OtherProduct, Superseded };
Offer offerOf(const UpdateManifest& m, const QString& runningVersion, const QDate& today,
              const QString& newestSeen = QString());

// A selection of files that installs consistently: every selected file's "requires" are
// selected too. Empty when consistent, else the first selected file and the file it lacks.
std::optional<std::pair<QString, QString>> missingRequirement(const UpdateManifest& m, const QStringList& selected);

} // namespace zrv::update
