#pragma once
// Loading and saving the program's 8-bit CR LF text files, with the failure of each stage told
// apart: files come from users and other machines, so a reader needs to know "too large" from
// "cannot open", and a writer "cannot create" from "failed while writing".
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include "text_file.h" // splitTextLines

namespace zrv {

// A parameter file of the largest catalogue is well under 100 KiB; anything far beyond that is
// not one of ours and is refused before it is parsed.
inline constexpr qint64 kMaxParameterFileBytes = 4 * 1024 * 1024;

enum class TextLoadStatus { Ok, CannotOpen, TooLarge };

// Reads the whole file (at most maxBytes) and splits it into lines (CR LF, LF or CR ends) as
// Windows-1252 text.
TextLoadStatus loadTextLines(const QString& path, qint64 maxBytes, QStringList& lines);

// Writes a text file through a QSaveFile: the target is replaced only by commit(), so a failed
// or interrupted save leaves the previous file as it was. Characters outside Windows-1252 become
// "?" (writers check with encodableText first and ask).
class TextSaveFile {
public:
    explicit TextSaveFile(const QString& path) : m_file(path) {}
    // False when the file cannot be created (folder missing or not writable, name invalid).
    bool open();
    void writeLine(const QString& line);
    void writeLines(const QStringList& lines);
    // False when writing or replacing the target failed; errorString() tells why.
    bool commit();
    QString errorString() const { return m_error; }

private:
    QSaveFile m_file;
    QByteArray m_buffer;
    QString m_error;
};

} // namespace zrv
