/*
 * Makes text into CSV cells. NeutralisedCsvText puts an apostrophe before text that starts like a
 * formula, unless IsCsvNumber accepts the text as a number. CsvCell then quotes the result only
 * when it holds a comma, a quote or a line break. CsvLine joins such cells with commas.
 */
#include "csv_cell.h"

#include <QRegularExpression>

namespace zrv {

bool IsCsvNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

QString NeutralisedCsvText(const QString& text)
{
    // Empty text returns at once, so front() is never called on it. The number test runs before
    // the first-character switch, so "-12.5" and "+3" keep their sign and get no apostrophe.
    if (text.isEmpty() || IsCsvNumber(text))
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

QString CsvCell(const QString& text, bool crlfInside)
{
    QString cell = NeutralisedCsvText(text);
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\r') && !cell.contains(u'\n'))
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    // CR LF is first folded to LF and each LF then widened, so "a\r\nb" stays "a\r\nb" instead of
    // becoming "a\r\r\nb". A lone CR is left as it is.
    if (crlfInside) {
        cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cell.replace(u'\n', QStringLiteral("\r\n"));
    }
    return u'"' + cell + u'"';
}

QString CsvLine(const QStringList& cells, bool crlfInside)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvCell(cells[i], crlfInside);
    }
    return line;
}

} // namespace zrv
