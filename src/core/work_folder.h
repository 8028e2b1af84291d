#pragma once
// The program's private per-user working folder: mail attachments, report pictures, the trend
// recording file. It lives under the runtime folder ($XDG_RUNTIME_DIR/zrv-terva), else under
// the user's cache folder (~/.cache/zrv-terva/work), never in the shared /tmp, and is kept at
// mode 0700 and owned by the user, so that a fixed file name inside it cannot be planted or
// read by another account.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace zrv {

// Where the folder is, without creating it.
QString PrivateWorkFolderPath();

// The folder, created when missing; empty with *error set when it cannot be made private (it is
// a link, belongs to another user, or cannot be created).
QString PrivateWorkFolder(QString* error = nullptr);

// The same checks for a given folder: missing folders on the way are created with mode 0700;
// every folder above it must be safe (FolderChainIsSafe); an existing folder of the user with
// wider rights is narrowed to 0700.
bool EnsurePrivateFolder(const QString& path, QString* error = nullptr);

// True when no other user can replace what is inside folder: it and every folder above it (links
// resolved) belong to the user or to root and can be written by nobody else, except a root
// folder with the sticky bit (/tmp), where others cannot touch what is not theirs. Empty *error
// names the first folder that fails.
bool FolderChainIsSafe(const QString& folder, QString* error = nullptr);

// A folder of the user's own for files the program keeps (the update's download folder): missing
// folders are created with mode 0700; an existing one is refused, never narrowed, when it is a
// link, belongs to another user or can be written by others, or when a folder above it is unsafe.
bool MakeOwnFolder(const QString& path, QString* error = nullptr);

// Creates path afresh for writing, mode 0600 unless given: whatever is there (a file, a planted
// link) is removed first and the new file is made with O_CREAT|O_EXCL|O_NOFOLLOW, so a link is
// never written through. Null with *error set on failure (a folder at path, no rights).
std::unique_ptr<QFile> CreateFreshFile(const QString& path, QString* error = nullptr, int mode = 0600);
// The same, writing bytes and closing; a file left half-written is removed.
bool WriteFreshFile(const QString& path, const QByteArray& bytes, QString* error = nullptr, int mode = 0600);

// Opens an existing file for reading only when it is a regular file: a FIFO, device, socket or
// folder is refused before anything opens it (a FIFO would block the opener for good).
// followLinks false: a link is refused too. Null with *error set; *missing tells "no such file".
std::unique_ptr<QFile> OpenRegularFile(const QString& path, QString* error = nullptr, bool followLinks = true,
                                       bool* missing = nullptr);
// The check alone, for a path chosen in a dialog.
bool IsRegularFile(const QString& path, QString* error = nullptr);

// A file that holds secrets of the user (the settings file): an existing one is narrowed to
// 0600, a missing one is created empty with mode 0600 when create is set. False when it could
// not be made private.
bool MakeFilePrivate(const QString& path, bool create, QString* error = nullptr);

// The program's read-only data (help pages, product documents): "share/zrv-terva" beside the
// executable's "bin" folder, both when installed (/usr/bin -> /usr/share/zrv-terva) and when
// run from the build (build/bin -> build/share/zrv-terva); a bare copy of the executable keeps
// its documents beside itself, so then it is the executable's folder.
QString ProgramDataFolder(const QString& executableFolder);
// The same for the running program.
QString ProgramDataFolder();

// Where the program keeps a file of its own that it writes (the recent-documents list, the event
// log): beside a bare copy of the executable when that folder is writable, as the program always
// did; otherwise (installed or in the build tree, or a read-only folder) in the per-user data
// folder (~/.local/share/QUELLARIN/zrv-terva), created when missing.
QString ProgramWritableFilePath(const QString& executableFolder, const QString& fileName);

} // namespace zrv
