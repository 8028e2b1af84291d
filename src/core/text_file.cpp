#include "text_file.h"

#include <QFile>
#include <QSaveFile>

namespace zrv {

QStringList splitTextLines(const QByteArray& data)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char ch = data[i];
        if (ch == '\r' || ch == '\n') {
            lines << QString::fromLatin1(data.constData() + start, i - start);
            if (ch == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < data.size())
        lines << QString::fromLatin1(data.constData() + start, data.size() - start);
    return lines;
}

bool readTextLines(const QString& fileName, QStringList& lines, qint64 maxBytes, QString* error)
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
    lines = splitTextLines(f.readAll());
    return true;
}

bool writeTextLines(const QString& fileName, const QStringList& lines, QString* error)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray out;
    for (const QString& l : lines) {
        QString copy = l;
        for (QChar& c : copy)
            if (c.unicode() > 0xFF)
                c = u'?';
        out += copy.toLatin1();
        out += "\r\n";
    }
    if (f.write(out) != out.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zrv
