#pragma once
// An icon read from its file when it is first drawn. A picture icon (SVG) is parsed once to be
// checked when an ordinary QIcon is made of it, and again to be drawn; a window that makes icons
// for every command at start-up but shows a few of them pays for those few only.
#include <QIcon>
#include <QString>

namespace zrv {

QIcon fileIcon(const QString& path);

} // namespace zrv
