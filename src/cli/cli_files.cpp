/*
 * Checks paths named on the command line with POSIX stat and access, so each kind of non-regular
 * file gets its own message. checkInputFile follows links and refuses in a fixed order: an empty
 * path, a missing one, any other stat failure, a directory, a FIFO, a device, any other
 * non-regular kind, and last an unreadable file. sameFile compares device and inode numbers, so
 * two spellings of one file match.
 */
#include "cli_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv::cli {

bool checkInputFile(QTextStream& err, const char* command, const QString& path)
{
    auto refuse = [&](const char* why) {
        err << "zrv-cli " << command << ": " << path << ": " << why << "\n";
        return false;
    };
    // An empty path is refused before stat, which would otherwise report it as missing.
    if (path.isEmpty())
        return refuse("no file named");
    // encodeName gives the path in the local file-system encoding that stat and access take.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // ENOTDIR, as for a path such as a.txt/b, is reported as missing too; any other errno is
        // printed through strerror.
        if (errno == ENOENT || errno == ENOTDIR)
            return refuse("no such file");
        err << "zrv-cli " << command << ": " << path << ": cannot be read: " << std::strerror(errno) << "\n";
        return false;
    }
    if (S_ISDIR(st.st_mode))
        return refuse("cannot be read: it is a directory");
    if (S_ISFIFO(st.st_mode))
        return refuse("cannot be read: it is a FIFO, not a regular file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return refuse("cannot be read: it is a device, not a regular file");
    if (!S_ISREG(st.st_mode))
        return refuse("cannot be read: it is not a regular file");
    // access tests read permission for the real user, and only once the path is known to be a
    // regular file.
    if (::access(name.constData(), R_OK) != 0)
        return refuse("cannot be read: permission denied");
    return true;
}

bool checkOutputFolder(QTextStream& err, const char* command, const QString& path)
{
    // The folder comes from the absolute path, so a bare name such as out.csv checks the current
    // directory.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.isDir())
        return true;
    err << "zrv-cli " << command << ": " << path << ": the folder " << folder.filePath()
        << (folder.exists() ? " is not a folder\n" : " does not exist\n");
    return false;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    // If either name cannot be stat'ed, for example an output not written yet, the two are taken
    // as different files.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace zrv::cli
