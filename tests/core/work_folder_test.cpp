// The private working folder: under the runtime folder, mode 0700, never a link or another's.
#include "work_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

} // namespace
