// The warranty logic: typing classes, the required fields, page 2's settings lines from the
// starter's values, and the mail's subject and text.
#include "overview_table.h"
#include "project.h"
#include "scripted_prompter.h"
#include "value_presentation.h"
#include "warranty.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zrv;
using zrv::test::ScriptedPrompter;

namespace {

// The cases below pass a length limit of 0, and the full kept text comes back each time; the last
// check uses a limit of 5.
TEST(WarrantyTyping, EachClassKeepsOnlyItsCharacters)
{
    // Each case pairs a typing class with what the user typed and what should survive the filter.
    // For example, Number keeps digits and '.' but drops 'a' and ',', so "a1,2" becomes "12".
    // Phone keeps '+', spaces, brackets, '-' and 'x', but drops '/' and the letters a, b and c.
    struct Case {
        WarrantyClass cls;
        const char* typed;
        const char* kept;
    } cases[] = {
        {WarrantyClass::Number, "12.5", "12.5"},
        {WarrantyClass::Number, "a1,2", "12"},
        {WarrantyClass::Phone, "+1 (555) 010-99 x12", "+1 (555) 010-99 x12"},
        {WarrantyClass::Phone, "555/abc", "555"},
        {WarrantyClass::Letters, "Ohio 1", "Ohio"},
        {WarrantyClass::AlphaNum, "A-12 b", "A12b"},
        {WarrantyClass::Printable, "ZRV~!\u00e9\u20ac\t", "ZRV~!"},
        {WarrantyClass::None, "abc", ""},
    };
    // The typed text is decoded as UTF-8, so the accented letter and the euro sign in the
    // Printable case arrive as real characters. The Printable class drops them along with the tab.
    // Streaming c.typed names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(WarrantyFilterText(c.cls, QString::fromUtf8(c.typed), 0), QString::fromUtf8(c.kept)) << c.typed;
    // With a limit of 5, the seven digits are cut to their first five.
    EXPECT_EQ(WarrantyFilterText(WarrantyClass::Number, QStringLiteral("1234567"), 5), QStringLiteral("12345"));
}

TEST(WarrantyForm, TheFieldTableHoldsTheFormsRules)
{
    // Fields are found by their control name. A null result stops the test before the dereferences
    // below.
    const WarrantyField* zip = WarrantyFieldNamed(QStringLiteral("edtZip"));
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->label, QStringLiteral("Zip Code:"));
    EXPECT_EQ(zip->cls, WarrantyClass::Number);
    EXPECT_EQ(zip->maxLength, 15);
    // Labels of the required fields are gathered in table order. The expectation pins exactly two
    // required fields, model then serial.
    QStringList required;
    for (const WarrantyField& f : WarrantyFields())
        if (f.required)
            required << f.label;
    EXPECT_EQ(required, (QStringList{QStringLiteral("Model #:"), QStringLiteral("Serial #:")}));
    // The last section title holds the trademark sign as a real character. The loop after it
    // checks that no label still holds the literal "%trade%" text.
    EXPECT_EQ(WarrantySections().last(), QStringLiteral("Warranty Registration - Quellarin\u2122 Start-up Service"));
    for (const WarrantyField& f : WarrantyFields())
        EXPECT_FALSE(f.label.contains(QStringLiteral("%trade%"))) << f.name.toStdString();
}

TEST(WarrantyForm, OnlyTheRequiredFieldsBlockTheOutput)
{
    // An empty value map reports both required fields as missing, by control name, model before
    // serial.
    WarrantyValues v;
    EXPECT_EQ(EmptyRequiredFields(v), (QStringList{QStringLiteral("edtModel"), QStringLiteral("edtSerial")}));
    v[QStringLiteral("edtModel")] = QStringLiteral("ZRV-400");
    // A value of only spaces still counts as empty, so the serial field keeps blocking.
    v[QStringLiteral("edtSerial")] = QStringLiteral("  ");
    EXPECT_EQ(EmptyRequiredFields(v), QStringList{QStringLiteral("edtSerial")});
    v[QStringLiteral("edtSerial")] = QStringLiteral("A123");
    EXPECT_TRUE(EmptyRequiredFields(v).isEmpty()); // an empty "Company Name:" does not block
}

TEST(WarrantyForm, TheMailNamesTheSerialNumberAndTheFormsFields)
{
    WarrantyValues v;
    v[QStringLiteral("edtSerial")] = QStringLiteral("A123");
    v[QStringLiteral("edtCompany")] = QStringLiteral("Acme Water");
    v[QStringLiteral("edtContact")] = QStringLiteral("J. Doe");
    // The startup date is stored as plain text and appears in the body unchanged.
    v[QStringLiteral("dtpStartup")] = QStringLiteral("3/7/25");
    v[QStringLiteral("edtModel")] = QStringLiteral("ZRV-400");
    EXPECT_EQ(WarrantyMailSubjectText(v), QStringLiteral("ZRV Series : Warranty Registration for Serial Number: A123"));
    // Body lines are separated by lone carriage returns, with a blank line after the opening
    // sentence. The order is company, contact, startup date, model and serial, whatever order the
    // values were inserted in.
    EXPECT_EQ(WarrantyMailBodyText(v),
              QStringLiteral("Please find attached the warranty registration for the ZRV\r\rCompany: Acme Water\r"
                             "Contact Name: J. Doe\rStartup Date: 3/7/25\rModel: ZRV-400\rSerial #: A123"));
}

