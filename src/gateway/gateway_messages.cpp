/*
 * Turns the signal and parameter tables into the compact JSON the gateway publishes.
 * ResolveSignals maps a configured list onto table rows; readings, identity and discovery then key
 * every row by SignalKey, so the discovery value templates point at the same fields the readings
 * carry. Trip state is reduced by TripKey to a string of raw read values that callers compare
 * before publishing TripPayload. Parameter snapshots are read from the table, hashed, compared by
 * number and stored and restored as JSON arrays. Every measured value goes through rounded, so
 * JSON numbers show the signal's own decimals.
 */
#include "gateway_messages.h"

#include "live_reading.h"
#include "parameter_table.h"
#include "records.h"
#include "signal_table.h"
#include "value_presentation.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace zrv::gateway {

namespace {

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A fixed-point value with the signal's decimals as a JSON number (84, 1.5, 0.85).
double rounded(fixed_t value, int decimals)
{
    // Decimals are clamped to 0..4; e.g. 0.8537 with 2 decimals gives 85.37, rounded to 85,
    // divided by 100: 0.85.
    const int d = std::clamp(decimals, 0, 4);
    const double scale = std::pow(10.0, d);
    return std::round(static_cast<double>(value) / kFixedOne * scale) / scale;
}

// The named sets, by role, in the order they are published.
struct SignalSet {
    const char* name;
    std::vector<TDependencyIndex> roles;
};
const std::vector<SignalSet>& signalSets()
{
    // Built once, by the lambda, on the first call. The list order is the order names are matched
    // in; "standard" is currents, voltages, power, motor load, the hottest temperatures and the
    // run state, in that order.
    static const std::vector<SignalSet> sets = [] {
        const std::vector<TDependencyIndex> currents = {deiPhaseACurrent, deiPhaseBCurrent, deiPhaseCCurrent,
                                                        deiGroundFaultCurrent, deiAverageCurrent};
        const std::vector<TDependencyIndex> voltages = {deiPhaseAVoltage, deiPhaseBVoltage, deiPhaseCVoltage,
                                                        deiAverageVoltage};
        const std::vector<TDependencyIndex> power = {deiKw, deiKvar, deiPowerFactor};
        const std::vector<TDependencyIndex> hottest = {deiHottestStatorRtdTemperature, deiHottestNonStatorRtdTemp};
        // The run state: power, and the trip, alarm, run and at-speed relays.
        const std::vector<TDependencyIndex> state = {deiPowerStatus, deiRelay1Status, deiRelay2Status, deiRelay3Status,
                                                     deiRelay4Status};
        std::vector<TDependencyIndex> standard = currents;
        standard.insert(standard.end(), voltages.begin(), voltages.end());
        standard.insert(standard.end(), power.begin(), power.end());
        standard.push_back(deiMotorLoadPercentOfFla);
        standard.insert(standard.end(), hottest.begin(), hottest.end());
        standard.insert(standard.end(), state.begin(), state.end());
        std::vector<TDependencyIndex> temperatures;
        // Takes every role whose enum value lies between RTD 1 and RTD 12, then adds the two
        // hottest temperatures.
        for (int r = deiStatorPhaseA1Rtd1Temp; r <= deiStatorPhaseA1Rtd12Temp; ++r)
            temperatures.push_back(static_cast<TDependencyIndex>(r));
        temperatures.insert(temperatures.end(), hottest.begin(), hottest.end());
        // The power status first, then relays 1 to 8 by their enum values.
        std::vector<TDependencyIndex> relays = {deiPowerStatus};
        for (int r = deiRelay1Status; r <= deiRelay8Status; ++r)
            relays.push_back(static_cast<TDependencyIndex>(r));
        return std::vector<SignalSet>{{"standard", standard}, {"currents", currents},         {"voltages", voltages},
                                      {"power", power},       {"temperatures", temperatures}, {"relays", relays}};
    }();
    return sets;
}

QJsonObject valueObject(SignalTable& t, int row)
{
    const MeterValue m = ComputeMeterValue(t, row, t.SignalValue(row, false), false);
    // The number is the meter value rounded to its own decimals; the unit is added only when there
    // is one.
    QJsonObject v{{QStringLiteral("value"), rounded(m.value, m.decimals)}};
    if (!m.units.isEmpty())
        v.insert(QStringLiteral("unit"), m.units);
    const PRM_REC* r = t.row(row);
    // List-valued rows and time-edited rows also carry their text; every other row has only value
    // and unit.
    if (t.isListValued(row))
        v.insert(QStringLiteral("text"), t.SignalValueText(row, false));
    else if (r && (r->EDIT_TYPE == scTime || r->EDIT_TYPE == scMultiRegisterTime))
        v.insert(QStringLiteral("text"), t.FormatSignalValue(row, false));
    return v;
}

// Keeps only ASCII letters and digits and capitalises the first one after each run of other
// characters; the other letters keep their case. "Hottest Stator RTD" gives "HottestStatorRTD",
// "Power Factor (%)" gives "PowerFactor".
QString titleKey(const QString& title)
{
    QString key;
    bool upper = true;
    for (const QChar c : title) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            key += upper ? c.toUpper() : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return key;
}

} // namespace

