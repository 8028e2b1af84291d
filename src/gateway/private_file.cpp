/*
 * Helpers for files only this user may touch. EnsurePrivateDir makes the folder and checks its
 * type, owner and mode. ReadPrivateFile and OpenPrivateAppend open with O_NOFOLLOW and check the
 * opened descriptor with fstat, so the checks apply to what was actually opened rather than to a
 * name that could change. WritePrivateFile never writes in place: it writes a temporary file
 * beside the target and renames it over the target.
 */
#include "private_file.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv::gateway {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool EnsurePrivateDir(const QString& path, QString* error)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the folder %1").arg(path);
        return false;
    }
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is refused as not a folder.
    if (::lstat(local.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    // A folder someone else made (in a shared place) could have its files swapped under us.
    if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("the folder %1 belongs to another user").arg(path);
        return false;
    }
    // Any group or other bits get the folder closed to its owner, e.g. 0755 becomes 0700.
    if ((st.st_mode & 077) && ::chmod(local.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot close the folder %1 to others: %2").arg(path, ErrnoText(errno));
        return false;
    }
    if (::access(local.constData(), W_OK | X_OK) != 0) {
        *error = QStringLiteral("the folder %1 cannot be written: %2").arg(path, ErrnoText(errno));
        return false;
    }
    return true;
}

bool ReadPrivateFile(const QString& path, qint64 maxBytes, QByteArray& bytes, bool* exists, QString* error)
{
    bytes.clear();
    if (exists)
        *exists = false;
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file is not an error: true, empty bytes and *exists left false.
        if (errno == ENOENT)
            return true;
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, ErrnoText(errno));
        return false;
    }
    struct stat st {};
    // The size comes from the open descriptor, e.g. maxBytes 1024 refuses a file of 2000 bytes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a plain file of at most %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    if (exists)
        *exists = true;
    // The buffer is sized from fstat; a file that shrinks meanwhile yields fewer bytes, and the
    // truncate below keeps only what was read.
    bytes.resize(static_cast<qsizetype>(st.st_size));
    const qint64 got = ReadUpTo(fd, bytes);
    ::close(fd);
    bytes.truncate(static_cast<qsizetype>(got));
    return true;
}

qint64 ReadUpTo(int fd, QByteArray& bytes)
{
    qint64 got = 0;
    // read may return fewer bytes than asked, so it loops; EINTR is retried, and end of file or an
    // error stops it.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // The temporary file sits in the same folder, so the rename stays on one file system and
    // replaces the target in one step.
    QByteArray tmpl = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp creates the name exclusively with mode 0600: nothing planted there is followed.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        *error = QStringLiteral("cannot write beside %1: %2").arg(path, ErrnoText(errno));
        return false;
    }
    qint64 done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    // Saved before fsync and close can overwrite errno.
    const int writeErrno = errno;
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    if (!ok || ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        // For a failed write the saved errno is reported; for a failed rename the current one.
        const int e = ok ? errno : writeErrno;
        ::unlink(tmpl.constData());
        *error = QStringLiteral("cannot write %1: %2").arg(path, ErrnoText(e));
        return false;
    }
    return true;
}

int OpenPrivateAppend(const QString& path, QString* error)
{
    // Opened read-write so the same descriptor can also be truncated; O_APPEND sends every write
    // to the end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(path, ErrnoText(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a plain file of this user").arg(path);
        return -1;
    }
    // A file of ours readable by others is narrowed to 0600 through the descriptor.
    if ((st.st_mode & 077) && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        *error = QStringLiteral("%1 cannot be closed to others: %2").arg(path, ErrnoText(errno));
        return -1;
    }
    return fd;
}

} // namespace zrv::gateway
