#pragma once
// The program's private per-user working folder: mail attachments, report pictures, the trend
// recording file. It lives under the runtime folder ($XDG_RUNTIME_DIR/zrv-terva), else under
// the user's cache folder (~/.cache/zrv-terva/work), never in the shared /tmp, and is kept at
// mode 0700 and owned by the user, so that a fixed file name inside it cannot be planted or
// read by another account.
#include <QString>

namespace zrv {

// Where the folder is, without creating it.
QString PrivateWorkFolderPath();

// The folder, created when missing; empty with *error set when it cannot be made private (it is
// a link, belongs to another user, or cannot be created).
QString PrivateWorkFolder(QString* error = nullptr);

// The same checks for a given folder (the last component is created with mode 0700, its
// parents as usual; an existing folder of the user with wider rights is narrowed to 0700).
bool EnsurePrivateFolder(const QString& path, QString* error = nullptr);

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
