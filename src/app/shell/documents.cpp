/*
 * Opens the PDF files kept in the program folder with the desktop's default handler. It first
 * checks that a PDF handler exists, then finds the file, then opens it, and each failure is
 * reported through the prompter. The check and the opening are public std::function members that
 * the constructor sets to the system versions, so they can be replaced.
 */
#include "documents.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace zrv {

DocumentOpener::DocumentOpener(Prompter& prompter, QString programFolder)
    : hasPdfViewer(&DocumentOpener::systemHasPdfViewer),
      openWithViewer([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      m_prompter(prompter), m_programFolder(std::move(programFolder))
{
}

// A viewer counts as present only when xdg-mime starts within 3 s, finishes within 5 s with a
// normal exit and code 0, and prints a non-empty default. A process that hangs is killed.
bool DocumentOpener::systemHasPdfViewer()
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    if (!p.waitForStarted(3000))
        return false;
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
        && !QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().isEmpty();
}

// The exact name is tried first. Only if that fails is the folder listing scanned, and the first
// case-insensitive match in the listing wins.
QString DocumentOpener::locate(const QString& fileName) const
{
    const QDir dir(m_programFolder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

bool DocumentOpener::open(const QString& fileName)
{
    // Without a viewer the missing file does not matter yet: say what is needed first.
    if (!hasPdfViewer || !hasPdfViewer()) {
        m_prompter.information(QStringLiteral("This option requires a PDF viewer to be installed on your PC."));
        return false;
    }
    const QString path = locate(fileName);
    if (path.isEmpty()) {
        m_prompter.error(QStringLiteral("PDF File not found!"));
        return false;
    }
    // An unset openWithViewer counts as a failure, just like openUrl returning false.
    if (!openWithViewer || !openWithViewer(path)) {
        m_prompter.error(QStringLiteral("Unable to open \"") + QDir::toNativeSeparators(path) + QStringLiteral("\"."));
        return false;
    }
    return true;
}

} // namespace zrv
