#include "text_io.h"

#include <QFile>

namespace zrv {

TextLoadStatus loadTextLines(const QString& path, qint64 maxBytes, QStringList& lines)
{
    lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TextLoadStatus::CannotOpen;
    // A device or pipe reports no size; read one byte more than allowed to find out.
    const QByteArray data = f.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return TextLoadStatus::TooLarge;
    if (data.isEmpty() && f.error() != QFileDevice::NoError)
        return TextLoadStatus::CannotOpen;
    lines = splitTextLines(data);
    return TextLoadStatus::Ok;
}

bool TextSaveFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void TextSaveFile::writeLine(const QString& line)
{
    m_buffer += encodeText(line, TextEncoding::Windows1252);
    m_buffer += "\r\n";
}

void TextSaveFile::writeLines(const QStringList& lines)
{
    for (const QString& l : lines)
        writeLine(l);
}

bool TextSaveFile::commit()
{
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("The file was not opened.");
        return false;
    }
    // QSaveFile buffers: a short write (full disk, size limit) shows only when flushing, and
    // commit() would not notice it.
    if (m_file.write(m_buffer) != m_buffer.size() || !m_file.flush() || m_file.error() != QFileDevice::NoError) {
        m_error = m_file.errorString();
        m_file.cancelWriting();
        m_file.commit(); // discards the temporary file; the target stays as it was
        return false;
    }
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

} // namespace zrv
