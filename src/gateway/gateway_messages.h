#pragma once
// What the gateway publishes, as data in and bytes out: the topics, the signal sets, and the JSON
// of identity, readings, trip, events, the parameter digest, Home Assistant discovery and the
// queue report. Times in ISO 8601 with offset; numbers as numbers, their unit beside them.
#include "event_history.h"
#include "fixed.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <vector>

namespace zrv {
class SignalTable;
class ParameterTable;
} // namespace zrv

namespace zrv::gateway {

// What a message is for: only readings may give way in a full queue.
enum class MessageKind : std::uint8_t { Reading = 1, Trip, Event, Parameters, Identity, Discovery, Gateway };

struct OutMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
    MessageKind kind = MessageKind::Reading;
};

struct Topics {
    QString prefix, site;
    QString node(const QString& nodeName, const char* leaf) const
    {
        return prefix + u'/' + site + u'/' + nodeName + u'/' + QLatin1String(leaf);
    }
    QString gateway(const char* leaf) const { return prefix + u'/' + site + QStringLiteral("/gateway/") + QLatin1String(leaf); }
};

QString IsoTime(const QDateTime& t); // "2025-06-15T12:30:01.250+02:00"

// ---- signals --------------------------------------------------------------------------------
// "standard,kW,Power Factor": named sets (standard, currents, voltages, power, temperatures,
// relays, all) and signal names as zrv-cli watch takes them, list-valued signals included. Rows in
// the order given, each once. False and *why ("no signal \"Torque\"") otherwise.
bool ResolveSignals(const SignalTable& table, const QString& list, std::vector<int>& rows, QString* why);
// The key of a signal in the readings: its file identifier ("PhsACur"), or its title in capitals
// without blanks and signs ("HottestStatorRTD") where it has none.
QString SignalKey(const SignalTable& table, int row);

// ---- messages -------------------------------------------------------------------------------
struct NodeIdentity {
    QString link;
    int node = 0;
    QString model;         // the series name
    QString firmware;      // "7.46"
    int firmwareCode = -1; // as the starter reports it
    int flashNumber = 0;
    int firmwareRow = 0;
    bool operator==(const NodeIdentity&) const = default;
};
QByteArray IdentityPayload(const NodeIdentity& id, SignalTable& table, const std::vector<int>& rows, const QDateTime& time);

// One round: every signal of rows in the table's current scaling slot, as the monitor panel shows
// it (its decimals, its unit); list-valued signals also with their text.
QByteArray ReadingsPayload(SignalTable& table, const std::vector<int>& rows, const QDateTime& time, qint64 round);

// The trip relay, the alarm relay and the last-trip block, as read into the table. The key tells
// a change; the payload says it.
QByteArray TripKey(const SignalTable& table);
QByteArray TripPayload(SignalTable& table, const QDateTime& time);

// One event-history record decoded as zrv-cli events shows it. The starter's clock carries no
// zone: its time is given in the gateway's zone.
QByteArray EventPayload(const EventRecord& record, int firmwareRow, SignalTable& table, const QDateTime& received);
// The starter's time of a record, or an invalid time.
QDateTime EventTime(const DecodedEvent& event);

// The parameter set as read: number -> title and value text with unit, in row order.
struct ParameterValue {
    QString number, title, value;
    bool operator==(const ParameterValue&) const = default;
};
using ParameterSnapshot = std::vector<ParameterValue>;
QString SnapshotDigest(const ParameterSnapshot& snapshot); // SHA-256 in hex
struct ParameterChange {
    QString number, title, oldValue, newValue;
};
std::vector<ParameterChange> SnapshotChanges(const ParameterSnapshot& before, const ParameterSnapshot& after);
// The rows a digest covers: those the comparison view lists, their values read into ReadColumn.
ParameterSnapshot ReadSnapshot(const ParameterTable& table, const std::vector<int>& readList);
QByteArray ParametersPayload(const ParameterSnapshot& now, const ParameterSnapshot* before, const QDateTime& beforeTime,
                             const QString& firmware, const QDateTime& time);
QJsonObject SnapshotJson(const ParameterSnapshot& s);
ParameterSnapshot SnapshotFromJson(const QJsonObject& o);

// Home Assistant discovery: one sensor per signal, retained.
std::vector<OutMessage> DiscoveryMessages(const QString& haPrefix, const Topics& topics, const QString& nodeName,
                                          const NodeIdentity& id, SignalTable& table, const std::vector<int>& rows);

// The readings that gave way in a full queue.
QByteArray DroppedPayload(qint64 dropped, const QDateTime& since, const QDateTime& time);

} // namespace zrv::gateway
