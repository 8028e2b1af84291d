/*
 * Wraps help text one line at a time. Each line longer than width is cut at the last blank that
 * fits. Continuations are indented under the line's description column, or under the program's
 * first argument for a "Usage: " line, or else under the line's own leading blanks.
 */
#include "help_text.h"

#include <QStringList>

namespace zrv {

QString FitHelpText(const QString& text, int width)
{
    QStringList out;
    for (QString line : text.split(u'\n')) {
        if (line.size() <= width) {
            out << line;
            continue;
        }
        qsizetype lead = 0;
        while (lead < line.size() && line[lead] == u' ')
            ++lead;
        qsizetype indent = lead;
        // "Usage: program ..." goes on under the program's first argument.
        if (line.startsWith(QLatin1String("Usage: ")) && line.indexOf(u' ', 7) > 0)
            indent = line.indexOf(u' ', 7) + 1;
        const qsizetype gap = line.indexOf(QLatin1String("  "), lead);
        // The description column is used only when it starts before half the width. "  --tcp
        // HOST:PORT   Modbus TCP" has its gap at 16 and text at 19, so its continuations start at
        // column 19.
        if (indent == lead && gap > lead) {
            qsizetype column = gap;
            while (column < line.size() && line[column] == u' ')
                ++column;
            if (column < width / 2)
                indent = column;
        }
        while (line.size() > width) {
            // lastIndexOf from position width finds a blank at or before that column, so the piece
            // kept has at most width characters. Blanks before the cut are trimmed off it.
            qsizetype cut = line.lastIndexOf(u' ', width);
            while (cut > indent && line[cut - 1] == u' ')
                --cut;
            // With no blank after the indent, the remaining text goes out as one line, even though
            // it is longer than width.
            if (cut <= indent)
                break; // one word longer than the line: left whole
            out << line.left(cut);
            qsizetype rest = cut;
            while (rest < line.size() && line[rest] == u' ')
                ++rest;
            line = QString(indent, u' ') + line.mid(rest);
        }
        out << line;
    }
    return out.join(u'\n');
}

} // namespace zrv
