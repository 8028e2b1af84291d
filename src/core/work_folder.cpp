/*
 * Creates, checks and opens working folders and files on a POSIX system, refusing entries that
 * another user owns, that others may write to, or that are links where a plain entry is expected.
 * makeMissingFolders creates absent folders with mode 0700, and FolderChainIsSafe then checks the
 * resolved folder and every ancestor up to the root. EnsurePrivateFolder and MakeOwnFolder combine
 * those two steps for a target folder. CreateFreshFile, WriteFreshFile and OpenRegularFile create
 * or open single files without following links when asked not to. The last functions choose the
 * paths: the runtime or cache work folder, the data folder next to the executable, and a writable
 * file path.
 */
#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv {

namespace {
// Reads errno when called, so it must be evaluated right after the failing system call and before
// anything else can change errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Always returns false, so callers can write "return fail(...)"; the text is stored only when
// error is non-null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Creates the missing folders of path, each with mode 0700 (a umask that lets the group write
// would otherwise make the program refuse its own folders).
bool makeMissingFolders(const QString& path, QString* error)
{
    // Collects the absent folders from the deepest one upwards; prepend puts the outermost first,
    // so parents are made before children. Example: with /a present, /a/b/c gives [/a/b, /a/b/c].
    QStringList missing;
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A dangling link counts as present, so it is not itself created here.
    while (!QFileInfo::exists(p) && !QFileInfo(p).isSymLink()) {
        missing.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        // The root is its own parent, which ends the walk.
        if (up == p)
            break;
        p = up;
    }
    for (const QString& m : missing)
        if (::mkdir(QFile::encodeName(m).constData(), 0700) != 0 && errno != EEXIST)
            return fail(error, QStringLiteral("cannot create the folder \"%1\": %2").arg(shown(m), systemError()));
    return true;
}

// Another user (not root) owns it, or someone else may write in it outside a sticky root folder.
QString unsafeReason(const QString& path, const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" is not a folder").arg(shown(path));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("the folder \"%1\" belongs to another user").arg(shown(path));
    // A root-owned sticky folder such as a 1777 shared temporary folder is accepted; any other
    // group- or world-writable folder is refused.
    const bool stickyRoot = (st.st_mode & S_ISVTX) && st.st_uid == 0;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !stickyRoot)
        return QStringLiteral("the folder \"%1\" can be changed by other users").arg(shown(path));
    return {};
}
} // namespace

bool FolderChainIsSafe(const QString& folder, QString* error)
{
    // The canonical path has its links resolved, so the walk checks the real folders; it is empty
    // when the folder does not exist.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return fail(error, QStringLiteral("the folder \"%1\" does not exist").arg(shown(folder)));
    // Checks the folder and then each parent in turn, stopping with success only after the root
    // passes.
    for (QString p = real;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0)
            return fail(error, QStringLiteral("cannot examine the folder \"%1\": %2").arg(shown(p), systemError()));
        const QString why = unsafeReason(p, st);
        if (!why.isEmpty())
            return fail(error, why);
        const QString up = QFileInfo(p).absolutePath();
        if (up == p)
            return true;
        p = up;
    }
}

bool EnsurePrivateFolder(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder for working files"));
    // The parent is created and checked first, so the final mkdir happens inside a chain that no
    // other user can alter.
    const QString parent = QFileInfo(path).absolutePath();
    if (!makeMissingFolders(parent, error) || !FolderChainIsSafe(parent, error))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create the folder \"%1\": %2").arg(path, systemError()));
    struct stat st {};
    // lstat does not follow a link, so a link at path fails the S_ISDIR test below.
    if (::lstat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("cannot examine the folder \"%1\": %2").arg(path, systemError()));
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("\"%1\" is not a folder (or is a link)").arg(path));
    // Unlike unsafeReason, a root-owned folder is refused here; the folder must belong to the
    // effective user.
    if (st.st_uid != ::geteuid())
        return fail(error, QStringLiteral("the folder \"%1\" belongs to another user").arg(path));
    // Only group or other bits trigger chmod; for example 0755 becomes 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot make the folder \"%1\" private: %2").arg(path, systemError()));
    return true;
}

bool MakeOwnFolder(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder given"));
    // Unlike EnsurePrivateFolder, an existing folder keeps its mode; only ownership, link status
    // and the ancestor chain are checked.
    if (!makeMissingFolders(path, error))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(error, QStringLiteral("cannot examine the folder \"%1\": %2").arg(shown(path), systemError()));
    if (S_ISLNK(st.st_mode))
        return fail(error, QStringLiteral("the folder \"%1\" is a link").arg(shown(path)));
    // A non-folder passes this test and is then rejected by FolderChainIsSafe as "not a folder".
    if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid())
        return fail(error, QStringLiteral("the folder \"%1\" belongs to another user").arg(shown(path)));
    return FolderChainIsSafe(path, error);
}

std::unique_ptr<QFile> CreateFreshFile(const QString& path, QString* error, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // An existing entry is unlinked so that the O_EXCL open below makes a new file; if a link
    // reappears in between, O_EXCL and O_NOFOLLOW make the open fail rather than write through it.
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fail(error, QStringLiteral("\"%1\" is a folder").arg(shown(path)));
            return nullptr;
        }
        // unlink removes a link itself, never what it points at.
        if (::unlink(native.constData()) != 0) {
            fail(error, QStringLiteral("cannot replace \"%1\": %2").arg(shown(path), systemError()));
            return nullptr;
        }
    }
    // The mode given here is further reduced by the process umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        fail(error, QStringLiteral("cannot create \"%1\": %2").arg(shown(path), systemError()));
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    // When QFile cannot take the descriptor, it is closed here and the empty file is removed.
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(native.constData());
        fail(error, QStringLiteral("cannot create \"%1\": %2").arg(shown(path), file->errorString()));
        return nullptr;
    }
    return file;
}

