#pragma once
// Reading and writing the program's 8-bit CR LF text files.
#include <QString>
#include <QStringList>

namespace zrv {

// Splits 8-bit text at CR LF, LF or CR line ends; a final line without an end counts.
QStringList splitTextLines(const QByteArray& data);
// Reads lines (CR LF, LF or CR ends) as Latin-1 text. Fails when the file cannot be opened or is
// larger than maxBytes.
bool readTextLines(const QString& fileName, QStringList& lines, qint64 maxBytes, QString* error = nullptr);
// Writes the lines with CR LF ends through a QSaveFile: the old file stays until the new one is
// complete. Characters outside Latin-1 become "?".
bool writeTextLines(const QString& fileName, const QStringList& lines, QString* error = nullptr);

} // namespace zrv
