#pragma once
// What the gateway remembers of each starter between runs, one small private file per node in the
// state folder: the newest event-history record it has published (so that a restart publishes
// nothing twice and misses nothing the starter still holds) and the parameter set of its last
// digest (so that drift is told against the set before the restart).
#include "gateway_messages.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zrv::gateway {

struct NodeMemory {
    std::optional<EventRecord> newestEvent;
    std::optional<ParameterSnapshot> parameters;
    QDateTime parametersTime;
    bool operator==(const NodeMemory&) const = default;
};

QByteArray NodeMemoryJson(const NodeMemory& m);
// False and why for a file that is not one of ours (the node then starts with nothing known).
bool NodeMemoryFromJson(const QByteArray& json, NodeMemory& m, QString* error);

class StateStore {
public:
    // The folder: created 0700 when missing. False and why when it cannot be used.
    bool open(const QString& folder, QString* error);
    QString folder() const { return m_folder; }
    QString fileOf(const QString& nodeName) const;
    QString queueFile() const { return m_folder + QStringLiteral("/queue"); }
    // A missing file gives an empty memory; a damaged one too, with *error saying so.
    NodeMemory load(const QString& nodeName, QString* error) const;
    bool save(const QString& nodeName, const NodeMemory& memory, QString* error) const;

private:
    QString m_folder;
};

// The state folder: the configured one, systemd's StateDirectory, /var/lib/zrv-gateway when this
// user may write there, else the user's data folder.
QString DefaultStateFolder(const QString& configured);

} // namespace zrv::gateway
