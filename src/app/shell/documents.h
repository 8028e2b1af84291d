#pragma once
// The PDF documents shipped beside the program (brochure, manuals), opened with the system viewer.
#include "prompter.h"
#include "records.h"

#include <QString>
#include <array>
#include <functional>

namespace zrv {

inline const std::array<TExternalDocument, 3> kExternalDocuments{{
    {QStringLiteral("ZRV Brochure (PDF)"), QStringLiteral("ZRVB.PDF")},
    {QStringLiteral("ZRV User manual 1-7.2kV (PDF)"), QStringLiteral("ZRVPMAN.PDF")},
    {QStringLiteral("ZRV User manual 10-13.8kV (PDF)"), QStringLiteral("ZRVPMAN2.PDF")},
}};

class DocumentOpener {
public:
    DocumentOpener(Prompter& prompter, QString programFolder);

    // Replaceable for tests; the defaults ask xdg-mime and QDesktopServices.
    std::function<bool()> hasPdfViewer;
    std::function<bool(const QString& path)> openWithViewer;

    // True when the viewer was started.
    bool open(const QString& fileName);

    // The path of a document in the program folder, or empty. The manuals come from a
    // case-insensitive world, so "zrvb.pdf" is found for "ZRVB.PDF".
    QString locate(const QString& fileName) const;

    static bool systemHasPdfViewer();

private:
    Prompter& m_prompter;
    QString m_programFolder;
};

} // namespace zrv
