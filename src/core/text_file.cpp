#include "text_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>

namespace zrv {

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte undefined (those bytes read
// as the C1 control of the same number, as Latin-1 would).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t fromWindows1252(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0)
        return kHighControls[b - 0x80];
    return b;
}

// -1 when the character has no byte.
int toWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[static_cast<std::size_t>(i)] == c)
            return 0x80 + i;
    if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] == 0)
        return c; // an undefined byte read earlier goes back unchanged
    return -1;
}

QString decode1252(const char* data, qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        s[i] = QChar(fromWindows1252(static_cast<unsigned char>(data[i])));
    return s;
}

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    const QString s = d(bytes);
    return !d.hasError();
}

} // namespace

bool encodableText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        // Unpaired surrogates have no UTF-8 form.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return false;
        }
        return true;
    }
    for (QChar c : text)
        if (toWindows1252(c.unicode()) < 0)
            return false;
    return true;
}

QByteArray encodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = toWindows1252(text[i].unicode());
        out += b < 0 ? '?' : static_cast<char>(b);
        // One "?" for a character outside the basic plane, not one per half.
        if (b < 0 && text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8 && validUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decode1252(bytes.constData(), bytes.size());
}

QStringList splitTextLines(const QByteArray& data, TextEncoding encoding)
{
    // CR and LF are single bytes in both encodings and never part of a UTF-8 sequence, so the
    // bytes can be split first. The whole file decides whether it is UTF-8.
    const bool utf8 = encoding == TextEncoding::Utf8 && validUtf8(data);
    auto line = [&](qsizetype from, qsizetype size) {
        return utf8 ? QString::fromUtf8(data.constData() + from, size) : decode1252(data.constData() + from, size);
    };
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char ch = data[i];
        if (ch == '\r' || ch == '\n') {
            lines << line(start, i - start);
            if (ch == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < data.size())
        lines << line(start, data.size() - start);
    return lines;
}

bool readTextLines(const QString& fileName, QStringList& lines, qint64 maxBytes, TextEncoding encoding, QString* error)
{
    lines.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return false;
    }
    lines = splitTextLines(f.readAll(), encoding);
    return true;
}

bool writeTextLines(const QString& fileName, const QStringList& lines, TextEncoding encoding, QString* error)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray out;
    for (const QString& l : lines) {
        out += encodeText(l, encoding);
        out += "\r\n";
    }
    if (f.write(out) != out.size() || !f.flush() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zrv
