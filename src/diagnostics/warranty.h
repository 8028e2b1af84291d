#pragma once
// The warranty registration: the fields of the form "ZRV Extended Warranty Program" (a table,
// walked by the window and by the report), the typing classes, the required check, the settings
// lists of page 2, the two-page report and the mail's subject and text.
#include "parameter_table.h"
#include "prompter.h"
#include "report_model.h"
#include "settings_store.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace zrv {

namespace warrmsg {
inline const QString Caption = QStringLiteral("ZRV Extended Warranty Program");
inline const QString Offline = QStringLiteral(
    "You are currently offline, please go online to fill out and submit warranty registration form.");
inline const QString ReadQuestion = QStringLiteral(
    "The current ZRV settings must be read before submitting warranty form.  This will NOT overwrite your program "
    "settings, continue?");
inline const QString RequiredEmpty = QStringLiteral("One or more required fields are empty.");
inline const QString FillOutNote = QStringLiteral("Please read and fill out the entire warranty before submitting it.");
inline const QString FileBaseName = QStringLiteral("ZRV Warranty Form");
inline const QString SettingsTitle = QStringLiteral("Commissioning Settings");
inline const QString OfficeSection = QStringLiteral("Warranty Status (For Quellarin' office use only)");
inline const QString PageNumberFormat = QStringLiteral("Page [Page#]/[TotalPages#]");
inline const QString MailSubject = QStringLiteral("ZRV Series : Warranty Registration for Serial Number: %1");
inline const QString MailBody = QStringLiteral(
    "Please find attached the warranty registration for the ZRV\r\rCompany: %1\rContact Name: %2\rStartup Date: %3\r"
    "Model: %4\rSerial #: %5");
} // namespace warrmsg

// The maker's registration mailbox, unless the setting "SETUP"\"WARRANTY"\"Mailbox" names another.
inline const QString kDefaultWarrantyMailbox = QStringLiteral("warranty@quellarin.com");
inline const QString kWarrantySection = QStringLiteral("WARRANTY");
inline const TKeyValueSettings_String kWarrantyMailboxSetting{kDefaultWarrantyMailbox, QStringLiteral("Mailbox")};
QString WarrantyMailbox(const QString& settingsFile);

// Typing classes of the text fields.
enum class WarrantyClass {
    None = 0,
    Printable = 1, // " " to "~"
    AlphaNum = 2,  // letters and digits
    Letters = 3,
    Number = 4,    // digits and "."
    Phone = 5,     // " ", "(", ")", "+", "-", digits, "x"
};
bool WarrantyCharAllowed(WarrantyClass c, QChar ch);
// The text with the characters the class refuses taken out, cut to maxLength (pasted text).
QString WarrantyFilterText(WarrantyClass c, const QString& text, int maxLength);

enum class WarrantyKind { Paragraph, Date, Text, MultiLine, Options, Check, Warning };

struct WarrantyField {
    QString name;    // the control's and the report object's name
    int section;     // index into WarrantySections()
    WarrantyKind kind;
    QString label;   // caption (a check box's text; the paragraph's text)
    WarrantyClass cls = WarrantyClass::None;
    int maxLength = 0;
    bool required = false;
    QStringList options; // Options: the items, the first the default
};

// Section headings in form order; the first has none. "%trade%" already replaced by "™".
const QStringList& WarrantySections();
const std::vector<WarrantyField>& WarrantyFields();
const WarrantyField* WarrantyFieldNamed(const QString& name);
// Sections printed on page 1 (the form's data, not the fixed conditions).
inline constexpr int kWarrantyReportSections = 7;

// What the form holds: text of text and date fields, the selected option's caption, "x" for a
// ticked check box (empty otherwise).
using WarrantyValues = QMap<QString, QString>;

// Names of required fields that are empty, in form order.
QStringList EmptyRequiredFields(const WarrantyValues& values);

// The four columns of page 2, one entry per line.
struct WarrantySettingsLines {
    QStringList parm, valu, unit, info;
    std::vector<bool> heading;
    int count() const { return static_cast<int>(parm.size()); }
};
// From the starter's values (ReadColumn) in table order: a heading line "<b><u>page</u></b>" at
// each change of page, then one line per parameter (continuation rows left out). A list value
// disabled in the control mode warns through the prompter.
WarrantySettingsLines BuildWarrantySettings(const ParameterTable& table, Prompter& prompter);

// The two-page report: the form and the maker's office block, then the settings by page.
report::Report WarrantyReport(const WarrantyValues& values, const WarrantySettingsLines& settings,
                              const QDateTime& printedAt = QDateTime::currentDateTime());

QString WarrantyMailSubjectText(const WarrantyValues& values);
QString WarrantyMailBodyText(const WarrantyValues& values);

} // namespace zrv
