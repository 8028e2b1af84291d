#pragma once
// Files only the gateway's own user reads and writes (its state and its queue): created 0600 in a
// folder of mode 0700, never through a symbolic link, replaced whole by a rename.
#include <QByteArray>
#include <QString>

namespace zrv::gateway {

// Creates the folder (and its parents) when missing; a folder of ours that others can enter is
// closed to 0700; one of another user is refused. False and why when it cannot be used.
bool EnsurePrivateDir(const QString& path, QString* error);
// Reads a plain file of at most maxBytes, not following a link. A missing file gives true and
// empty bytes with *exists false.
bool ReadPrivateFile(const QString& path, qint64 maxBytes, QByteArray& bytes, bool* exists, QString* error);
// Writes a new file beside path (exclusive, 0600), flushes it to disk and renames it over path.
// Reads from fd until bytes is full, the end or an error; the count read.
qint64 ReadUpTo(int fd, QByteArray& bytes);

bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error);
// Opens path for appending and reading: created 0600 when missing, refused when it is a link, not a
// plain file or not ours; returns the descriptor or -1 with why.
int OpenPrivateAppend(const QString& path, QString* error);

QString ErrnoText(int error);

} // namespace zrv::gateway