bool WriteFreshFile(const QString& path, const QByteArray& bytes, QString* error, int mode)
{
    std::unique_ptr<QFile> file = CreateFreshFile(path, error, mode);
    if (!file)
        return false;
    // fsync makes the bytes reach storage before success is reported; the error text is read
    // before close can reset it.
    const bool ok = file->write(bytes) == bytes.size() && file->flush() && ::fsync(file->handle()) == 0;
    const QString why = file->errorString();
    file->close();
    if (!ok) {
        // A partly written file is removed so no truncated copy remains.
        QFile::remove(path);
        return fail(error, QStringLiteral("cannot write \"%1\": %2").arg(shown(path), why));
    }
    return true;
}

std::unique_ptr<QFile> OpenRegularFile(const QString& path, QString* error, bool followLinks, bool* missing)
{
    if (missing)
        *missing = false;
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    // With followLinks the target's own type is examined and S_ISLNK is never true; without it a
    // link is refused.
    if ((followLinks ? ::stat(native.constData(), &before) : ::lstat(native.constData(), &before)) != 0) {
        if (missing)
            *missing = errno == ENOENT;
        fail(error, QStringLiteral("cannot open \"%1\": %2").arg(shown(path), systemError()));
        return nullptr;
    }
    if (S_ISLNK(before.st_mode)) {
        fail(error, QStringLiteral("\"%1\" is a link").arg(shown(path)));
        return nullptr;
    }
    if (!S_ISREG(before.st_mode)) {
        fail(error, QStringLiteral("\"%1\" is not a regular file").arg(shown(path)));
        return nullptr;
    }
    // Non-blocking, so that a FIFO put in its place after the check cannot hang the open; the
    // descriptor must then be the very file that was checked.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        fail(error, QStringLiteral("cannot open \"%1\": %2").arg(shown(path), systemError()));
        return nullptr;
    }
    struct stat opened {};
    // Matching device and inode prove that the descriptor is the file checked above, not one
    // swapped in after the check.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev
        || opened.st_ino != before.st_ino) {
        ::close(fd);
        fail(error, QStringLiteral("\"%1\" changed while it was opened").arg(shown(path)));
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(error, QStringLiteral("cannot open \"%1\": %2").arg(shown(path), file->errorString()));
        return nullptr;
    }
    return file;
}

bool IsRegularFile(const QString& path, QString* error)
{
    struct stat st {};
    // stat follows links, so a link to a regular file passes.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(error, QStringLiteral("cannot open \"%1\": %2").arg(shown(path), systemError()));
    if (!S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("\"%1\" is not a regular file").arg(shown(path)));
    return true;
}

bool MakeFilePrivate(const QString& path, bool create, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(error, QStringLiteral("\"%1\" is not a regular file").arg(shown(path)));
        // Keeps only the owner bits, for example 0644 becomes 0600; a file owned by someone else
        // is left as it is and still reported as success.
        if ((st.st_mode & 077) && st.st_uid == ::geteuid() && ::chmod(native.constData(), st.st_mode & 0700) != 0)
            return fail(error, QStringLiteral("cannot make \"%1\" private: %2").arg(shown(path), systemError()));
        return true;
    }
    // Only a missing file with create set goes on to be created.
    if (errno != ENOENT || !create)
        return fail(error, QStringLiteral("cannot examine \"%1\": %2").arg(shown(path), systemError()));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !makeMissingFolders(folder, error))
        return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // EEXIST means the file appeared in the meantime; it is accepted without checking its mode.
    if (fd < 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create \"%1\": %2").arg(shown(path), systemError()));
    if (fd >= 0)
        ::close(fd);
    return true;
}

QString PrivateWorkFolderPath()
{
    // A runtime folder that is not ours (a variable kept across su or sudo) is not used.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    // The runtime folder is used only when it is a folder owned by the effective user; otherwise
    // the per-user cache location is used.
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid())
        return QDir(runtime).filePath(QStringLiteral("zrv-terva"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("zrv-terva/work"));
}

QString PrivateWorkFolder(QString* error)
{
    const QString path = PrivateWorkFolderPath();
    if (!EnsurePrivateFolder(path, error))
        return {};
    return path;
}

QString ProgramDataFolder(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    // An installed layout keeps data in bin/../share/zrv-terva; without it, data sits in the
    // executable's folder.
    const QString shared = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/zrv-terva")));
    if (QFileInfo(shared).isDir())
        return shared;
    return QDir::cleanPath(bin.absolutePath());
}

QString ProgramDataFolder()
{
    return ProgramDataFolder(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
}

QString ProgramWritableFilePath(const QString& executableFolder, const QString& fileName)
{
    const QFileInfo dir(executableFolder);
    // "bare" means no share folder was found; the file then goes beside the executable when that
    // folder is writable, and otherwise into the application data location or its fallback under
    // the home folder.
    const bool bare = ProgramDataFolder(executableFolder) == QDir::cleanPath(QDir(executableFolder).absolutePath());
    if (bare && dir.isDir() && dir.isWritable())
        return QDir(executableFolder).filePath(fileName);
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share/zrv-terva");
    QDir().mkpath(data);
    return QDir(data).filePath(fileName);
}

} // namespace zrv
