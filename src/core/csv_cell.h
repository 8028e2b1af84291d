#pragma once
// One cell of a CSV file, as every CSV the program writes puts it. A cell that a spreadsheet
// would run as a formula (it begins with "=", "+", "-", "@", a tab or a carriage return) gets a
// leading apostrophe, so project names, user names and information lines from a file someone
// else sent stay text; a plain number (-12.5, +3, 1e-3) is left as it is so it stays a number.
// Cells with a comma, a quote or a line break are quoted as RFC 4180 asks.
#include <QString>
#include <QStringList>

namespace zrv {

// True when the text is a plain number: an optional sign, digits with "." as decimal point, an
// optional exponent; no blanks, no grouping.
bool IsCsvNumber(const QString& text);

// The text made safe for a spreadsheet, not yet quoted.
QString NeutralisedCsvText(const QString& text);

// The cell as written: neutralised, then quoted when it must be. Line breaks inside a quoted
// cell are written as CR LF when crlfInside is set.
QString CsvCell(const QString& text, bool crlfInside = false);

// Cells joined by ",", without the line end.
QString CsvLine(const QStringList& cells, bool crlfInside = false);

} // namespace zrv
