#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zrv {

namespace {
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool EnsurePrivateFolder(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder for working files"));
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, QStringLiteral("cannot create the folder \"%1\"").arg(parent));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create the folder \"%1\": %2").arg(path, systemError()));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("cannot examine the folder \"%1\": %2").arg(path, systemError()));
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("\"%1\" is not a folder (or is a link)").arg(path));
    if (st.st_uid != ::geteuid())
        return fail(error, QStringLiteral("the folder \"%1\" belongs to another user").arg(path));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot make the folder \"%1\" private: %2").arg(path, systemError()));
    return true;
}

QString PrivateWorkFolderPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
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
