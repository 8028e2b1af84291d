// The private working folder: under the runtime folder, mode 0700, never a link or another's.
#include "work_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zrv;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

TEST(WorkFolderTest, CreatedPrivateUnderTheRuntimeFolder)
{
    QTemporaryDir runtime;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString error;
    const QString folder = PrivateWorkFolder(&error);
    qputenv("XDG_RUNTIME_DIR", old);
    EXPECT_EQ(folder, runtime.filePath(QStringLiteral("zrv-terva"))) << error.toStdString();
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(WorkFolderTest, AnExistingFolderIsNarrowedAndALinkRefused)
{
    QTemporaryDir base;
    const QString open = base.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_TRUE(EnsurePrivateFolder(open));
    EXPECT_EQ(modeOf(open), 0700u);

    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open, link));
    QString error;
    EXPECT_FALSE(EnsurePrivateFolder(link, &error));
    EXPECT_TRUE(error.contains(link));

    const QString plainFile = base.filePath(QStringLiteral("file"));
    QFile f(plainFile);
    f.open(QIODevice::WriteOnly);
    f.close();
    EXPECT_FALSE(EnsurePrivateFolder(plainFile, &error));
}

// The installed layout (prefix/bin beside prefix/share/zrv-terva) and a bare copy of the program,
// as folders on disk; the program's own files go per user unless the copy is bare and writable.
TEST(ProgramFoldersTest, DataFolderAndWrittenFilesInEachLayout)
{
    QStandardPaths::setTestModeEnabled(true); // the per-user folder under ~/.qttest
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // No share/zrv-terva yet: a bare copy keeps its documents and its files beside itself.
    EXPECT_EQ(ProgramDataFolder(bin), QDir::cleanPath(bin));
    EXPECT_EQ(ProgramWritableFilePath(bin, QStringLiteral("ZRVLOG.TXT")), QDir(bin).filePath(QStringLiteral("ZRVLOG.TXT")));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/zrv-terva"))));
    EXPECT_EQ(ProgramDataFolder(bin), QDir::cleanPath(prefix.filePath(QStringLiteral("share/zrv-terva"))));
    // Installed: never beside the executable, even where the folder could be written (root).
    EXPECT_EQ(ProgramWritableFilePath(bin, QStringLiteral("ZRVLOG.TXT")), QDir(perUser).filePath(QStringLiteral("ZRVLOG.TXT")));
    EXPECT_TRUE(QFileInfo(perUser).isDir());

    // A bare copy in a folder the user cannot write (not testable as root, who writes anywhere).
    QTemporaryDir locked;
    ::chmod(QFile::encodeName(locked.path()).constData(), 0555);
    if (::geteuid() != 0) {
        EXPECT_EQ(ProgramWritableFilePath(locked.path(), QStringLiteral("x.ini")), QDir(perUser).filePath(QStringLiteral("x.ini")));
    }
    ::chmod(QFile::encodeName(locked.path()).constData(), 0755);
    QStandardPaths::setTestModeEnabled(false);
}

// The test programs run from the build's bin folder, which has the data folder beside it with
// the help pages in it, as the installed program has.
TEST(ProgramFoldersTest, TheBuildHasItsDataFolderBesideBin)
{
    const QString data = ProgramDataFolder();
    EXPECT_EQ(data, QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zrv-terva")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/help/contents.html")));
}

} // namespace
