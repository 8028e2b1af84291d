#pragma once
// The recent-documents and recent-folders lists of the file view, kept in an INI file.
#include <QString>
#include <QStringList>
#include <vector>

namespace zrv {

struct RecentEntry {
    QString path;        // full path (the item's hint)
    QString caption;     // file or folder name
    QString description; // the path with its separators shown as " » "
    bool pinned = false;
};

class TRecentDocumentsController {
public:
    static constexpr int kMaxEntries = 10;
    static inline const QString kFileName = QStringLiteral("ZRV4TERVA_RecentDocuments.ini");

    // ProgramWritableFilePath: beside a bare, writable program folder, else per user.
    static QString defaultFilePath(const QString& programFolder);

    // Missing, unreadable or malformed files load what is valid; deleted files are skipped.
    void LoadFromIniFile(const QString& fileName);
    // Returns false when the file could not be written.
    bool SaveToIniFile(const QString& fileName) const;

    // A path that exists goes to the top of the documents list, its folder to the top of the
    // folders list; ten entries at most each.
    void Add(const QString& path);
    void SetCurrentFileName(const QString& path);

    const std::vector<RecentEntry>& documents() const { return m_documents; }
    const std::vector<RecentEntry>& folders() const { return m_folders; }
    const QString& currentFolder() const { return m_currentFolder; }
    void setPinned(bool documentsList, int position, bool pinned);

private:
    static RecentEntry makeEntry(const QString& path);
    static void addTo(std::vector<RecentEntry>& list, const QString& path);

    std::vector<RecentEntry> m_documents;
    std::vector<RecentEntry> m_folders;
    QString m_currentFolder;
};

} // namespace zrv
