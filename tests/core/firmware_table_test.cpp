/*
 * Tests the firmware catalogue, the decoding of numeric firmware codes into version text and flash
 * number, and the model catalogue's lookups and defaults. Tables start empty, are filled by
 * fillBuiltIn and can be extended by addCustomRows. The row-adding methods reject a bad index or a
 * full table by throwing CatalogueBuildError with a fixed message.
 */
#include "errors.h"
#include "firmware_table.h"

#include <gtest/gtest.h>

using namespace zrv;

TEST(FirmwareCode, DecodesVersionAndFlashNumber)
{
    FirmwareTable fw;
    fw.fillBuiltIn();
    fw.addCustomRows();
    // row is the index findFlashNumber should return after built-in and custom rows are loaded,
    // and -1 skips that lookup. For invalid codes only the valid flag is compared.
    const struct {
        int code;
        bool valid;
        const char* version;
        int flash;
        int row;
    } cases[] = {
        {746, true, "7.46", 46, 13}, {686, true, "6.86", 86, 2},   {335, true, "3.35", 35, 1},
        {830, true, "8.30", 830, 14}, {1742, true, "17.42", 1742, 15}, {712, true, "7.12", 12, 5},
        {696, true, "6.96", 96, 4},  {650, true, "7.50", 50, -1}, {0, true, "6.00", 0, 0},
        {950, false, "", 0, -1},     {120, false, "", 0, -1},      {-5, false, "", 0, -1},
    };
    // Example: 746 decodes to "7.46" with flash number 46, found at row 13. 830 and 1742 keep the
    // whole code as their flash number.
    for (const auto& c : cases) {
        const DecodedFirmware d = DecodeFirmwareCode(c.code);
        EXPECT_EQ(d.valid, c.valid) << c.code;
        if (!c.valid)
            continue;
        EXPECT_EQ(d.versionText, QString::fromLatin1(c.version)) << c.code;
        EXPECT_EQ(d.flashNumber, c.flash) << c.code;
        if (c.row >= 0) {
            EXPECT_EQ(fw.findFlashNumber(d.flashNumber), c.row) << c.code;
        }
    }
}

TEST(FirmwareTable, BuiltInRowsAndTexts)
{
    FirmwareTable fw;
    fw.fillBuiltIn();
    // The built-in table has 15 rows, indexes 0 to 14. Flash number 1742 is only found once custom
    // rows are added.
    ASSERT_EQ(fw.count(), 15);
    EXPECT_EQ(fw.row(0)->FlashStr, "Standard Firmware (6.86 - 6.96)");
    EXPECT_EQ(fw.row(0)->FlashVersionDisplay, "6.86 - 6.96");
    EXPECT_EQ(fw.row(1)->FlashStr, "3.35 Firmware (1000V)");
    EXPECT_TRUE(fw.row(1)->boolUnit1500V);
    EXPECT_EQ(fw.row(13)->FlashStr, "7.46 Firmware");
    EXPECT_EQ(fw.row(13)->FlashNum, 46);
    EXPECT_EQ(fw.row(14)->strControlboardVersion, "DS2");
    EXPECT_EQ(fw.findFlashNumber(1742), -1);
    // Repeating addCustomRows does not grow the table past 17 rows.
    fw.addCustomRows();
    fw.addCustomRows();
    EXPECT_EQ(fw.count(), 17);
    EXPECT_EQ(fw.row(16)->FlashVersionDisplay, "17.44");
}

TEST(FirmwareTable, ChecksIndexAndCount)
{
    FirmwareTable fw;
    try {
        // Index 17 is refused on an empty table, before any count check.
        fw.AddFirmwareRow(17, 1, "x", "", "DS1", false);
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Invalid flash version index.");
    }
    fw.fillBuiltIn();
    fw.addCustomRows();
    try {
        // After built-in and custom rows the table is full, so even index 16 fails, this time on
        // the count check.
        fw.AddFirmwareRow(16, 1, "x", "", "DS1", false);
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Maximum number of flash versions exceeded.");
    }
    FirmwareTable empty;
    // With an empty display argument, the list text is used as the display text.
    empty.AddFirmwareRow(0, 5, "List text", "", "DS1", false);
    EXPECT_EQ(empty.row(0)->FlashVersionDisplay, "List text");
}

TEST(ModelTable, LookupsAndNames)
{
    ModelTable m;
    m.fillBuiltIn();
    // Model number 0 is found at row 1, and unknown model 3 gives -1. Names are looked up
    // case-insensitively and also by "ql-zrv", but the display name "ZRV" is not accepted as a
    // name.
    EXPECT_EQ(m.findModel(0, -1), 1);
    EXPECT_EQ(m.findModel(3, -1), -1);
    EXPECT_EQ(m.modelName(0), "ZRV Plus");
    EXPECT_EQ(m.modelName(1), "UNKNOWN");
    EXPECT_EQ(m.modelDisplayName(0), "ZRV");
    EXPECT_EQ(m.modelDisplayName(9), "UNKNOWN");
    EXPECT_EQ(m.modelNumberOfName("zrv plus"), 0);
    EXPECT_EQ(m.modelNumberOfName("ql-zrv"), 0);
    EXPECT_EQ(m.modelNumberOfName("ZRV"), -1);
    try {
        m.AddModelRow(2, {}, "x", "x");
        FAIL();
    } catch (const CatalogueBuildError& e) {
        EXPECT_EQ(e.text(), "Invalid device model index.");
    }
    // Defaults are fixed-point values: service factor 1.15, line voltage 4160 and 1000 for the
    // 1000 V unit.
    const ModelDefaults d = m.defaults(0);
    EXPECT_EQ(d.ServiceFactor, fx(1.15));
    EXPECT_EQ(d.LineVoltage, fx(4160));
    EXPECT_EQ(d.LineVoltage1000V, fx(1000));
}
