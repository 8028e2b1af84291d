/*
 * Keeps two lists, documents and their folders, with the newest first, and stores them in an INI
 * file of their own. Add sends a file's absolute path and its folder through addTo. addTo moves an
 * entry that is already listed instead of adding a duplicate, and caps the list at kMaxEntries.
 * Loading parses the INI text into sections of key=value pairs. It rebuilds each list from its
 * numbered keys and skips paths that no longer exist. Saving writes the same numbered layout back.
 */
#include "recent_documents.h"

#include "text_file.h"
#include "work_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <map>

namespace zrv {

namespace {
const QString kDocumentsSection = QStringLiteral("RecentDocuments");
const QString kPathsSection = QStringLiteral("RecentPaths");

using Section = std::map<QString, QString>; // keys compared exactly, as written by us

// Blank lines and ';' comments are skipped, lines before the first section header are ignored, and
// a repeated key keeps its last value.
std::map<QString, Section> parseIni(const QStringList& lines)
{
    std::map<QString, Section> sections;
    Section* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // operator[] returns an existing section, so a repeated header adds to it instead of
            // replacing it.
            current = &sections[line.mid(1, line.size() - 2).trimmed()];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 drops both lines without '=' and lines with an empty key such as "=x".
        if (!current || eq <= 0)
            continue;
        (*current)[line.left(eq).trimmed()] = line.mid(eq + 1);
    }
    return sections;
}

bool parseBool(const QString& v)
{
    const QString t = v.trimmed();
    // Only "1" or "true" in any case count as true; "yes" or "2" give false.
    return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
} // namespace

QString TRecentDocumentsController::defaultFilePath(const QString& programFolder)
{
    return ProgramWritableFilePath(programFolder, kFileName);
}

RecentEntry TRecentDocumentsController::makeEntry(const QString& path)
{
    RecentEntry e;
    e.path = path;
    e.caption = QFileInfo(path).fileName();
    // A path ending in a separator has no file name, so the whole path becomes the caption.
    if (e.caption.isEmpty())
        e.caption = path;
    QString d = QDir::toNativeSeparators(path);
    // e.g. on Windows "C:/Data/a.ZRVS" becomes "C: » Data » a.ZRVS".
    d.replace(QDir::separator(), QStringLiteral(" \u00BB "));
    e.description = d;
    return e;
}

void TRecentDocumentsController::addTo(std::vector<RecentEntry>& list, const QString& path)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Matching ignores case, so a path listed in other case moves to the top keeping its
        // stored spelling and pin.
        if (it->path.compare(path, Qt::CaseInsensitive) == 0) {
            RecentEntry e = *it;
            list.erase(it);
            list.insert(list.begin(), e);
            return;
        }
    }
    list.insert(list.begin(), makeEntry(path));
    while (static_cast<int>(list.size()) > kMaxEntries)
        list.erase(list.begin() + (kMaxEntries - 1)); // the tenth from the top goes
}

void TRecentDocumentsController::Add(const QString& path)
{
    const QFileInfo fi(path);
    // Paths that do not exist are ignored; the folder list receives the absolute folder of the
    // same file.
    if (path.isEmpty() || !fi.exists())
        return;
    addTo(m_documents, fi.absoluteFilePath());
    addTo(m_folders, fi.absolutePath());
}

void TRecentDocumentsController::SetCurrentFileName(const QString& path)
{
    m_currentFolder = QFileInfo(path).absolutePath();
}

void TRecentDocumentsController::setPinned(bool documentsList, int position, bool pinned)
{
    auto& list = documentsList ? m_documents : m_folders;
    if (position >= 0 && position < static_cast<int>(list.size()))
        list[static_cast<std::size_t>(position)].pinned = pinned;
}

void TRecentDocumentsController::LoadFromIniFile(const QString& fileName)
{
    // Emptied first, so a missing or unreadable file leaves both lists empty rather than stale.
    m_documents.clear();
    m_folders.clear();
    QStringList lines;
    if (!readTextLines(fileName, lines, 1 << 20, TextEncoding::Utf8))
        return;
    const auto sections = parseIni(lines);
    auto load = [&](const QString& name, std::vector<RecentEntry>& list) {
        const auto s = sections.find(name);
        if (s == sections.end())
            return;
        const auto c = s->second.find(QStringLiteral("Count"));
        if (c == s->second.end())
            return;
        bool ok = false;
        const int count = c->second.trimmed().toInt(&ok);
        // A non-numeric, zero or negative Count makes the section load nothing.
        if (!ok || count <= 0)
            return;
        // Keys run from Count-1 (capped at 999) down to 0, each inserted at the front, so the list
        // ends in key order 0, 1, 2 and skipped keys leave no gap.
        for (int n = std::min(count, 1000) - 1; n >= 0; --n) {
            const auto p = s->second.find(QString::number(n));
            if (p == s->second.end() || p->second.isEmpty() || !QFileInfo::exists(p->second))
                continue;
            RecentEntry e = makeEntry(p->second);
            const auto pin = s->second.find(QString::number(n) + QStringLiteral("Pinned"));
            // A missing "nPinned" key leaves the entry unpinned.
            e.pinned = pin != s->second.end() && parseBool(pin->second);
            list.insert(list.begin(), e);
        }
        // Only the first kMaxEntries survivors are kept; extras go from the end.
        while (static_cast<int>(list.size()) > kMaxEntries)
            list.pop_back();
    };
    load(kDocumentsSection, m_documents);
    load(kPathsSection, m_folders);
}

bool TRecentDocumentsController::SaveToIniFile(const QString& fileName) const
{
    QStringList lines;
    auto save = [&](const QString& name, const std::vector<RecentEntry>& list) {
        lines << u'[' + name + u']';
        // Count is the full list size and the keys run from 0, the layout the loader reads; pins
        // are written as 1 or 0.
        lines << QStringLiteral("Count=") + QString::number(list.size());
        for (std::size_t n = 0; n < list.size(); ++n) {
            lines << QString::number(n) + u'=' + list[n].path;
            lines << QString::number(n) + QStringLiteral("Pinned=") + (list[n].pinned ? u'1' : u'0');
        }
        // A blank line separates the two sections.
        lines << QString();
    };
    save(kDocumentsSection, m_documents);
    save(kPathsSection, m_folders);
    return writeTextLines(fileName, lines, TextEncoding::Utf8);
}

} // namespace zrv
