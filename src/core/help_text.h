#pragma once
// The --help texts of the programs fitted to a terminal of 80 columns.
#include <QString>

namespace zrv {

// Every line longer than `width` broken at blanks; the rest goes on under the line's description
// (after its first gap of two blanks or more: "  --tcp HOST:PORT   Modbus TCP ...") or under its
// own indentation. Shorter lines stay as they are.
QString FitHelpText(const QString& text, int width = 80);

} // namespace zrv
