#pragma once
// Files named on zrv-cli's command line: an input must be a regular file that can be read (a
// FIFO would hold the command for good, a device never ends, a directory is no file), and an
// output must not be the input under another name.
#include <QString>
#include <QTextStream>

namespace zrv::cli {

// True when path names a readable regular file (links followed); otherwise says why on err as
// "zrv-cli COMMAND: PATH: ..." and returns false.
bool checkInputFile(QTextStream& err, const char* command, const QString& path);

// An output file's folder must be there: false after "zrv-cli COMMAND: PATH: the folder FOLDER
// does not exist" (or is no folder) on err.
bool checkOutputFolder(QTextStream& err, const char* command, const QString& path);

// True when both names lead to one existing file (the same file through a link, a hard link or
// another spelling of the path).
bool sameFile(const QString& a, const QString& b);

} // namespace zrv::cli