// Converting to a fixed offset equal to the current one makes the string end in "+HH:MM" rather
// than carrying no zone.
QString IsoTime(const QDateTime& t) { return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs); }

bool ResolveSignals(const SignalTable& table, const QString& list, std::vector<int>& rows, QString* why)
{
    rows.clear();
    std::set<int> seen;
    // Rows of 0 or below (a role this table lacks) are skipped, and a repeated row keeps its first
    // position: "standard,kW" lists kW once, where standard puts it.
    auto add = [&](int row) {
        if (row > 0 && seen.insert(row).second)
            rows.push_back(row);
    };
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        // "all" takes every selectable signal that SignalRowUsed accepts for this table.
        if (name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            for (const SignalChoice& c : const_cast<SignalTable&>(table).SelectableSignals(true))
                if (SignalRowUsed(table, c.row))
                    add(c.row);
            continue;
        }
        bool isSet = false;
        // Set names match case-insensitively and take precedence over a signal with the same name;
        // roles the table lacks drop out through add.
        for (const SignalSet& s : signalSets()) {
            if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) != 0)
                continue;
            isSet = true;
            for (TDependencyIndex role : s.roles)
                add(table.roleRow(role));
        }
        if (isSet)
            continue;
        // The first unknown name ends the call with false; rows then holds only the names before
        // it.
        const int row = FindSignalRow(table, name, true);
        if (!row) {
            *why = QStringLiteral("no signal \"%1\" in the catalogue of this firmware (zrv-cli catalogue --signals "
                                  "lists them; sets: standard, currents, voltages, power, temperatures, relays, all)")
                       .arg(name);
            return false;
        }
        add(row);
    }
    // A list of only commas, or sets none of whose roles exist in this table, ends here.
    if (rows.empty()) {
        *why = QStringLiteral("no signal named");
        return false;
    }
    return true;
}

QString SignalKey(const SignalTable& table, int row)
{
    const PRM_REC* r = table.row(row);
    // A row that does not exist gives an empty key.
    if (!r)
        return {};
    return r->SaveId.isEmpty() ? titleKey(r->Title) : r->SaveId;
}

QByteArray IdentityPayload(const NodeIdentity& id, SignalTable& table, const std::vector<int>& rows, const QDateTime& time)
{
    QJsonObject signalInfo;
    // Entries are keyed by SignalKey, so a later row with the same key replaces an earlier one in
    // the object.
    for (int row : rows) {
        // The meter's scale in this node's own rating basis (a current's full scale is its FLA).
        const MeterValue m = NoMeterValue(table, row);
        QJsonObject s{{QStringLiteral("title"), table.row(row)->Title},
                      {QStringLiteral("min"), m.minimum},
                      {QStringLiteral("max"), m.maximum}};
        if (!m.units.isEmpty())
            s.insert(QStringLiteral("unit"), m.units);
        signalInfo.insert(SignalKey(table, row), s);
    }
    return compact(QJsonObject{{QStringLiteral("time"), IsoTime(time)},
                               {QStringLiteral("link"), id.link},
                               {QStringLiteral("node"), id.node},
                               {QStringLiteral("model"), id.model},
                               {QStringLiteral("firmware"), id.firmware},
                               {QStringLiteral("firmware_code"), id.firmwareCode},
                               {QStringLiteral("flash_number"), id.flashNumber},
                               {QStringLiteral("signals"), signalInfo}});
}

