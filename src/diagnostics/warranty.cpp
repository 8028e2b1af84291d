/*
 * Defines the warranty registration form as data and turns it into a two-page report.
 * WarrantyFields is a static table of every field with its section, kind, character class, length
 * limit and required flag. The required-field check and the report walk that table in the same
 * order. WarrantyCharAllowed and WarrantyFilterText restrict typed text by class.
 * BuildWarrantySettings flattens the parameter catalogue into parallel line lists with page
 * headings, which WarrantyReport prints on page 2 after the form sections and office block on page
 * 1.
 */
#include "warranty.h"

#include "overview_table.h"
#include "value_presentation.h"

namespace zrv {

namespace {

// Replaces every %trade% marker with the trademark sign. Section titles and paragraph texts pass
// through it.
QString trade(QString s) { return s.replace(QLatin1String("%trade%"), QStringLiteral("\u2122")); }

// The paragraph texts are inserted through para(), which resolves their %trade% markers.
const QString kTermsText = QStringLiteral(
    "Quellarin warrants the ZRV soft starter named below against defects in material and workmanship for an extended "
    "period when the starter has been commissioned as the manual describes and this registration reaches Quellarin "
    "within 30 days of the start-up date. The registration must be complete and must carry the starter's settings at "
    "start-up.");
const QString kGeneralText = QStringLiteral(
    "The warranty covers repair or replacement, at Quellarin's choice, of parts that fail in normal use. It does not "
    "cover damage from improper installation, power factor or surge capacitors on the load side of the starter, "
    "operation outside the ratings, changes to the starter not approved by Quellarin, or acts of nature. Quellarin's "
    "liability is limited to the price of the starter.");
const QString kOnSiteText = QStringLiteral(
    "During the extended warranty Quellarin provides on-site time and parts for the repair of a covered failure. "
    "Travel is charged at the rates in force unless the start-up was performed by Quellarin%trade% Start-up Service.");
const QString kStartupServiceText = QStringLiteral(
    "A start-up performed by Quellarin%trade% Start-up Service registers the starter automatically. Any other start-up "
    "must be registered with this form, sent with the settings read from the starter at start-up.");
const QString kDangerText = QStringLiteral(
    "DANGER: Equipment may be damaged or personal injury may result if equipment is started with power factor "
    "capacitors or surge capacitors connected on the load side of solid state motor controls.");

// The maker's postal address in the report footer.
const QString kPostalAddress = QStringLiteral("Quellarin Drives, 1200 Industrial Parkway, Springfield, USA");

// Numeric edit classes of page 2.
bool isNumericClass(int t) { return t == 0 || (t >= 10 && t <= 13) || (t >= 23 && t <= 25) || t == 30; }

} // namespace

QString WarrantyMailbox(const QString& settingsFile)
{
    TReg reg(kSetupKeyPath, settingsFile);
    // A missing or whitespace-only setting falls back to kDefaultWarrantyMailbox.
    const QString box = reg.ReadString(kWarrantySection, kWarrantyMailboxSetting).trimmed();
    return box.isEmpty() ? kDefaultWarrantyMailbox : box;
}

bool WarrantyCharAllowed(WarrantyClass c, QChar ch)
{
    const char16_t u = ch.unicode();
    // Characters above 255 are rejected for every class.
    if (u > 255)
        return false;
    const bool digit = u >= '0' && u <= '9';
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    switch (c) {
    // Only ASCII space through tilde, so tab and other control characters are refused.
    case WarrantyClass::Printable: return u >= ' ' && u <= '~';
    case WarrantyClass::AlphaNum: return letter || digit;
    case WarrantyClass::Letters: return letter;
    // Only digits and the point, so a sign or comma is dropped.
    case WarrantyClass::Number: return digit || u == '.';
    // Allows digits, space, brackets, plus, minus and a lowercase x only.
    case WarrantyClass::Phone: return digit || u == ' ' || u == '(' || u == ')' || u == '+' || u == '-' || u == 'x';
    // None accepts no character at all.
    case WarrantyClass::None: break;
    }
    return false;
}

QString WarrantyFilterText(WarrantyClass c, const QString& text, int maxLength)
{
    QString out;
    for (QChar ch : text)
        if (WarrantyCharAllowed(c, ch) || ch == u'\n')
            out += ch;
    // A maxLength of 0 or less means no limit.
    return maxLength > 0 ? out.left(maxLength) : out;
}

const QStringList& WarrantySections()
{
    // The index is WarrantyField::section. Entry 0 is empty because the report titles section 0 as
    // "Starter".
    static const QStringList s = {
        QString(),
        QStringLiteral("Owner (End user)"),
        QStringLiteral("Motor Information"),
        QStringLiteral("MOTOR NAMEPLATE DATA"),
        QStringLiteral("Application Information"),
        QStringLiteral("Power System"),
        QStringLiteral("Startup Procedures (See Chapters 2 & 3 of the manual)"),
        QStringLiteral("General Conditions"),
        QStringLiteral("Active On-Site Time and Parts"),
        trade(QStringLiteral("Warranty Registration - Quellarin%trade% Start-up Service")),
    };
    return s;
}

const std::vector<WarrantyField>& WarrantyFields()
{
    using K = WarrantyKind;
    using C = WarrantyClass;
    // The helpers fill the aggregate in member order. The trailing {} is an empty option list.
    auto text = [](const char* name, int section, const char* label, C cls, int max, bool required = false) {
        return WarrantyField{QString::fromLatin1(name), section, K::Text, QString::fromLatin1(label), cls, max, required, {}};
    };
    auto memo = [](const char* name, int section, const char* label, int max) {
        return WarrantyField{QString::fromLatin1(name), section, K::MultiLine, QString::fromLatin1(label), C::Printable, max, false, {}};
    };
    auto check = [](const char* name, int section, const char* label) {
        return WarrantyField{QString::fromLatin1(name), section, K::Check, QString::fromLatin1(label), C::None, 0, false, {}};
    };
    auto para = [](const char* name, int section, const QString& t, K kind = K::Paragraph) {
        return WarrantyField{QString::fromLatin1(name), section, kind, trade(t), C::None, 0, false, {}};
    };
    // Within a section, the report prints fields in this order. Only model and serial are
    // required. The date entry leaves its later members at their defaults.
    static const std::vector<WarrantyField> fields = {
        para("fmvTerms", 0, kTermsText),
        {QStringLiteral("dtpStartup"), 0, K::Date, QStringLiteral("Startup Date:")},
        text("edtModel", 0, "Model #:", C::Printable, 15, true),
        text("edtSerial", 0, "Serial #:", C::Printable, 15, true),
        text("edtCompany", 1, "Company Name:", C::Printable, 50),
        memo("memAddress", 1, "Address:", 70),
        text("edtState", 1, "State:", C::Letters, 15),
        text("edtZip", 1, "Zip Code:", C::Number, 15),
        text("edtContact", 1, "Contact:", C::Printable, 15),
        text("edtPhone", 1, "Phone:", C::Phone, 15),
        text("edtFax", 1, "Fax:", C::Phone, 15),
        text("edtDistributor", 1, "Purchased from (Distributor):", C::Printable, 50),
        {QStringLiteral("rgpMotorType"), 2, K::Options, QStringLiteral("Type of Motor:"), C::None, 0, false,
         {QStringLiteral("Standard Induction"), QStringLiteral("Synchronous"), QStringLiteral("Wound Rotor")}},
        text("edtMotorSerial", 2, "Serial #:", C::Printable, 15),
        text("edtSynchronous", 2, "If synchronous motor:", C::Printable, 15),
        text("edtWoundRotor", 2, "If wound rotor motor:", C::Printable, 15),
        text("edtHp", 3, "HP:", C::Number, 5),
        text("edtSf", 3, "SF:", C::Number, 5),
        text("edtMfgr", 3, "Mfgr:", C::Printable, 10),
        text("edtVoltage", 3, "VOLTAGE:", C::Number, 5),
        text("edtLra", 3, "LRA:", C::Printable, 10),
        {QStringLiteral("rgpBrush"), 3, K::Options, QString(), C::None, 0, false,
         {QStringLiteral("Brush"), QStringLiteral("Brushless")}},
        text("edtSecondaryVolts", 3, "Secondary Volts:", C::Number, 5),
        text("edtFieldAmps", 3, "Field Amps:", C::Number, 5),
        text("edtSecondaryAmps", 3, "Secondary Amps:", C::Number, 5),
        text("edtFla", 3, "FLA:", C::Number, 5),
        text("edtNemaDesign", 3, "NEMA Design:", C::Printable, 10),
        text("edtDischargeResistor", 3, "Field Discharge Resistor (ohms):", C::Number, 5),
        text("edtSecondaryResistance", 3, "Secondary Resistance (ohms):", C::Number, 5),
        text("edtRpm", 3, "RPM:", C::Number, 5),
        text("edtFrame", 3, "Frame:", C::Printable, 10),
        memo("memOtherInfo", 3, "Other Info:", 70),
        text("edtFreq", 3, "FREQ:", C::Number, 5),
        text("edtKvaCode", 3, "KVA Code:", C::Printable, 10),
        text("edtLoadType", 4, "Type of driven load:", C::Printable, 50),
        text("edtEquipmentMfgr", 4, "Mfgr. of driven equipment:", C::Printable, 15),
        text("edtEquipmentModel", 4, "Model #:", C::Printable, 15),
        text("edtEquipmentSerial", 4, "Serial #:", C::Printable, 15),
        check("chkUtilityPower", 5, "Utility Power"),
        text("edtTransformerRating", 5, "Transformer Rating (kVA):", C::Number, 5),
        check("chkGeneratorPower", 5, "Generator Power"),
        text("edtGeneratorRating", 5, "Generator Rating (kW):", C::Number, 5),
        text("edtCableToStarter", 5, "Power cable run from source to starter (FT. approx):", C::Number, 5),
        text("edtCableToMotor", 5, "Power cable run from starter to motor (FT. approx):", C::Number, 5),
        check("chkCapacitors", 5,
              "Power Factor / Surge Capacitors moved to line side of solid state starter or removed."),
        para("fmvDanger", 5, kDangerText, K::Warning),
        check("chkVisualInspection", 6, "Visual Unit Inspection"),
        check("chkLocation", 6, "Acceptable Location"),
        check("chkConnections", 6, "Proper Connections (Power & Control)"),
        check("chkProcedures", 6, "Startup procedures followed"),
        check("chkAdjustments", 6, "Proper Adjustments Made"),
        check("chkSuccessfulStart", 6, "Successful Start / Ramp / Run"),
        text("edtCompletedBy", 6, "Name of person completing this report:", C::Printable, 30),
        para("fmvGeneral", 7, kGeneralText),
        para("fmvOnSite", 8, kOnSiteText),
        para("fmvStartupService", 9, kStartupServiceText),
    };
    // The vector is built once and kept, so pointers from WarrantyFieldNamed stay valid after the
    // call.
    return fields;
}

const WarrantyField* WarrantyFieldNamed(const QString& name)
{
    // The match is case-insensitive and returns the first match, or nullptr if none matches.
    for (const WarrantyField& f : WarrantyFields())
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList EmptyRequiredFields(const WarrantyValues& values)
{
    QStringList empty;
    // Only Text fields are tested. Trimming makes whitespace count as empty. Names come back in
    // table order.
    for (const WarrantyField& f : WarrantyFields())
        if (f.required && f.kind == WarrantyKind::Text && values.value(f.name).trimmed().isEmpty())
            empty << f.name;
    return empty;
}

WarrantySettingsLines BuildWarrantySettings(const ParameterTable& table, Prompter& prompter)
{
    WarrantySettingsLines l;
    // The mode column chooses the pick-list text shown as the value.
    const int mode = table.state().ControlModeColumn;
    QString previousKey;
    bool first = true;
    for (int n = 1; n <= table.count(); ++n) {
        const PRM_REC* r = table.row(n);
        // Continuation rows add no line at all.
        if (r->IsContinuation)
            continue;
        const QString key = PageKey(*r);
        // A heading row comes before the first row and each change of page key. The other three
        // lists get blanks so every index stays aligned, and heading marks the row.
        if (first || key != previousKey) {
            l.parm << QStringLiteral("<b><u>%1</u></b>").arg(PageTitle(key));
            l.valu << QString();
            l.unit << QString();
            l.info << QString();
            l.heading.push_back(true);
            previousKey = key;
            first = false;
        }
        l.parm << r->Title;
        l.heading.push_back(false);
        // Numeric rows show value and units. Pick lists show the text in the mode with the read
        // text under info. Any other class leaves all three blank.
        if (isNumericClass(r->EDIT_TYPE)) {
            l.valu << ParameterValueText(table, n, ReadColumn);
            l.unit << ParameterUnitsText(table, n, ReadColumn);
            l.info << QStringLiteral("-");
        } else if (IsPickListClass(r->EDIT_TYPE)) {
            const QString own = ParameterValueText(table, n, ReadColumn);
            l.valu << ListTextInMode(table, n, table.GetValue(n, ReadColumn), mode, own, prompter);
            l.unit << QStringLiteral("-");
            l.info << own;
        } else {
            l.valu << QString();
            l.unit << QString();
            l.info << QString();
        }
    }
    return l;
}

report::Report WarrantyReport(const WarrantyValues& values, const WarrantySettingsLines& settings,
                              const QDateTime& printedAt)
{
    using namespace report;
    Report r;
    r.title = warrmsg::Caption;
    r.printedAt = printedAt;
    r.footerText = kPostalAddress;
    r.pageNumberFormat = warrmsg::PageNumberFormat;

    // Page 1: the form's sections with their fields, then the maker's office block.
    const QStringList& sections = WarrantySections();
    for (int s = 0; s < kWarrantyReportSections; ++s) {
        ReportFieldGroup& g = r.addFieldBlock(QStringLiteral("section%1").arg(s),
                                              s == 0 ? QStringLiteral("Starter") : sections[s], s == 3 ? 2 : 1);
        for (const WarrantyField& f : WarrantyFields()) {
            // Paragraphs are left out of the report. Warnings print their text with no label.
            if (f.section != s || f.kind == WarrantyKind::Paragraph)
                continue;
            if (f.kind == WarrantyKind::Warning) {
                g.addField(f.name, QString(), RichText::plain(f.label));
                continue;
            }
            // A check box prints its caption as the label and "x" when ticked.
            QString label = f.label;
            // The unlabelled option group prints as "Rotor:".
            if (f.kind == WarrantyKind::Options && label.isEmpty())
                label = QStringLiteral("Rotor:");
            g.addField(f.name, label, RichText::plain(values.value(f.name)));
        }
    }
    ReportFieldGroup& office = r.addFieldBlock(QStringLiteral("office"), warrmsg::OfficeSection, 1);
    // Each office field has the label as both name and caption, and a single space as its value.
    for (const char* label : {"Date Shipped:", "Comments:", "Commissioning/ Start-up performed by (Name):", "Company:",
                              "Signature:", "Expiration Date:", "Approved by:"})
        office.addField(QString::fromLatin1(label), QString::fromLatin1(label), RichText::plain(QStringLiteral(" ")));

    // Page 2: the starter's settings by page.
    r.addPageBreak();
    // The settings title is followed by the report's printed time.
    r.addText(QStringLiteral("settingsTitle"), QString(),
              RichText::markup(QStringLiteral("<b>%1</b>   %2").arg(warrmsg::SettingsTitle, r.printedAtText())));
    ReportTable& t = r.addTable(QStringLiteral("settings"));
    t.addColumn(QStringLiteral("parm"), QStringLiteral("Parameter"), 3.2);
    t.addColumn(QStringLiteral("valu"), QStringLiteral("ZRV Setting"), 2.2);
    t.addColumn(QStringLiteral("unit"), QStringLiteral("Units"), 0.9);
    t.addColumn(QStringLiteral("info"), QStringLiteral("ZRV Setting Information"), 1.7);
    for (int k = 0; k < settings.count(); ++k) {
        // Heading rows carry bold, underlined markup from BuildWarrantySettings, so only they are
        // rendered as markup.
        if (settings.heading[static_cast<std::size_t>(k)]) {
            t.addHeading(RichText::markup(settings.parm[k]));
            continue;
        }
        // Titles and values are the catalogue's texts, never markup.
        t.addLine()
            .set(QStringLiteral("parm"), RichText::plain(settings.parm[k]))
            .set(QStringLiteral("valu"), RichText::plain(settings.valu.value(k)))
            .set(QStringLiteral("unit"), RichText::plain(settings.unit.value(k)))
            .set(QStringLiteral("info"), RichText::plain(settings.info.value(k)));
    }
    return r;
}

QString WarrantyMailSubjectText(const WarrantyValues& v)
{
    // The subject takes only the serial number.
    return warrmsg::MailSubject.arg(v.value(QStringLiteral("edtSerial")));
}

QString WarrantyMailBodyText(const WarrantyValues& v)
{
    // The arguments fill placeholders %1 to %5 in this order: company, contact, startup date,
    // model, serial.
    return warrmsg::MailBody.arg(v.value(QStringLiteral("edtCompany")), v.value(QStringLiteral("edtContact")),
                                 v.value(QStringLiteral("dtpStartup")), v.value(QStringLiteral("edtModel")),
                                 v.value(QStringLiteral("edtSerial")));
}

} // namespace zrv
