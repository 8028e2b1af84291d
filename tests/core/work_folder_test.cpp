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

// The folders above the working folder: one that another user owns or may write in lets that
// user swap the working folder for one of theirs, so it is refused; a sticky root folder (/tmp)
// is not. Missing folders on the way are made 0700 whatever the umask.
TEST(WorkFolderTest, UnsafeParentsAreRefusedAndMissingOnesMadePrivate)
{
    QTemporaryDir base;
    const QString cache = base.filePath(QStringLiteral("cache"));
    const mode_t oldMask = ::umask(0);
    QString error;
    const bool made = EnsurePrivateFolder(cache + QStringLiteral("/zrv-terva/work"), &error);
    ::umask(oldMask);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(modeOf(cache), 0700u);
    EXPECT_EQ(modeOf(cache + QStringLiteral("/zrv-terva")), 0700u);

    const QString parent = cache + QStringLiteral("/zrv-terva");
    for (const mode_t wide : {mode_t(0777), mode_t(0770), mode_t(0702)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), wide), 0);
        error.clear();
        EXPECT_FALSE(EnsurePrivateFolder(parent + QStringLiteral("/work"), &error)) << std::oct << wide;
        EXPECT_TRUE(error.contains(QStringLiteral("can be changed by other users"))) << error.toStdString();
        EXPECT_TRUE(error.contains(parent)) << error.toStdString();
        EXPECT_EQ(modeOf(parent), wide) << "a folder above is refused, never changed";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0700), 0);
    EXPECT_TRUE(EnsurePrivateFolder(parent + QStringLiteral("/work")));
    // /tmp itself (root, sticky) is a safe place for a folder of one's own.
    EXPECT_TRUE(FolderChainIsSafe(base.path(), &error)) << error.toStdString();

    // Owned by another user: only root can make such a folder here.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 65534, 65534), 0);
        EXPECT_FALSE(EnsurePrivateFolder(parent + QStringLiteral("/work"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("belongs to another user"))) << error.toStdString();
        ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), 0, 0), 0);
    }
}

// Files the program writes where a link could be planted are made afresh, never written through.
TEST(PrivateFileTest, AFreshFileReplacesAPlantedLinkAndLeavesItsTargetAlone)
{
    QTemporaryDir base;
    const QString victim = base.filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("precious");
    }
    const QString path = base.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(QFile::link(victim, path));
    QString error;
    ASSERT_TRUE(WriteFreshFile(path, "%PDF-new", &error)) << error.toStdString();
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(modeOf(path), 0600u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("%PDF-new"));

    // A folder in the way is reported, not removed.
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("dir.pdf")));
    EXPECT_FALSE(WriteFreshFile(base.filePath(QStringLiteral("dir.pdf")), "x", &error));
    EXPECT_TRUE(QFileInfo(base.filePath(QStringLiteral("dir.pdf"))).isDir());
}

// Only regular files are opened for reading: a FIFO would block the opener until a writer came.
TEST(PrivateFileTest, OnlyRegularFilesAreOpened)
{
    QTemporaryDir base;
    const QString fifo = base.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = base.filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(plain, link));
    const QString fifoLink = base.filePath(QStringLiteral("fifo-link"));
    ASSERT_TRUE(QFile::link(fifo, fifoLink));

    struct Case {
        QString path;
        bool followLinks;
        bool opens;
        const char* why;
    };
    const Case cases[] = {
        {plain, true, true, ""},
        {link, true, true, ""},
        {link, false, false, "is a link"},
        {fifo, true, false, "is not a regular file"},
        {fifoLink, true, false, "is not a regular file"},
        {base.path(), true, false, "is not a regular file"},
        {QStringLiteral("/dev/null"), true, false, "is not a regular file"},
        {base.filePath(QStringLiteral("missing")), true, false, "No such file"},
    };
    for (const Case& c : cases) {
        QString error;
        bool missing = false;
        const std::unique_ptr<QFile> f = OpenRegularFile(c.path, &error, c.followLinks, &missing);
        EXPECT_EQ(f != nullptr, c.opens) << c.path.toStdString();
        if (f)
            EXPECT_EQ(f->readAll(), QByteArray("abc"));
        else
            EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        EXPECT_EQ(missing, c.path.endsWith(QStringLiteral("missing")));
        EXPECT_EQ(IsRegularFile(c.path), c.opens || (c.path == link && !c.followLinks)) << c.path.toStdString();
    }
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