QByteArray ReadingsPayload(SignalTable& table, const std::vector<int>& rows, const QDateTime& time, qint64 round)
{
    QJsonObject values;
    // Same keys as IdentityPayload and the discovery templates, so consumers can match one message
    // to the other.
    for (int row : rows)
        values.insert(SignalKey(table, row), valueObject(table, row));
    // The round counter is sent as a JSON number (a double), exact up to 2^53.
    return compact(QJsonObject{{QStringLiteral("time"), IsoTime(time)},
                               {QStringLiteral("round"), static_cast<double>(round)},
                               {QStringLiteral("values"), values}});
}

namespace {
// The last-trip block's rows, by role.
const TDependencyIndex kLastTripRoles[] = {
    deiLastTripValue,       deiLastTripIPhaseA, deiLastTripIPhaseB,      deiLastTripIPhaseC,
    deiLastTripGf,          deiLastTripVPhaseA, deiLastTripVPhaseB,      deiLastTripVPhaseC,
    deiLastTripPf,          deiLastTripIb,      deiLastTripLineFrequency, deiLastTripKw,
    deiLastTripPhaseOrder,  deiLastTripHotStatorRtd, deiLastTripHotStatorRtdTemperature,
    deiLastTripHotNonStatorRtd, deiLastTripHotNonStatorRtdTemperature,
};
} // namespace

// Raw ReadColumn values joined with commas, -1 for a role the table lacks; any change in the two
// relays, the cause or the last-trip block gives a different key, and the order must stay fixed
// for keys to compare.
QByteArray TripKey(const SignalTable& table)
{
    QByteArray key;
    auto add = [&](TDependencyIndex role) {
        const int row = table.roleRow(role);
        const PRM_REC* r = table.row(row);
        key += QByteArray::number(r ? static_cast<qlonglong>(r->Value_Index[ReadColumn]) : -1) + ',';
    };
    add(deiRelay1Status);
    add(deiRelay2Status);
    add(deiLastTripCause);
    for (TDependencyIndex role : kLastTripRoles)
        add(role);
    return key;
}

QByteArray TripPayload(SignalTable& t, const QDateTime& time)
{
    // A relay counts as closed when its row exists and its value is not zero.
    auto relayClosed = [&](TDependencyIndex role) {
        const int row = t.roleRow(role);
        return row > 0 && t.SignalValue(row, false) != 0;
    };
    QJsonObject last;
    const int causeRow = t.roleRow(deiLastTripCause);
    // Without a cause row, last_trip carries only the values; the code is the whole part of the
    // cause's value.
    if (causeRow > 0) {
        const fixed_t code = t.SignalValue(causeRow, false);
        const QString text = t.SignalValueText(causeRow, false);
        last.insert(QStringLiteral("code"), static_cast<double>(Fixed(code).wholePart()));
        // A cause outside the list: no trip on record (the trip lamp stays off).
        last.insert(QStringLiteral("cause"), text.isEmpty() ? QJsonValue() : QJsonValue(text));
    }
    QJsonObject values;
    for (TDependencyIndex role : kLastTripRoles) {
        const int row = t.roleRow(role);
        // The last-trip values are keyed by titleKey of the title, not by SignalKey.
        if (row > 0)
            values.insert(titleKey(t.row(row)->Title), valueObject(t, row));
    }
    last.insert(QStringLiteral("values"), values);
    return compact(QJsonObject{{QStringLiteral("time"), IsoTime(time)},
                               {QStringLiteral("trip"), relayClosed(deiRelay1Status)},
                               {QStringLiteral("alarm"), relayClosed(deiRelay2Status)},
                               {QStringLiteral("last_trip"), last}});
}

QDateTime EventTime(const DecodedEvent& e)
{
    // The C locale makes the month abbreviation parse the same whatever the system's locale.
    const QDate d = QLocale::c().toDate(e.date, QStringLiteral("MMM dd, yyyy"));
    const QTime t = QTime::fromString(e.time, QStringLiteral("hh:mm:ss.zzz"));
    // Either part unparsable gives an invalid time, which EventPayload sends as null beside the
    // raw date and clock text.
    if (!d.isValid() || !t.isValid())
        return {};
    // Built in the gateway's local zone, as the starter's clock carries none.
    return QDateTime(d, t);
}

