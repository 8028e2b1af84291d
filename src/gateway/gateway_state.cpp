/*
 * Saves and restores what the gateway remembers about each node between runs: the newest
 * event-history record it published and the parameter snapshot of its last digest. NodeMemoryJson
 * and NodeMemoryFromJson convert a NodeMemory to and from a versioned JSON object. StateStore
 * keeps one file per node in one folder and reads and writes it through the private-file helpers.
 * DefaultStateFolder picks that folder when none is configured.
 */
#include "gateway_state.h"

#include "gateway_config.h"
#include "private_file.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <unistd.h>

namespace zrv::gateway {

namespace {
// Size limit passed to ReadPrivateFile for one node's file.
constexpr qint64 kMaxStateBytes = 4 * 1024 * 1024;
// Written into every file and required on reading, so a file of any other version is rejected.
constexpr int kStateVersion = 1;
} // namespace

// The event is stored as an array of its 16-bit words, and the snapshot is stored with its time
// added. An absent optional leaves its key out altogether.
QByteArray NodeMemoryJson(const NodeMemory& m)
{
    QJsonObject o{{QStringLiteral("version"), kStateVersion}};
    if (m.newestEvent) {
        QJsonArray words;
        for (std::uint16_t w : *m.newestEvent)
            words.append(w);
        o.insert(QStringLiteral("newest_event"), words);
    }
    if (m.parameters) {
        QJsonObject p = SnapshotJson(*m.parameters);
        p.insert(QStringLiteral("time"), IsoTime(m.parametersTime));
        o.insert(QStringLiteral("parameters"), p);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// m is reset first, and every failing return comes before any field is set, so false always leaves
// an empty memory. error must not be null, because each failure path writes to it.
bool NodeMemoryFromJson(const QByteArray& json, NodeMemory& m, QString* error)
{
    m = NodeMemory();
    QJsonParseError pe;
    const QJsonDocument d = QJsonDocument::fromJson(json, &pe);
    if (d.isNull() || !d.isObject()) {
        *error = QStringLiteral("not JSON (%1)").arg(pe.errorString());
        return false;
    }
    const QJsonObject o = d.object();
    // A missing or non-numeric version reads as 0, so such a file is rejected too.
    if (o.value(QStringLiteral("version")).toInt() != kStateVersion) {
        *error = QStringLiteral("not a state file of this version");
        return false;
    }
    if (o.contains(QStringLiteral("newest_event"))) {
        const QJsonArray words = o.value(QStringLiteral("newest_event")).toArray();
        if (words.size() != kHistoryRecordWords) {
            *error = QStringLiteral("the newest event is not %1 words").arg(kHistoryRecordWords);
            return false;
        }
        EventRecord r{};
        for (int k = 0; k < kHistoryRecordWords; ++k) {
            // A non-numeric word becomes -1 and is rejected along with values above 0xFFFF.
            const int w = words[k].toInt(-1);
            if (w < 0 || w > 0xFFFF) {
                *error = QStringLiteral("word %1 of the newest event is not 0..65535").arg(k);
                return false;
            }
            r[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(w);
        }
        m.newestEvent = r;
    }
    if (o.contains(QStringLiteral("parameters"))) {
        const QJsonObject p = o.value(QStringLiteral("parameters")).toObject();
        m.parameters = SnapshotFromJson(p);
        // The time is not checked. A string that does not parse gives an invalid QDateTime, and
        // the snapshot is still kept.
        m.parametersTime = QDateTime::fromString(p.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    }
    return true;
}

bool StateStore::open(const QString& folder, QString* error)
{
    // The folder is kept even when the directory cannot be made, so fileOf still forms paths.
    m_folder = folder;
    return EnsurePrivateDir(folder, error);
}

// For a node named "pump", this gives "<folder>/node-pump.json".
QString StateStore::fileOf(const QString& nodeName) const { return m_folder + QStringLiteral("/node-") + nodeName + QStringLiteral(".json"); }

NodeMemory StateStore::load(const QString& nodeName, QString* error) const
{
    NodeMemory m;
    QByteArray bytes;
    bool exists = false;
    // If the read fails, the node starts empty and *error holds whatever ReadPrivateFile reported.
    // A missing file gives an empty memory and leaves *error alone.
    if (!ReadPrivateFile(fileOf(nodeName), kMaxStateBytes, bytes, &exists, error) || !exists)
        return m;
    QString why;
    if (!NodeMemoryFromJson(bytes, m, &why))
        *error = QStringLiteral("%1: %2; the node starts with nothing remembered").arg(fileOf(nodeName), why);
    return m;
}

bool StateStore::save(const QString& nodeName, const NodeMemory& memory, QString* error) const
{
    return WritePrivateFile(fileOf(nodeName), NodeMemoryJson(memory), error);
}

QString DefaultStateFolder(const QString& configured)
{
    if (!configured.isEmpty())
        return configured;
    // systemd's StateDirectory= names the folder it made for the service.
    const QString systemd = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    if (!systemd.isEmpty())
        return systemd;
    // access() checks the real user's rights, which is why a non-root run falls through to its own
    // data folder.
    if (::access(QFile::encodeName(kDefaultStateDir).constData(), W_OK | X_OK) == 0)
        return kDefaultStateDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zrv-gateway");
}

} // namespace zrv::gateway
