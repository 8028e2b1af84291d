/*
 * Keeps the program's settings as text values in one INI file, through a QSettings object the
 * store owns for its whole life. Every public read goes through readText and every write through
 * writeText or DeleteValue, and each of them turns the store's key path, a section and a value
 * name into one slash-separated QSettings key with groupOf. The first change a store makes calls
 * prepareWrite once, so the file's mode is settled before QSettings writes it. Pending changes
 * reach the disk on Close, on DeleteValue, or when the store is destroyed.
 */
#include "settings_store.h"

#include "work_folder.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace zrv {

namespace {

// The maximum is checked first, so when minValue exceeds maxValue the result is minValue:
// clampTo(5, 10, 1) becomes 1, then 10.
std::int32_t clampTo(std::int32_t v, std::int32_t minValue, std::int32_t maxValue)
{
    if (v > maxValue)
        v = maxValue;
    if (v < minValue)
        v = minValue;
    return v;
}

// Splits a registry-style path ("A\B\" or "A/B") into its non-empty parts.
QStringList pathParts(const QString& path)
{
    QString p = path;
    // Backslashes become slashes first, so both separators split alike, and a doubled or trailing
    // separator adds no empty group.
    p.replace(u'\\', u'/');
    return p.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

QString TReg::defaultFileName()
{
    // An environment variable set to a non-empty path wins over the per-user location.
    const QString overridden = qEnvironmentVariable("ZRV_SETTINGS_FILE");
    if (!overridden.isEmpty())
        return overridden;
    // Only this object's file name is used: the INI path QSettings picks for that organisation and
    // application in the user's scope.
    const QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("QUELLARIN"),
                      QStringLiteral("zrv-terva"));
    return s.fileName();
}

// Delegates, so every store made without an explicit file works on the same default file.
TReg::TReg(const QString& path) : TReg(path, defaultFileName()) {}

TReg::TReg(const QString& path, const QString& iniFile)
    : m_Path(path)
{
    // The file holds user names and the access passwords' hashes: only its owner reads it. One
    // left readable by an older version is narrowed before anything is read from it.
    MakeFilePrivate(iniFile, false);
    m_settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

void TReg::prepareWrite()
{
    // QSettings replaces the file through a temporary copy that takes the old file's mode; a file
    // it made itself would get the umask's 0644, so the first write finds one made 0600 here.
    if (m_prepared)
        return;
    // Set before the call, so a store tries the mode change at most once, whatever that call does.
    m_prepared = true;
    MakeFilePrivate(m_settings->fileName(), true);
}

TReg::~TReg()
{
    // Writes out whatever this store changed and has not yet synced.
    m_settings->sync();
}

QString TReg::fileName() const { return m_settings->fileName(); }

QString TReg::groupOf(const QString& section) const
{
    // Joins the parts of the store's path and of the section: path A\B with section PRG gives
    // A/B/PRG, and an empty section gives the path's group alone.
    return (pathParts(m_Path) + pathParts(section)).join(u'/');
}

bool TReg::Open()
{
    const QString group = groupOf(m_Section);
    m_settings->beginGroup(group);
    // A group counts as existing when it holds either a value or a nested group, so a path whose
    // values all sit in sub-sections still opens.
    const bool exists = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    // Leaving the group restores the root, which the other methods rely on because every key they
    // build is absolute.
    m_settings->endGroup();
    m_open = exists;
    return exists;
}

void TReg::Close()
{
    m_open = false;
    m_settings->sync();
}

bool TReg::readText(const QString& section, const QString& keyName, QString& out) const
{
    // An empty name reads as missing, just as the write paths ignore it.
    if (keyName.isEmpty())
        return false;
    const QVariant v = m_settings->value(groupOf(section) + u'/' + keyName);
    // A missing key gives an invalid QVariant, which is reported as missing so that callers fall
    // back on their default.
    if (!v.isValid())
        return false;
    // An INI line edited by hand as a,b comes back as a list; it is still the one string a,b.
    if (v.typeId() == QMetaType::QStringList) {
        out = v.toStringList().join(u',');
        return true;
    }
    if (!v.canConvert<QString>())
        return false;
    out = v.toString();
    return true;
}

void TReg::writeText(const QString& section, const QString& keyName, const QString& text)
{
    if (keyName.isEmpty())
        return;
    // Other stores on the same file in this process see the value at once; it reaches the disk
    // on Close, when the store goes away, or when Qt syncs on its own. A refused write is ignored.
    prepareWrite();
    m_settings->setValue(groupOf(section) + u'/' + keyName, text);
}

bool TReg::parseWholeNumber(const QString& text, std::int32_t& out)
{
    bool ok = false;
    // Blanks around the number are dropped and base 10 is forced: " -12 " gives -12, while 12abc,
    // 0x10 or 1.5 fail and leave out unchanged.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    out = v;
    return true;
}

void TReg::DeleteValue(const QString& section, const QString& keyName)
{
    if (keyName.isEmpty())
        return;
    prepareWrite();
    m_settings->remove(groupOf(section) + u'/' + keyName);
    // Synced at once, unlike writeText, so the value is out of the file before the call returns.
    m_settings->sync();
}

bool TReg::ValueExists(const QString& section, const QString& keyName) const
{
    QString unused;
    // Exists means readable as text: a value QSettings cannot turn into a string counts as absent.
    return readText(section, keyName, unused);
}

bool TReg::ReadBoolean(const QString& section, const QString& keyName, bool defaultValue) const
{
    QString text;
    std::int32_t n = 0;
    if (!readText(section, keyName, text) || !parseWholeNumber(text, n))
        return defaultValue;
    // Any positive number is true: 1 or 7 give true, 0 or -1 give false, and text such as yes
    // gives the default.
    return n > 0;
}

bool TReg::ReadBoolean(const QString& section, const TKeyValueSettings_Boolean& setting) const
{
    return ReadBoolean(section, setting.KeyName, setting.DefaultValue);
}

void TReg::WriteBoolean(const QString& section, const QString& keyName, bool keyValue)
{
    writeText(section, keyName, keyValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TReg::WriteBoolean(const QString& section, const TKeyValueSettings_Boolean& setting, bool keyValue)
{
    WriteBoolean(section, setting.KeyName, keyValue);
}

std::int32_t TReg::ReadInteger(const QString& section, const QString& keyName, std::int32_t defaultValue) const
{
    QString text;
    std::int32_t n = 0;
    if (!readText(section, keyName, text) || !parseWholeNumber(text, n))
        return defaultValue;
    return n;
}

std::int32_t TReg::ReadInteger(const QString& section, const QString& keyName, std::int32_t defaultValue,
                               std::int32_t minValue, std::int32_t maxValue) const
{
    // The clamp applies to the default too, so a default outside minValue..maxValue comes back
    // clamped.
    return clampTo(ReadInteger(section, keyName, defaultValue), minValue, maxValue);
}

std::int32_t TReg::ReadInteger(const QString& section, const TKeyValueSettings_Integer& setting) const
{
    return ReadInteger(section, setting.KeyName, setting.DefaultValue, setting.MinValue, setting.MaxValue);
}

QString TReg::ReadIntegerAsString(const QString& section, const QString& keyName, std::int32_t defaultValue,
                                  std::int32_t minValue, std::int32_t maxValue) const
{
    return QString::number(ReadInteger(section, keyName, defaultValue, minValue, maxValue));
}

QString TReg::ReadIntegerAsString(const QString& section, const TKeyValueSettings_Integer& setting) const
{
    return QString::number(ReadInteger(section, setting));
}

void TReg::WriteInteger(const QString& section, const QString& keyName, std::int32_t keyValue)
{
    writeText(section, keyName, QString::number(keyValue));
}

void TReg::WriteInteger(const QString& section, const QString& keyName, std::int32_t keyValue,
                        std::int32_t minValue, std::int32_t maxValue)
{
    // Clamped before storing: writing 250 with a maximum of 100 stores 100.
    WriteInteger(section, keyName, clampTo(keyValue, minValue, maxValue));
}

void TReg::WriteInteger(const QString& section, const TKeyValueSettings_Integer& setting, std::int32_t keyValue)
{
    WriteInteger(section, setting.KeyName, keyValue, setting.MinValue, setting.MaxValue);
}

void TReg::WriteIntegerAsString(const QString& section, const QString& keyName, const QString& keyValue,
                                std::int32_t minValue, std::int32_t maxValue)
{
    std::int32_t n = 0;
    // Text that does not parse leaves the stored value as it was.
    if (parseWholeNumber(keyValue, n))
        WriteInteger(section, keyName, n, minValue, maxValue);
}

void TReg::WriteIntegerAsString(const QString& section, const TKeyValueSettings_Integer& setting,
                                const QString& keyValue)
{
    WriteIntegerAsString(section, setting.KeyName, keyValue, setting.MinValue, setting.MaxValue);
}

QString TReg::ReadString(const QString& section, const QString& keyName, const QString& defaultValue) const
{
    QString text;
    // A value stored as an empty string is still a value and is returned in place of the default.
    return readText(section, keyName, text) ? text : defaultValue;
}

QString TReg::ReadString(const QString& section, const TKeyValueSettings_String& setting) const
{
    return ReadString(section, setting.KeyName, setting.DefaultValue);
}

void TReg::WriteString(const QString& section, const QString& keyName, const QString& keyValue)
{
    writeText(section, keyName, keyValue);
}

void TReg::WriteString(const QString& section, const TKeyValueSettings_String& setting, const QString& keyValue)
{
    WriteString(section, setting.KeyName, keyValue);
}

} // namespace zrv