QByteArray EventPayload(const EventRecord& record, int firmwareRow, SignalTable& table, const QDateTime& received)
{
    const DecodedEvent e = DecodeEventRecord(record, firmwareRow);
    QJsonObject values;
    // Only fields the record holds validly are sent, each keyed by titleKey of its label.
    for (const EventValueField& f : EventValueFields()) {
        const EventValue v = EventValueOf(table, record, f.word);
        if (!v.valid)
            continue;
        QJsonObject o{{QStringLiteral("value"), rounded(v.value, v.decimals)}};
        if (!v.units.isEmpty())
            o.insert(QStringLiteral("unit"), v.units);
        values.insert(titleKey(QString::fromLatin1(f.label)), o);
    }
    const QDateTime when = EventTime(e);
    return compact(QJsonObject{{QStringLiteral("time"), when.isValid() ? QJsonValue(IsoTime(when)) : QJsonValue()},
                               {QStringLiteral("date"), e.date},
                               {QStringLiteral("clock"), e.time},
                               {QStringLiteral("event"), e.text},
                               {QStringLiteral("type"), record[4]},
                               {QStringLiteral("code"), record[5]},
                               {QStringLiteral("values"), values},
                               {QStringLiteral("received"), IsoTime(received)}});
}

ParameterSnapshot ReadSnapshot(const ParameterTable& t, const std::vector<int>& readList)
{
    ParameterSnapshot s;
    for (int n : readList) {
        const PRM_REC* r = t.row(n);
        // Skips rows missing from the table, rows without application bit 1, continuation rows and
        // monitor-only rows.
        if (!r || !r->APPLICATION_ID.test(1) || r->IsContinuation || r->MONITOR_ONLY)
            continue;
        const parameter_info read = ParameterInfo(t, n, pvsRead, 0, NumberFormat::file());
        // The value text is joined to the unit with its leading space, so a unit change also
        // counts as a change.
        s.push_back({read.Prm_Number, read.Prm_Title, read.Prm_Value + read.Prm_Unit_wSp});
    }
    return s;
}

QString SnapshotDigest(const ParameterSnapshot& snapshot)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Number, title and value, tab-separated and newline-terminated, in snapshot order: the same
    // values in another order give another digest; an empty snapshot hashes no data.
    for (const ParameterValue& v : snapshot)
        h.addData((v.number + u'\t' + v.title + u'\t' + v.value + u'\n').toUtf8());
    return QString::fromLatin1(h.result().toHex());
}

std::vector<ParameterChange> SnapshotChanges(const ParameterSnapshot& before, const ParameterSnapshot& after)
{
    // Matched by number; when before repeats a number, its last entry is the one compared.
    std::map<QString, const ParameterValue*> old;
    for (const ParameterValue& v : before)
        old[v.number] = &v;
    std::vector<ParameterChange> changes;
    // A number new in after is reported with an empty old value; numbers only in before are not
    // reported.
    for (const ParameterValue& v : after) {
        const auto it = old.find(v.number);
        if (it == old.end())
            changes.push_back({v.number, v.title, QString(), v.value});
        else if (it->second->value != v.value)
            changes.push_back({v.number, v.title, it->second->value, v.value});
    }
    return changes;
}

QJsonObject SnapshotJson(const ParameterSnapshot& s)
{
    QJsonArray a;
    for (const ParameterValue& v : s)
        a.append(QJsonArray{v.number, v.title, v.value});
    return QJsonObject{{QStringLiteral("values"), a}};
}

ParameterSnapshot SnapshotFromJson(const QJsonObject& o)
{
    ParameterSnapshot s;
    for (const QJsonValue& v : o.value(QStringLiteral("values")).toArray()) {
        const QJsonArray a = v.toArray();
        // Entries that are not three-element arrays are skipped; an element that is not a string
        // reads as empty.
        if (a.size() == 3)
            s.push_back({a[0].toString(), a[1].toString(), a[2].toString()});
    }
    return s;
}