TEST(WarrantyForm, TheMailboxIsASettingWithOneDefault)
{
    // A fresh temporary directory means the ini file does not exist yet, so the first read falls
    // back to the default mailbox.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zrv.ini"));
    EXPECT_EQ(WarrantyMailbox(ini), kDefaultWarrantyMailbox);
    {
        // The writer is scoped so that it ends before the second read, which must then return the
        // stored address instead of the default.
        TReg reg(kSetupKeyPath, ini);
        reg.WriteString(kWarrantySection, kWarrantyMailboxSetting, QStringLiteral("service@plant.example"));
    }
    EXPECT_EQ(WarrantyMailbox(ini), QStringLiteral("service@plant.example"));
}

TEST(WarrantySettings, PagesGetHeadingsAndContinuationRowsStayOut)
{
    Project project;
    ParameterTable& t = project.parameters;
    ScriptedPrompter prompter;
    // The starter's values differ from the defaults in one row, so page 2 shows what was read.
    const int fla = t.roleRow(deiMotorFla);
    // A row number of 0 or less would mean the FLA role has no row, which the assertion rejects.
    ASSERT_GT(fla, 0);
    // Copying every default into the read column makes all rows match their defaults, so only the
    // FLA row, set to 123 next, differs.
    for (int n = 1; n <= t.count(); ++n)
        t.SetValue(n, ReadColumn, t.GetValue(n, DefaultColumn), false);
    t.SetValue(fla, ReadColumn, fx(123), false);

    const WarrantySettingsLines l = BuildWarrantySettings(t, prompter);
    // The four column lists must run parallel, one entry per output line, or indexing by line
    // below would read cells of different lines.
    ASSERT_EQ(l.parm.size(), l.valu.size());
    ASSERT_EQ(l.parm.size(), l.unit.size());
    ASSERT_EQ(l.parm.size(), l.info.size());
    // This counts the expected lines. Each non-continuation row gives one line, plus a heading
    // whenever the page key changes. For example, rows on pages A, A, B give three rows and two
    // headings, five lines.
    int rows = 0, pages = 0;
    QString previousKey;
    for (int n = 1; n <= t.count(); ++n) {
        if (t.row(n)->IsContinuation)
            continue;
        if (rows == 0 || PageKey(*t.row(n)) != previousKey)
            ++pages;
        previousKey = PageKey(*t.row(n));
        ++rows;
    }
    EXPECT_EQ(l.count(), rows + pages);
    EXPECT_TRUE(l.heading[0]);
    // The first line is a heading: row 1's page title wrapped in bold and underline tags. Heading
    // lines leave value, unit and info empty.
    EXPECT_EQ(l.parm[0], QStringLiteral("<b><u>%1</u></b>").arg(PageTitle(PageKey(*t.row(1)))));
    EXPECT_TRUE(l.valu[0].isEmpty() && l.unit[0].isEmpty() && l.info[0].isEmpty());
    // The FLA line is found by its title in the parm column. Its value text must equal the read
    // column's formatted value and contain 123, and its info column shows "-".
    const int line = static_cast<int>(l.parm.indexOf(t.row(fla)->Title));
    ASSERT_GE(line, 0);
    EXPECT_EQ(l.valu[line], ParameterValueText(t, fla, ReadColumn));
    EXPECT_TRUE(l.valu[line].contains(QStringLiteral("123")));
    EXPECT_EQ(l.info[line], QStringLiteral("-"));
}

TEST(WarrantyReport, PageOneHoldsTheFormAndPageTwoTheSettings)
{
    WarrantyValues v;
    v[QStringLiteral("edtSerial")] = QStringLiteral("A123");
    v[QStringLiteral("chkLocation")] = QStringLiteral("x");
    WarrantySettingsLines s;
    s.parm << QStringLiteral("<b><u>Motor</u></b>") << QStringLiteral("Motor FLA");
    s.valu << QString() << QStringLiteral("123");
    s.unit << QString() << QStringLiteral("A");
    s.info << QString() << QStringLiteral("-");
    s.heading = {true, false};
    report::Report r = WarrantyReport(v, s);
    EXPECT_EQ(r.title, QStringLiteral("ZRV Extended Warranty Program"));
    EXPECT_EQ(r.pageNumberFormat, QStringLiteral("Page [Page#]/[TotalPages#]"));
    ASSERT_TRUE(r.field(QStringLiteral("edtSerial")));
    EXPECT_EQ(r.field(QStringLiteral("edtSerial"))->value.plainText(), QStringLiteral("A123"));
    EXPECT_EQ(r.field(QStringLiteral("chkLocation"))->value.plainText(), QStringLiteral("x"));
    EXPECT_TRUE(r.field(QStringLiteral("Approved by:")));
    const report::ReportTable* t = r.table(QStringLiteral("settings"));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->lines.size(), 2u);
    EXPECT_TRUE(t->lines[0].heading);
    EXPECT_EQ(t->lines[1].get(QStringLiteral("valu")).plainText(), QStringLiteral("123"));
}

} // namespace
