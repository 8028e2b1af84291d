/*
 * Builds what the configuration window shows from a link table entry and the project's parameters,
 * and runs the "Modify Setting" path. ShowDlg1 takes the texts, calls showWindow, and then finds
 * the linked parameter row and hands it to openEditor. It does this only when the user chose to
 * modify and the sender's tag has an entry. Each of the three callbacks is tested before use, so
 * any of them may be left unset.
 */
#include "config_window.h"

#include "value_presentation.h"

namespace zrv {

const TLinkTable& MotorFlaLinkTable()
{
    // Built once on the first call; every entry except entry 1 stays default-constructed.
    static const TLinkTable table = [] {
        TLinkTable t;
        t.entries[0] = TLinkTableValue{QStringLiteral("F001"), QString(), QStringLiteral("Motor Full Load Amps (FLA)")};
        return t;
    }();
    return table;
}

QString ParameterValueSummary(const ParameterTable& t, const QString& identifier, const NumberFormat& format)
{
    const int mode = t.state().ControlModeColumn;
    QStringList parts;
    // Rows are numbered from 1 to count().
    for (int n = 1; n <= t.count(); ++n) {
        const PRM_REC* r = t.row(n);
        if (!t.EnabledInMode(n, mode) || r->PARAMETER_ID.compare(identifier, Qt::CaseInsensitive) != 0)
            continue;
        QString text;
        QString units;
        if (IsEditBoxClass(r->EDIT_TYPE)) {
            text = ParameterValueText(t, n, mode, format);
            // "Off" stands alone; "Off sec" would read wrong.
            if (!HoldsDisabledValue(t, n, mode))
                units = ParameterUnitsText(t, n, mode);
        } else if (IsPickListClass(r->EDIT_TYPE)) {
            text = ListItemText(t, n, t.GetValue(n, mode));
        }
        // Rows that are neither edit boxes nor pick lists, or whose value has no item text, add
        // nothing.
        if (text.isEmpty())
            continue;
        // For example, identifier "F001", text "100" and units "Amps" give "F001 = 100 Amps".
        parts << identifier + QStringLiteral(" = ") + text + (units.isEmpty() ? QString() : u' ' + units);
    }
    return parts.join(u'\n');
}

int FindParameterById(const ParameterTable& t, const QString& identifier)
{
    const int mode = t.state().ControlModeColumn;
    // This match is case-sensitive, unlike ParameterValueSummary, so the window can show a value
    // while this still returns 0.
    for (int n = 1; n <= t.count(); ++n)
        if (t.row(n)->PARAMETER_ID == identifier && t.EnabledInMode(n, mode))
            return n;
    return 0;
}

ConfigWindowTexts ConfigWindow::texts(int senderTag, const QString& senderCaption, const TLinkTable& table,
                                      const QString& alternateName) const
{
    ConfigWindowTexts out;
    out.terminal = alternateName;
    out.programmedFor = alternateName;
    // A tag outside 1 to 13 has no entry. The window then shows the alternate name or caption,
    // "N/A" unless the alternate name has text, and no Modify button.
    if (const TLinkTableValue* e = table.entry(senderTag)) {
        out.description = e->Description;
        out.programmedFor = ParameterValueSummary(m_project.parameters, e->Identifier);
        out.terminal = e->Name;
        out.modifyAllowed = true;
    }
    if (out.terminal.isEmpty())
        out.terminal = senderCaption;
    if (out.description.isEmpty())
        out.description = senderCaption;
    // Trimmed so that a value made only of whitespace also becomes "N/A".
    out.programmedFor = out.programmedFor.trimmed();
    if (out.programmedFor.isEmpty())
        out.programmedFor = kNotAvailableText;
    return out;
}

void ConfigWindow::ShowDlg1(int senderTag, const QString& senderCaption, const TLinkTable& table,
                            const QString& alternateName)
{
    const ConfigWindowTexts shown = texts(senderTag, senderCaption, table, alternateName);
    // An unset showWindow counts as not choosing Modify.
    const bool modify = showWindow && showWindow(shown);
    if (modify && shown.modifyAllowed) {
        // entry(senderTag) cannot be null here, because modifyAllowed is set only when that entry
        // exists.
        const int row = FindParameterById(m_project.parameters, table.entry(senderTag)->Identifier);
        if (row == 0)
            m_prompter.error(kRelatedParameterNotFoundText);
        else if (openEditor)
            openEditor(row, true);
    }
    // Hints are refreshed whatever the window's answer.
    if (updateHints)
        updateHints();
}

} // namespace zrv
