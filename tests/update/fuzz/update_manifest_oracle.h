#pragma once
// What must hold for any bytes taken as an update manifest, shared by the libFuzzer target and
// the test that replays its seeds and findings:
//  - neither the signature check nor the parser crashes, whatever they are given;
//  - random bytes never pass the signature check of a fixed key;
//  - a manifest the parser accepts is one the updater can trust to name files: every name is a
//    plain file name (no folder, no control character, no trailing newline), every version is
//    dotted numbers, sizes are whole and within limits, digests are 32 bytes, names are unique
//    and every "requires" names another file of the manifest;
//  - written out again (as the release signer does) it parses to the same manifest.
#include "update_manifest.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace zrv::fuzz {

[[noreturn]] inline void manifestViolation(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "update manifest oracle: %s\ninput: %s\n", what, input.toHex().constData());
    std::abort();
}

inline bool plainName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.size() > 200)
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'_' && c != u'-' && c != u'+')
            return false;
    return true;
}

// Free text survives a round trip only when it is valid Unicode (a lone surrogate does not).
inline bool roundTrips(const QString& text) { return QString::fromUtf8(text.toUtf8()) == text; }

inline void checkManifestInput(const QByteArray& input)
{
    static const QByteArray key = QByteArray::fromHex("5804012ed24011a9755d9e2de90961cce389b1fac5713bf8f94dc066ddd1e5b6");
    if (update::verifySignature(input, input.left(update::kSignatureBytes), {key}))
        manifestViolation("random bytes passed the signature check", input);

    QString why;
    const std::optional<update::UpdateManifest> m = update::parseManifest(input, &why);
    if (!m) {
        if (why.isEmpty())
            manifestViolation("refused without a reason", input);
        return;
    }
    if (!update::isVersionText(m->version) || m->version.contains(u'\n'))
        manifestViolation("accepted a version that is not dotted numbers", input);
    if (m->files.isEmpty())
        manifestViolation("accepted a manifest without files", input);
    for (const update::UpdateFile& f : m->files) {
        if (!plainName(f.name))
            manifestViolation("accepted a file name that is not plain", input);
        if (f.size < 0 || f.size > 4000000000LL)
            manifestViolation("accepted a size out of range", input);
        if (f.sha256.size() != 32)
            manifestViolation("accepted a digest that is not 32 bytes", input);
        int same = 0;
        for (const update::UpdateFile& g : m->files)
            same += g.name == f.name;
        if (same != 1)
            manifestViolation("accepted a repeated file name", input);
        for (const QString& r : f.needs)
            if (r == f.name || !m->file(r))
                manifestViolation("accepted a requirement that names no other file", input);
    }
    // Offering never trips over what it was given.
    update::offerOf(*m, QStringLiteral("2.8.1.0"), QDate(2026, 1, 1), m->version);

    const std::optional<update::UpdateManifest> back = update::parseManifest(update::writeManifest(*m), &why);
    if (!back)
        manifestViolation("a manifest written out again does not parse", input);
    if (back->version != m->version || back->date != m->date || back->expires != m->expires
        || back->files.size() != m->files.size())
        manifestViolation("a manifest written out again reads differently", input);
    if (roundTrips(m->product) && back->product != m->product)
        manifestViolation("the product changed in a round trip", input);
    if (roundTrips(m->whatsNew) && back->whatsNew != m->whatsNew)
        manifestViolation("the text changed in a round trip", input);
    for (qsizetype i = 0; i < m->files.size(); ++i) {
        const update::UpdateFile &a = m->files[i], &b = back->files[i];
        if (a.name != b.name || a.size != b.size || a.sha256 != b.sha256 || a.needs != b.needs)
            manifestViolation("a file changed in a round trip", input);
    }
}

} // namespace zrv::fuzz
