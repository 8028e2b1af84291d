#pragma once
// Texts and addresses of the program shell that several windows share.
#include <QString>

namespace zrv {

// The maker's web site, shown on the welcome screen and in the file view. The real address is
// the maker's to give; this reserved name never reaches a stranger's site.
inline const QString kMakerWebSite = QStringLiteral("https://www.quellarin.example");

inline const QString kNotAvailableSuffix = QStringLiteral(": not available yet");

} // namespace zrv