QByteArray ParametersPayload(const ParameterSnapshot& now, const ParameterSnapshot* before, const QDateTime& beforeTime,
                             const QString& firmware, const QDateTime& time)
{
    QJsonArray changed;
    QJsonValue previous;
    // Without a previous snapshot, previous is null and changed is an empty array.
    if (before) {
        for (const ParameterChange& c : SnapshotChanges(*before, now))
            changed.append(QJsonObject{{QStringLiteral("number"), c.number},
                                       {QStringLiteral("title"), c.title},
                                       {QStringLiteral("old"), c.oldValue},
                                       {QStringLiteral("new"), c.newValue}});
        previous = QJsonObject{{QStringLiteral("time"), beforeTime.isValid() ? QJsonValue(IsoTime(beforeTime)) : QJsonValue()},
                               {QStringLiteral("sha256"), SnapshotDigest(*before)}};
    }
    return compact(QJsonObject{{QStringLiteral("time"), IsoTime(time)},
                               {QStringLiteral("firmware"), firmware},
                               {QStringLiteral("count"), static_cast<int>(now.size())},
                               {QStringLiteral("sha256"), SnapshotDigest(now)},
                               {QStringLiteral("previous"), previous},
                               {QStringLiteral("changed"), changed}});
}

std::vector<OutMessage> DiscoveryMessages(const QString& haPrefix, const Topics& topics, const QString& nodeName,
                                          const NodeIdentity& id, SignalTable& table, const std::vector<int>& rows)
{
    // Device id: "zrv_", site and node name, with every character outside [A-Za-z0-9_-] replaced
    // by "_"; site "plant a" and node "line1-3" give "zrv_plant_a_line1-3".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString device = QStringLiteral("zrv_") + topics.site + u'_' + nodeName;
    device.replace(unsafe, QStringLiteral("_"));
    const QJsonObject deviceInfo{{QStringLiteral("identifiers"), QJsonArray{device}},
                                 {QStringLiteral("name"), QStringLiteral("%1 %2 %3").arg(id.model, topics.site, nodeName)},
                                 {QStringLiteral("model"), id.model},
                                 {QStringLiteral("sw_version"), id.firmware},
                                 {QStringLiteral("manufacturer"), QStringLiteral("QUELLARIN")}};
    std::vector<OutMessage> out;
    for (int row : rows) {
        const QString key = SignalKey(table, row);
        const QString units = table.SignalUnitsText(row, false);
        QJsonObject c{{QStringLiteral("name"), table.row(row)->Title},
                      {QStringLiteral("unique_id"), QString(device + u'_' + key)},
                      {QStringLiteral("object_id"), QString(device + u'_' + key)},
                      {QStringLiteral("state_topic"), topics.node(nodeName, "readings")},
                      {QStringLiteral("availability_topic"), topics.node(nodeName, "state")},
                      {QStringLiteral("payload_available"), QStringLiteral("online")},
                      {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
                      {QStringLiteral("device"), deviceInfo}};
        // A list-valued sensor reads the text and gets no state class or unit; numeric sensors
        // read the value.
        if (table.isListValued(row)) {
            c.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json['values']['%1']['text'] }}").arg(key));
        } else {
            c.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json['values']['%1']['value'] }}").arg(key));
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            if (!units.isEmpty())
                c.insert(QStringLiteral("unit_of_measurement"), units);
            // Device class by the exact unit text; power factor is recognised by its role row
            // instead, since its unit is not in the map.
            static const std::map<QString, QString> classes = {
                {QStringLiteral("A"), QStringLiteral("current")},       {QStringLiteral("V"), QStringLiteral("voltage")},
                {QStringLiteral("kW"), QStringLiteral("power")},        {QStringLiteral("kVAr"), QStringLiteral("reactive_power")},
                {QStringLiteral("°C"), QStringLiteral("temperature")}, {QStringLiteral("Hz"), QStringLiteral("frequency")},
            };
            const auto it = classes.find(units);
            if (it != classes.end())
                c.insert(QStringLiteral("device_class"), it->second);
            else if (table.roleRow(deiPowerFactor) == row)
                c.insert(QStringLiteral("device_class"), QStringLiteral("power_factor"));
        }
        OutMessage m;
        // Retained, so the broker hands each configuration to a subscriber that connects later.
        m.topic = haPrefix + QStringLiteral("/sensor/") + device + u'/' + key + QStringLiteral("/config");
        m.payload = compact(c);
        m.retain = true;
        m.kind = MessageKind::Discovery;
        out.push_back(std::move(m));
    }
    return out;
}

QByteArray DroppedPayload(qint64 dropped, const QDateTime& since, const QDateTime& time)
{
    return compact(QJsonObject{{QStringLiteral("time"), IsoTime(time)},
                               {QStringLiteral("dropped_readings"), static_cast<double>(dropped)},
                               {QStringLiteral("since"), since.isValid() ? QJsonValue(IsoTime(since)) : QJsonValue()}});
}

} // namespace zrv::gateway
