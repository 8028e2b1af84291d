#pragma once
// The public keys a release manifest must be signed with (Ed25519, hex). Made by
// scripts/make-release-key, which keeps the secret key outside the source tree, in the release
// manager's ~/.config/zrv-terva-release/. A second key may be added here ahead of a key change.
#include <QByteArray>
#include <QList>

namespace zrv::update {

inline const QList<QByteArray> kReleasePublicKeys = {
    QByteArray::fromHex("5804012ed24011a9755d9e2de90961cce389b1fac5713bf8f94dc066ddd1e5b6"),
};

} // namespace zrv::update
