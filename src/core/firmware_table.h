#pragma once
// The firmware versions and starter models the catalogue knows, and the decoding of the firmware
// code a starter reports.
#include "records.h"

#include <optional>
#include <vector>

namespace zrv {

inline constexpr int kMaxFirmwareRows = 17;
inline constexpr int kLastBuiltInFirmwareRow = 14;
inline constexpr int kLatestStandardFirmwareRow = 13;
inline constexpr int kLatestStandardFlashNumber = 46;

class FirmwareTable {
public:
    // Rows 0 to 14.
    void fillBuiltIn();
    // Rows 15 and 16 (custom mode); adding them twice is harmless.
    void addCustomRows();

    void AddFirmwareRow(int index, std::int32_t flashNumber, const QString& listText, const QString& displayText,
                        const QString& controlBoard, bool unit1000V);

    int count() const { return static_cast<int>(m_rows.size()); }
    int lastRow() const { return count() - 1; }
    const FLASH_REC* row(int index) const;
    // First row whose FlashNum equals flashNumber, or -1.
    int findFlashNumber(std::int32_t flashNumber) const;

private:
    std::vector<FLASH_REC> m_rows;
};

// "%p1%" with n hundredths shown with two decimals: 746 -> "7.46".
QString versionText(int hundredths);

// The eight per-model defaults the standard table uses.
struct ModelDefaults {
    fixed_t UnitMaximumCurrent = fx(200);
    fixed_t Value2 = fx(4160);
    fixed_t LineFrequency = fx(60);
    fixed_t LineVoltage = fx(4160);
    fixed_t LineVoltage1000V = fx(1000);
    fixed_t Value6 = fx(0.0003);
    fixed_t ServiceFactor = fx(1.15);
    fixed_t RangeUnitMaximumCurrent = fx(200);
};

class ModelTable {
public:
    void fillBuiltIn();
    void AddModelRow(int index, TInvNum range, const QString& name, const QString& displayName);

    int count() const { return static_cast<int>(m_rows.size()); }
    const INVERTER_REC* row(int position) const; // 1-based
    // 1-based position of the first model covering modelNumber, or fallback.
    int findModel(int modelNumber, int fallback) const;
    QString modelName(int modelNumber) const;        // InvStr or "UNKNOWN"
    QString modelDisplayName(int modelNumber) const; // InvStrDisp or "UNKNOWN"
    // Case-insensitive InvStr match; "QL-ZRV" names the first model; -1 otherwise.
    int modelNumberOfName(const QString& name) const;
    ModelDefaults defaults(int modelNumber) const;

private:
    std::vector<INVERTER_REC> m_rows;
};

struct DecodedFirmware {
    bool valid = false;      // the major part belongs to this series
    int versionHundredths = 0;
    QString versionText;     // "7.46"
    int flashNumber = 0;
};
DecodedFirmware DecodeFirmwareCode(int code);

} // namespace zrv
