/*
 * Tests TRecentDocumentsController, the recent-files list. Add puts an existing file on top, moves
 * one already listed up, ignores files that do not exist, and caps the list at ten. SaveToIniFile
 * writes a [RecentDocuments] section with CRLF lines. LoadFromIniFile reads it back, dropping
 * deleted files and loading what it can from malformed content. Files are created in a
 * QTemporaryDir so the existence checks see real files.
 */
#include "recent_documents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;

namespace {
// Creates an empty file so the controller accepts the path as existing, and returns its full path.
QString touch(const QTemporaryDir& dir, const QString& name)
{
    const QString p = dir.filePath(name);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    return p;
}
} // namespace

TEST(RecentDocuments, NewestOnTopTenAtMostFirstStaysAtBottom)
{
    QTemporaryDir dir;
    TRecentDocumentsController c;
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files << touch(dir, QStringLiteral("p%1.ZRVS").arg(i));
    for (const QString& f : files)
        c.Add(f);
    // After eleven adds the list holds ten, with p10 on top and p0 still at the bottom, so the
    // dropped entry is not the first one added. The caption is the file name, the description
    // contains " » " and the name, and all files share one folder.
    ASSERT_EQ(c.documents().size(), 10u);
    EXPECT_EQ(c.documents().front().path, files[10]);
    EXPECT_EQ(c.documents().back().path, files[0]);
    EXPECT_EQ(c.documents().front().caption, "p10.ZRVS");
    EXPECT_TRUE(c.documents().front().description.contains(QStringLiteral(" \u00BB p10.ZRVS")));
    EXPECT_EQ(c.folders().size(), 1u);

    c.Add(files[5]); // present: moves to the top
    EXPECT_EQ(c.documents().front().path, files[5]);
    EXPECT_EQ(c.documents().size(), 10u);
    // A path with no file behind it is not added and leaves the order unchanged.
    c.Add(dir.filePath("missing.ZRVS"));
    EXPECT_EQ(c.documents().front().path, files[5]);
}

TEST(RecentDocuments, SaveAndLoadKeepOrderPinsAndSkipDeletedFiles)
{
    QTemporaryDir dir;
    TRecentDocumentsController c;
    const QString a = touch(dir, "a.ZRVS"), b = touch(dir, "b.ZRVS"), d = touch(dir, "d.ZRVS");
    c.Add(a);
    c.Add(b);
    c.Add(d);
    // Pins the entry at index 1, which is b, since the list reads d, b, a. It is written as the
    // key 1Pinned=1.
    c.setPinned(true, 1, true);
    const QString ini = dir.filePath("recent.ini");
    ASSERT_TRUE(c.SaveToIniFile(ini));
    QFile raw(ini);
    raw.open(QIODevice::ReadOnly);
    const QByteArray bytes = raw.readAll();
    EXPECT_TRUE(bytes.startsWith("[RecentDocuments]\r\nCount=3\r\n0="));
    EXPECT_TRUE(bytes.contains("1Pinned=1\r\n"));

    // d is deleted before loading, so only b and a come back, in saved order and with b's pin.
    QFile::remove(d);
    TRecentDocumentsController l;
    l.LoadFromIniFile(ini);
    ASSERT_EQ(l.documents().size(), 2u);
    EXPECT_EQ(l.documents()[0].path, b);
    EXPECT_TRUE(l.documents()[0].pinned);
    EXPECT_EQ(l.documents()[1].path, a);
    EXPECT_EQ(l.folders().size(), 1u);
}

// The list holds local paths, which may use any script: it is UTF-8. A list an older program wrote
// in the 8-bit code page still loads.
TEST(RecentDocuments, PathsInAnyScriptSurviveTheFile)
{
    QTemporaryDir dir;
    TRecentDocumentsController c;
    const QString cyrillic = touch(dir, "Насос €.ZRVS"), chinese = touch(dir, "泵站 3.ZRVS");
    c.Add(cyrillic);
    c.Add(chinese);
    const QString ini = dir.filePath("recent.ini");
    ASSERT_TRUE(c.SaveToIniFile(ini));
    TRecentDocumentsController l;
    l.LoadFromIniFile(ini);
    ASSERT_EQ(l.documents().size(), 2u);
    EXPECT_EQ(l.documents()[0].path, chinese);
    EXPECT_EQ(l.documents()[1].path, cyrillic);

    const QString latin = touch(dir, "Pumpe ä.ZRVS");
    QFile old(ini);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Writes an entry whose file name holds a single non-UTF-8 byte. It is read through the 8-bit
    // code page and must match the file created with ä.
    old.write("[RecentDocuments]\r\nCount=1\r\n0=" + dir.filePath("Pumpe ").toUtf8() + "\xe4.ZRVS\r\n");
    old.close();
    l.LoadFromIniFile(ini);
    ASSERT_EQ(l.documents().size(), 1u);
    EXPECT_EQ(l.documents()[0].path, latin);
}

TEST(RecentDocuments, BadFilesLoadWhatIsValid)
{
    QTemporaryDir dir;
    const QString a = touch(dir, "a.ZRVS");
    const struct {
        const char* name;
        QByteArray content;
        std::size_t expected;
    } cases[] = {
        {"empty", "", 0},
        {"garbage", QByteArray("\x00\xff\x13[[[=\n==", 9), 0},
        {"count not a number", "[RecentDocuments]\nCount=abc\n0=" + a.toLatin1() + "\n", 0},
        {"count too large", "[RecentDocuments]\nCount=99999999\n0=" + a.toLatin1() + "\n", 1},
        {"negative", "[RecentDocuments]\nCount=-4\n", 0},
        {"gaps", "[RecentDocuments]\r\nCount=3\r\n2=" + a.toLatin1() + "\r\n", 1},
    };
    for (const auto& cs : cases) {
        const QString ini = dir.filePath("r.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(cs.content);
        f.close();
        TRecentDocumentsController c;
        c.LoadFromIniFile(ini);
        EXPECT_EQ(c.documents().size(), cs.expected) << cs.name;
    }
    TRecentDocumentsController c;
    // A missing ini file leaves the list empty.
    c.LoadFromIniFile(dir.filePath("does-not-exist.ini"));
    EXPECT_TRUE(c.documents().empty());
}
