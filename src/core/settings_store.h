#pragma once
// TReg: the program's per-user settings store. Values live under registry-style key paths
// ("SOFTWARE\QUELLARIN\ZRV\SETUP"), a section ("PRG") and a value name ("L1A"), always as text:
// Booleans "1"/"0", integers in decimal. Reads never fail: a missing or unreadable value gives the
// caller's default. Writes never report: a refused write leaves the old value in force.
//
// Backed by one INI file per user (QSettings), the key path and section forming nested groups.
// The file is private to the user (mode 0600): it holds user names and password hashes.
#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

namespace zrv {

// Setting descriptors: a setting's name and default (and range) kept in one constant.
struct TKeyValueSettings_Boolean {
    bool DefaultValue = false;
    QString KeyName;
};
struct TKeyValueSettings_Integer {
    std::int32_t DefaultValue = 0;
    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    QString KeyName;
};
struct TKeyValueSettings_String {
    QString DefaultValue;
    QString KeyName;
};

// The program's key paths.
inline const QString kSetupKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\SETUP");
inline const QString kComSettingsKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\COM\\SETTINGS");
inline const QString kMonitorSettingsKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\MON\\SETTINGS");
inline const QString kScaleSettingsKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\SCL\\SETTINGS");
inline const QString kTrendSettingsKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\OSC\\SETTINGS");
inline const QString kMenuKeyPath = QStringLiteral("SOFTWARE\\QUELLARIN\\ZRV\\MENU");

class TReg {
public:
    enum TRoot { rHKEY_CURRENT_USER, rHKEY_LOCAL_MACHINE };

    // The user's settings file: $ZRV_SETTINGS_FILE when set (tests, portable installs), else
    // QUELLARIN/zrv-terva.ini in the user's configuration folder.
    explicit TReg(const QString& path = QString());
    // A store on an explicit INI file.
    TReg(const QString& path, const QString& iniFile);
    ~TReg();
    TReg(const TReg&) = delete;
    TReg& operator=(const TReg&) = delete;

    static QString defaultFileName();
    QString fileName() const;

    // Key path below the root, e.g. "SOFTWARE\QUELLARIN\ZRV\SETUP".
    QString Path() const { return m_Path; }
    void setPath(const QString& path) { m_Path = path; }
    // Sub-key used by Open.
    QString Section() const { return m_Section; }
    void setSection(const QString& section) { m_Section = section; }
    // Only the per-user root exists in this store; the setting is kept for callers that name it.
    TRoot Root() const { return m_Root; }
    void setRoot(TRoot root) { m_Root = root; }

    // True when Path\Section exists (holds any value); never creates it.
    bool Open();
    void Close();
    bool isOpen() const { return m_open; }

    bool ReadBoolean(const QString& section, const QString& keyName, bool defaultValue) const;
    bool ReadBoolean(const QString& section, const TKeyValueSettings_Boolean& setting) const;
    void WriteBoolean(const QString& section, const QString& keyName, bool keyValue);
    void WriteBoolean(const QString& section, const TKeyValueSettings_Boolean& setting, bool keyValue);

    std::int32_t ReadInteger(const QString& section, const QString& keyName, std::int32_t defaultValue) const;
    // Clamped to minValue..maxValue.
    std::int32_t ReadInteger(const QString& section, const QString& keyName, std::int32_t defaultValue,
                             std::int32_t minValue, std::int32_t maxValue) const;
    std::int32_t ReadInteger(const QString& section, const TKeyValueSettings_Integer& setting) const;
    QString ReadIntegerAsString(const QString& section, const QString& keyName, std::int32_t defaultValue,
                                std::int32_t minValue, std::int32_t maxValue) const;
    QString ReadIntegerAsString(const QString& section, const TKeyValueSettings_Integer& setting) const;

    void WriteInteger(const QString& section, const QString& keyName, std::int32_t keyValue);
    void WriteInteger(const QString& section, const QString& keyName, std::int32_t keyValue, std::int32_t minValue,
                      std::int32_t maxValue);
    void WriteInteger(const QString& section, const TKeyValueSettings_Integer& setting, std::int32_t keyValue);
    // Writes only when keyValue is a whole number (then clamped); otherwise nothing.
    void WriteIntegerAsString(const QString& section, const QString& keyName, const QString& keyValue,
                              std::int32_t minValue, std::int32_t maxValue);
    void WriteIntegerAsString(const QString& section, const TKeyValueSettings_Integer& setting,
                              const QString& keyValue);

    QString ReadString(const QString& section, const QString& keyName, const QString& defaultValue) const;
    QString ReadString(const QString& section, const TKeyValueSettings_String& setting) const;
    void WriteString(const QString& section, const QString& keyName, const QString& keyValue);
    void WriteString(const QString& section, const TKeyValueSettings_String& setting, const QString& keyValue);

    // Whether Path\section holds keyName at all.
    bool ValueExists(const QString& section, const QString& keyName) const;
    // Removes keyName from Path\section and writes the file at once (a secret that must leave
    // the file should not wait for the next sync).
    void DeleteValue(const QString& section, const QString& keyName);

    // Parses a stored whole number the way every read does (decimal, optional sign, blanks around).
    static bool parseWholeNumber(const QString& text, std::int32_t& out);
    // QSettings group of Path + "\" + section: backslashes become group separators, doubled or
    // trailing ones are dropped ("SOFTWARE/QUELLARIN/ZRV/SETUP/PRG").
    QString groupOf(const QString& section) const;

private:
    // The raw text stored under Path\section\keyName, or nothing.
    bool readText(const QString& section, const QString& keyName, QString& out) const;
    void writeText(const QString& section, const QString& keyName, const QString& text);
    // Makes sure the file exists with mode 0600 before QSettings first writes it.
    void prepareWrite();

    std::unique_ptr<QSettings> m_settings;
    QString m_Path;
    QString m_Section;
    TRoot m_Root = rHKEY_CURRENT_USER;
    bool m_open = false;
    bool m_prepared = false;
};

} // namespace zrv
