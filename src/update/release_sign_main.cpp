// zrv-release-sign: makes the release key pair and signs a release for the automatic update.
//
//   zrv-release-sign keygen --dir DIR
//       writes DIR/release.secret (mode 0600) and DIR/release.public (hex); prints the public key
//   zrv-release-sign sign --key SECRETFILE --version V --out DIR [--expires YYYY-MM-DD]
//                         [--whats-new TEXTFILE] [--requires FILE=OTHER]... FILE...
//       copies the files into DIR and writes the manifest and its signature beside them
//
// The secret key never belongs in the source tree; scripts/make-release-key keeps it in the
// release manager's own configuration folder.
#include "update_manifest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

using namespace zrv::update;

namespace {
// Prints the message to standard error with the tool's name in front and returns 2, the exit
// status every failure uses, so each caller can end with "return fail(...)".
int fail(const QString& text)
{
    std::fprintf(stderr, "zrv-release-sign: %s\n", qPrintable(text));
    return 2;
}

// QSaveFile replaces the target only on commit: a failed open or a short write returns false
// before commit, and the earlier file at that path stays as it was. Permissions are applied only
// when some are given; empty permissions leave the default.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {})
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    if (perms)
        f.setPermissions(perms);
    return f.commit();
}

int keygen(const QStringList& args)
{
    // --dir must be followed by a value; "--dir" as the last argument is refused just as its
    // absence is.
    const int i = static_cast<int>(args.indexOf(QStringLiteral("--dir")));
    if (i < 0 || i + 1 >= args.size())
        return fail(QStringLiteral("keygen needs --dir DIR"));
    const QDir dir(args[i + 1]);
    if (!QDir().mkpath(dir.path()))
        return fail(QStringLiteral("cannot create ") + dir.path());
    // The folder is made owner-only (rwx for the owner alone) before the secret goes in; the
    // secret file itself gets owner read and write only below.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString secretPath = dir.filePath(QStringLiteral("release.secret"));
    // An existing secret is never overwritten, so a second keygen into the same folder always
    // fails until the old secret is removed by hand.
    if (QFile::exists(secretPath))
        return fail(secretPath + QStringLiteral(" exists; a new key would orphan every program that trusts the old one"));
    QByteArray pk, sk;
    if (!makeKeyPair(pk, sk))
        return fail(QStringLiteral("libsodium did not start"));
    // The secret is stored as Base64 with a newline, the form sign trims and decodes; the public
    // key is written and printed as hex, the form kReleasePublicKeys holds.
    if (!writeFile(secretPath, sk.toBase64() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write ") + secretPath);
    if (!writeFile(dir.filePath(QStringLiteral("release.public")), pk.toHex() + '\n'))
        return fail(QStringLiteral("cannot write the public key"));
    std::printf("%s\n", pk.toHex().constData());
    return 0;
}

int sign(const QStringList& args)
{
    QString keyFile, version, outDir, expires, whatsNewFile;
    QStringList files, needs;
    // Each token that is not a known option, an unknown option included, is taken as a file to
    // publish.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the argument after an option and moves the loop past it; an option given last
        // yields an empty value, which the check below refuses for --key, --version and --out.
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--key"))
            keyFile = value();
        else if (a == QLatin1String("--version"))
            version = value();
        else if (a == QLatin1String("--out"))
            outDir = value();
        else if (a == QLatin1String("--expires"))
            expires = value();
        else if (a == QLatin1String("--whats-new"))
            whatsNewFile = value();
        else if (a == QLatin1String("--requires"))
            needs << value();
        else
            files << a;
    }
    if (keyFile.isEmpty() || version.isEmpty() || outDir.isEmpty() || files.isEmpty())
        return fail(QStringLiteral("sign needs --key, --version, --out and at least one file"));
    QFile kf(keyFile);
    if (!kf.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + keyFile);
    // The key file must decode to exactly kSecretKeyBytes bytes; a file of another size, such as
    // release.public, is refused before anything is signed.
    const QByteArray sk = QByteArray::fromBase64(kf.readAll().trimmed());
    if (sk.size() != kSecretKeyBytes)
        return fail(keyFile + QStringLiteral(" is not a release secret key"));

    UpdateManifest m;
    m.product = kProductName;
    m.version = version;
    m.date = QDate::currentDate();
    // Without --expires the manifest expires 365 days after today; a malformed date yields an
    // invalid QDate, which is refused just below.
    m.expires = expires.isEmpty() ? m.date.addDays(365) : QDate::fromString(expires, Qt::ISODate);
    if (!isVersionText(version) || !m.expires.isValid())
        return fail(QStringLiteral("bad --version or --expires"));
    if (!whatsNewFile.isEmpty()) {
        QFile w(whatsNewFile);
        if (!w.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + whatsNewFile);
        m.whatsNew = QString::fromUtf8(w.readAll());
    }
    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create ") + outDir);
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + path);
        const QByteArray bytes = f.readAll();
        UpdateFile uf;
        // Only the base name is published, and it must pass isPlainFileName; the client fetches
        // and stores each file under this name.
        uf.name = QFileInfo(path).fileName();
        if (!isPlainFileName(uf.name))
            return fail(uf.name + QStringLiteral(": use letters, digits, '.', '_', '-' and '+' only"));
        uf.size = bytes.size();
        uf.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        m.files << uf;
        const QString target = QDir(outDir).filePath(uf.name);
        // A file that already sits in the output folder is not copied onto itself; its size and
        // hash come from the bytes read above either way.
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath() && !writeFile(target, bytes))
            return fail(QStringLiteral("cannot write ") + target);
    }
    for (const QString& r : needs) {
        // "FILE=OTHER" must split into exactly two parts and FILE must be a file of this release,
        // or the command fails; OTHER is added to FILE's needs.
        const QStringList pair = r.split(u'=');
        UpdateFile* f = nullptr;
        for (UpdateFile& x : m.files)
            if (pair.size() == 2 && x.name == pair[0])
                f = &x;
        if (!f)
            return fail(QStringLiteral("--requires ") + r + QStringLiteral(" names no file of the release"));
        f->needs << pair[1];
    }
    const QByteArray manifest = writeManifest(m);
    // The manifest is parsed back before signing, so a manifest the client would reject never gets
    // a signature.
    if (!parseManifest(manifest))
        return fail(QStringLiteral("the manifest would not read back (a --requires naming an unknown file?)"));
    // The signature covers these exact bytes, which are written unchanged below; the client checks
    // the received bytes before parsing them.
    const QByteArray sig = signData(manifest, sk);
    if (sig.isEmpty())
        return fail(QStringLiteral("signing failed"));
    // The signature goes out as Base64 plus a newline; the client trims it before decoding.
    if (!writeFile(QDir(outDir).filePath(kManifestFileName), manifest)
        || !writeFile(QDir(outDir).filePath(kSignatureFileName), sig.toBase64() + '\n'))
        return fail(QStringLiteral("cannot write the manifest into ") + outDir);
    std::printf("%s\n", qPrintable(QDir(outDir).filePath(kManifestFileName)));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program name is dropped; the first remaining argument picks the command and the rest go
    // to it.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return fail(QStringLiteral("usage: zrv-release-sign keygen --dir DIR | sign --key FILE --version V --out DIR FILE..."));
    const QString command = args.takeFirst();
    if (command == QLatin1String("keygen"))
        return keygen(args);
    if (command == QLatin1String("sign"))
        return sign(args);
    return fail(QStringLiteral("unknown command ") + command);
}
