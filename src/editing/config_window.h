#pragma once
// The configuration window (TDlg1) of the visual setup screen without widgets: the link tables
// that tie a button to a parameter, the texts the window shows, and "Modify Setting", which opens
// the page editor on the linked parameter.
#include "number_format.h"
#include "project.h"
#include "prompter.h"

#include <QString>
#include <array>
#include <functional>

namespace zrv {

inline constexpr int kLinkTableEntries = 13;
struct TLinkTable {
    std::array<TLinkTableValue, kLinkTableEntries> entries{};
    // Entry of a button tag (1 to 13); nullptr outside.
    const TLinkTableValue* entry(int tag) const
    {
        return tag >= 1 && tag <= kLinkTableEntries ? &entries[static_cast<std::size_t>(tag - 1)] : nullptr;
    }
};
// The table of the "F01 Motor FLA" button: entry 1 is F001, "Motor Full Load Amps (FLA)".
const TLinkTable& MotorFlaLinkTable();
inline const QString kConfigAlternateName = QStringLiteral("Parameter");
inline const QString kRelatedParameterNotFoundText = QStringLiteral("Error: Related parameter can't be found.");
inline const QString kNotAvailableText = QStringLiteral("N/A");

// "F001 = 100 Amps" for every row available in the active control mode whose PARAMETER_ID equals
// identifier (without regard to case): an edit box gives its value text and units, a pick list its
// item text. Several results are put on separate lines; empty when none.
QString ParameterValueSummary(const ParameterTable& table, const QString& identifier,
                              const NumberFormat& format = ScreenNumberFormat());
// The first row available in the active control mode whose PARAMETER_ID is identifier (exactly);
// 0 when none.
int FindParameterById(const ParameterTable& table, const QString& identifier);

// What the window shows (ShowDlg1_2).
struct ConfigWindowTexts {
    QString terminal;      // after "Terminal: "
    QString description;   // after "Description:"
    QString programmedFor; // after "Programmed for: "; "N/A" when empty
    bool modifyAllowed = false; // the "Modify Setting" button is shown
};

class ConfigWindow {
public:
    ConfigWindow(Project& project, Prompter& prompter) : m_project(project), m_prompter(prompter) {}

    // The texts for a sender button (its tag and caption), a link table and an alternate name.
    ConfigWindowTexts texts(int senderTag, const QString& senderCaption, const TLinkTable& table,
                            const QString& alternateName) const;
    // Shows the window (showWindow); after "Modify Setting" opens the page editor on the linked
    // parameter with its title highlighted; then the visual screen's hints are refreshed.
    void ShowDlg1(int senderTag, const QString& senderCaption, const TLinkTable& table,
                  const QString& alternateName = kConfigAlternateName);

    // The window, modal; true when it was closed with "Modify Setting".
    std::function<bool(const ConfigWindowTexts&)> showWindow;
    // The overview's opening of the page editor (with its checks).
    std::function<bool(int row, bool highlight)> openEditor;
    std::function<void()> updateHints;

private:
    Project& m_project;
    Prompter& m_prompter;
};

} // namespace zrv
