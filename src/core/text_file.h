#pragma once
// Reading and writing the program's 8-bit CR LF text files.
#include <QString>
#include <QStringList>

namespace zrv {

// Parameter, monitor and trend files are exchanged as Windows-1252 text (Latin-1 plus "€", the
// typographic quotes and dashes in 0x80..0x9F). Files that only this machine reads (the recent
// documents, which list local paths) are UTF-8.
enum class TextEncoding { Windows1252, Utf8 };

// True when every character of text has a byte in the encoding.
bool encodableText(const QString& text, TextEncoding encoding);
// Characters the encoding cannot hold become "?".
QByteArray encodeText(const QString& text, TextEncoding encoding);
// UTF-8 that is not valid UTF-8 (a file written by an older program) is read as Windows-1252.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);

// Splits 8-bit text at CR LF, LF or CR line ends; a final line without an end counts.
QStringList splitTextLines(const QByteArray& data, TextEncoding encoding = TextEncoding::Windows1252);
// Reads lines (CR LF, LF or CR ends). Fails when the file cannot be opened or is larger than
// maxBytes.
bool readTextLines(const QString& fileName, QStringList& lines, qint64 maxBytes, TextEncoding encoding,
                   QString* error = nullptr);
// Writes the lines with CR LF ends through a QSaveFile: the old file stays until the new one is
// complete. Characters the encoding cannot hold become "?".
bool writeTextLines(const QString& fileName, const QStringList& lines, TextEncoding encoding,
                    QString* error = nullptr);

} // namespace zrv
