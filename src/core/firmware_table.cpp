/*
 * Builds the firmware and model catalogues and decodes the firmware code a starter reports.
 * fillBuiltIn clears the firmware rows and adds indices 0 to 14 in order, so each row's Num equals
 * its position. addCustomRows appends 15 and 16 and needs fillBuiltIn to have run first for those
 * to land at positions 15 and 16. ModelTable holds a single row that AddModelRow replaces, and its
 * lookups use 1-based positions with 0 meaning none. DecodeFirmwareCode turns a code into the
 * hundredths that versionText formats.
 */
#include "firmware_table.h"

#include "errors.h"

namespace zrv {

// The sign is split off so both halves use the magnitude: 746 gives "7.46", 5 gives "0.05" and -5
// gives "-0.05".
QString versionText(int hundredths)
{
    const bool negative = hundredths < 0;
    const int mag = negative ? -hundredths : hundredths;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(mag / 100) + u'.'
        + QString::number(mag % 100).rightJustified(2, u'0');
}

void FirmwareTable::AddFirmwareRow(int index, std::int32_t flashNumber, const QString& listText,
                                   const QString& displayText, const QString& controlBoard, bool unit1000V)
{
    // The count is checked before the index. Once 17 rows exist, every call throws, even one whose
    // index would only replace an existing row.
    if (count() + 1 > kMaxFirmwareRows)
        throw CatalogueBuildError(QStringLiteral("Maximum number of flash versions exceeded."));
    if (index < 0 || index >= kMaxFirmwareRows)
        throw CatalogueBuildError(QStringLiteral("Invalid flash version index."));
    FLASH_REC r;
    r.Num = static_cast<std::uint8_t>(index);
    r.FlashNum = flashNumber;
    r.FlashStr = listText;
    // An empty display text falls back to the list text.
    r.FlashVersionDisplay = displayText.isEmpty() ? listText : displayText;
    r.FlashDivider = 0;
    r.strControlboardVersion = controlBoard;
    r.boolUnit1500V = unit1000V;
    // An index below count replaces that row. Any other valid index appends at the end, so Num
    // matches the position only when indices arrive in order, as fillBuiltIn and addCustomRows
    // pass them.
    if (index < count())
        m_rows[static_cast<std::size_t>(index)] = r;
    else
        m_rows.push_back(r);
}

void FirmwareTable::fillBuiltIn()
{
    m_rows.clear();
    const QString ds1 = QStringLiteral("DS1"), ds2 = QStringLiteral("DS2");
    // Row 0 has flash number 0, list text "Standard Firmware (6.86 - 6.96)" and display "6.86 -
    // 6.96".
    AddFirmwareRow(0, 0,
                   QStringLiteral("Standard Firmware (%p1% - %p2%)")
                       .replace(QLatin1String("%p1%"), versionText(686))
                       .replace(QLatin1String("%p2%"), versionText(696)),
                   versionText(686) + QStringLiteral(" - ") + versionText(696), ds1, false);
    AddFirmwareRow(1, 35, QStringLiteral("%p1% Firmware (1000V)").replace(QLatin1String("%p1%"), versionText(335)),
                   versionText(335), ds1, true);
    // These twelve pairs fill indices 2 to 13. The last, {46, 746}, becomes row 13 "7.46 Firmware"
    // with flash number 46, the values kLatestStandardFirmwareRow and kLatestStandardFlashNumber
    // name.
    const struct {
        int flash;
        int version;
    } plain[] = {{86, 686}, {88, 688}, {96, 696}, {12, 712}, {20, 720}, {26, 726},
                 {28, 728}, {30, 730}, {32, 732}, {34, 734}, {36, 736}, {46, 746}};
    int index = 2;
    for (const auto& p : plain) {
        AddFirmwareRow(index++, p.flash, QStringLiteral("%p1% Firmware").replace(QLatin1String("%p1%"), versionText(p.version)),
                       versionText(p.version), ds1, false);
    }
    // Row 14 is the only built-in row on the DS2 board, with flash number 830 shown as "8.30".
    AddFirmwareRow(14, 830, versionText(830) + QStringLiteral(" Firmware"), versionText(830), ds2, false);
}

void FirmwareTable::addCustomRows()
{
    // After fillBuiltIn the count is 15, so the first call adds both rows. A second call sees 17
    // and returns, which keeps repeated calls harmless.
    if (count() > 15)
        return;
    AddFirmwareRow(15, 1742, versionText(1742) + QStringLiteral(" Firmware"), versionText(1742), QStringLiteral("DS2"), false);
    AddFirmwareRow(16, 1744, versionText(1744) + QStringLiteral(" Firmware"), versionText(1744), QStringLiteral("DS2"), false);
}

const FLASH_REC* FirmwareTable::row(int index) const
{
    return (index >= 0 && index < count()) ? &m_rows[static_cast<std::size_t>(index)] : nullptr;
}

int FirmwareTable::findFlashNumber(std::int32_t flashNumber) const
{
    for (int i = 0; i < count(); ++i)
        if (m_rows[static_cast<std::size_t>(i)].FlashNum == flashNumber)
            return i;
    return -1;
}

void ModelTable::AddModelRow(int index, TInvNum range, const QString& name, const QString& displayName)
{
    // Only index 1 is accepted. assign(1, r) then replaces the whole table, so it never holds more
    // than one model.
    if (index != 1)
        throw CatalogueBuildError(QStringLiteral("Invalid device model index."));
    INVERTER_REC r;
    r.Num = static_cast<std::uint8_t>(index);
    r.InvNum = range;
    r.InvStr = name;
    r.InvStrDisp = displayName;
    m_rows.assign(1, r);
}

void ModelTable::fillBuiltIn()
{
    AddModelRow(1, TInvNum{0, 0}, QStringLiteral("ZRV Plus"), QStringLiteral("ZRV"));
}

const INVERTER_REC* ModelTable::row(int position) const
{
    // Positions are 1-based. The fallback 0 that modelName passes yields nullptr, and so
    // "UNKNOWN".
    return (position >= 1 && position <= count()) ? &m_rows[static_cast<std::size_t>(position - 1)] : nullptr;
}

int ModelTable::findModel(int modelNumber, int fallback) const
{
    // Both ends of the range are inclusive. The built-in model covers only model number 0, so
    // findModel(0, 0) returns 1 and any other number returns the fallback.
    for (int i = 0; i < count(); ++i) {
        const TInvNum& n = m_rows[static_cast<std::size_t>(i)].InvNum;
        if (modelNumber >= n.Minimum && modelNumber <= n.Maximum)
            return i + 1;
    }
    return fallback;
}

QString ModelTable::modelName(int modelNumber) const
{
    const INVERTER_REC* r = row(findModel(modelNumber, 0));
    return r ? r->InvStr : QStringLiteral("UNKNOWN");
}

QString ModelTable::modelDisplayName(int modelNumber) const
{
    const INVERTER_REC* r = row(findModel(modelNumber, 0));
    return r ? r->InvStrDisp : QStringLiteral("UNKNOWN");
}

int ModelTable::modelNumberOfName(const QString& name) const
{
    // A name match returns the range minimum. The "QL-ZRV" alias is tried only after no InvStr
    // matched, and with the built-in row it also gives 0.
    for (const INVERTER_REC& r : m_rows)
        if (r.InvStr.compare(name, Qt::CaseInsensitive) == 0)
            return r.InvNum.Minimum;
    if (name.compare(QLatin1String("QL-ZRV"), Qt::CaseInsensitive) == 0 && !m_rows.empty())
        return m_rows.front().InvNum.Minimum;
    return -1;
}

// The model number is ignored; every model gets the member defaults of ModelDefaults.
ModelDefaults ModelTable::defaults(int) const { return ModelDefaults{}; }

// The code splits into a major part m = code / 100 and a minor part c = code % 100. The minor
// part, not m, picks between 6.xx and 7.xx: code 46 (m 0) and 746 both give 746 with flash 46,
// while 686 gives 686 with flash 86. For m 3, only c 35 means 3.35; other minors stand alone, so
// 312 gives 12, that is "0.12". For m 8 and 17 the version and flash number are the code itself,
// so 1742 gives "17.42" with flash 1742. Negative codes and any other major part return the
// default, marked not valid.
DecodedFirmware DecodeFirmwareCode(int code)
{
    DecodedFirmware d;
    if (code < 0)
        return d;
    const int m = code / 100, c = code % 100;
    if (m != 0 && m != 3 && m != 6 && m != 7 && m != 8 && m != 17)
        return d;
    d.valid = true;
    int v;
    if (m > 7)
        v = (m == 17) ? 1700 + c : code;
    else if (m == 3)
        v = (c == 35) ? 335 : c;
    else
        v = (c >= 10 && c <= 50) ? 700 + c : 600 + c;
    d.versionHundredths = v;
    d.versionText = versionText(v);
    d.flashNumber = (m == 8 || m == 17) ? code : c;
    return d;
}

} // namespace zrv
