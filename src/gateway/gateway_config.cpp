/*
 * Turns the gateway's configuration file and command line into one GatewayConfig holding the
 * gateway timing, the broker and the Modbus links. LoadConfiguration first scans the arguments for
 * help, version and --config, then feeds the file through ParseConfigText, then applies every
 * other option through the same KeySetter the file uses, so each key has one set of checks
 * whatever its source. Every problem is appended to a shared error list, prefixed with where it
 * came from (file:line or the option). ValidateConfiguration runs last and checks rules that span
 * several keys, such as reading the password file and requiring TLS for certificate files.
 */
#include "gateway_config.h"

#include "help_text.h"

#include "private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace zrv::gateway {

namespace {

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxConfigBytes = 1024 * 1024;
// Longest password accepted; ReadPasswordFile reads one byte more than this so it can tell an
// exact fit from an overlong file.
constexpr qint64 kMaxPasswordBytes = 1024;

// Builds the "file:line" prefix used in every file error, e.g. "/etc/zrv-gateway.conf:12".
QString originText(const QString& file, int line) { return QStringLiteral("%1:%2").arg(file).arg(line); }

// Parses a base-10 integer after trimming and keeps it only inside low..high inclusive; e.g. " 42
// " with 1..254 gives 42, while "0", "255" or "0x10" give nullopt.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

// Case-insensitive after trimming, with four spellings for each value; anything else, including an
// empty string, is nullopt so the caller can report it.
std::optional<bool> boolean(const QString& text)
{
    const QString v = text.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off") || v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// "64" (MiB), "512K", "64M", "1G".
std::optional<qint64> byteSize(const QString& text)
{
    // One to seven digits and an optional unit letter; seven digits keep even "9999999G" (about
    // 1.07e16) well inside qint64, so the multiplication below cannot overflow.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,7})\\s*([KkMmGg]?)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2).toUpper();
    // No unit means MiB: "64" gives 67108864, "512K" gives 524288, "1G" gives 1073741824.
    n *= unit == QLatin1String("K") ? 1024 : unit == QLatin1String("G") ? 1024LL * 1024 * 1024 : 1024 * 1024;
    // Accepts 64 KiB up to exactly 4 GiB; "32K" and "5G" are both rejected.
    if (n < 64 * 1024 || n > 4LL * 1024 * 1024 * 1024)
        return std::nullopt;
    return n;
}

// Fills nodes and scan from a "scan" word or a comma list of addresses and ranges; why must be
// non-null because it is written on every failure.
bool parseNodes(const QString& text, std::vector<int>& nodes, bool& scan, QString* why)
{
    // Both outputs are reset first, so a failed parse leaves no nodes and scan off rather than the
    // previous value.
    nodes.clear();
    scan = false;
    // "scan" (any case) turns on scanning and leaves the node list empty; the scan's range comes
    // from scan-max.
    if (text.trimmed().compare(QLatin1String("scan"), Qt::CaseInsensitive) == 0) {
        scan = true;
        return true;
    }
    std::set<int> seen;
    // Empty items are skipped, so "3,,9" reads as "3,9".
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        const qsizetype dash = p.indexOf(u'-');
        std::optional<int> a, b;
        if (dash < 0) {
            // A single number is treated as the range n-n.
            a = b = wholeNumber(p, 1, 254);
        } else {
            a = wholeNumber(p.left(dash), 1, 254);
            b = wholeNumber(p.mid(dash + 1), 1, 254);
        }
        // A reversed range such as "8-3", a missing end such as "-3", or an address outside 1..254
        // fails the whole list.
        if (!a || !b || *a > *b) {
            *why = QStringLiteral("\"%1\" is not a node 1..254 or a range of them").arg(p);
            return false;
        }
        // Duplicates are dropped while first-seen order is kept: "3,1-4" gives 3,1,2,4.
        for (int n = *a; n <= *b; ++n)
            if (seen.insert(n).second)
                nodes.push_back(n);
    }
    // Reached for input such as "" or ",", which splits into no parts.
    if (nodes.empty()) {
        *why = QStringLiteral("no node given (a list such as 3,9 or 1-8, or scan)");
        return false;
    }
    return true;
}

// "mqtt://HOST[:PORT]" or "mqtts://HOST[:PORT]".
bool parseBrokerUrl(const QString& url, BrokerConfig& b, QString* why)
{
    // rest is what follows the scheme; the scheme alone decides tls and so the default port.
    QString rest;
    if (url.startsWith(QLatin1String("mqtt://"))) {
        b.tls = false;
        rest = url.mid(7);
    } else if (url.startsWith(QLatin1String("mqtts://"))) {
        b.tls = true;
        rest = url.mid(8);
    } else {
        *why = QStringLiteral("\"%1\" is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]").arg(url);
        return false;
    }
    if (rest.endsWith(u'/'))
        rest.chop(1);
    QString host = rest, port;
    // A bracketed IPv6 address may carry a port after the bracket: "[::1]:1884" gives host "::1"
    // and port "1884".
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            *why = QStringLiteral("\"%1\": no closing ] after the IPv6 address").arg(url);
            return false;
        }
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':')) {
                *why = QStringLiteral("\"%1\" is not mqtt://HOST[:PORT]").arg(url);
                return false;
            }
            port = after.mid(1);
        }
    } else if (rest.count(u':') == 1) {
        host = rest.left(rest.indexOf(u':'));
        port = rest.mid(rest.indexOf(u':') + 1);
    }
    // Colons are allowed so that the IPv6 hosts taken whole above still pass.
    static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9._:-]{1,253}$"));
    if (!hostRe.match(host).hasMatch()) {
        *why = QStringLiteral("\"%1\": \"%2\" is not a host name or address").arg(url, host);
        return false;
    }
    int p = b.tls ? 8883 : 1883;
    if (!port.isEmpty()) {
        const auto n = wholeNumber(port, 1, 65535);
        if (!n) {
            *why = QStringLiteral("\"%1\": port \"%2\" is not 1..65535").arg(url, port);
            return false;
        }
        p = *n;
    }
    // The url is stored as written, trailing slash included; host and port hold the parsed parts.
    b.url = url;
    b.host = host;
    b.port = p;
    return true;
}

// Topic levels the gateway writes: no wildcards, no level separators, not empty.
bool validTopicLevel(const QString& s)
{
    // 1..64 characters, none of them '/', '+', '#' or a control character 0x00..0x1f, so a level
    // can neither split a topic nor act as a wildcard.
    static const QRegularExpression re(QStringLiteral("^[^/+#\\x00-\\x1f]{1,64}$"));
    return re.match(s).hasMatch();
}

// One key of one section, from the file or from the command line; false and *why when its value
// cannot work.
class KeySetter {
public:
    // Keeps a reference, so the setter must not outlive the configuration it writes.
    KeySetter(GatewayConfig& c) : m_c(c) {}

    // UnknownKey lets callers word their own message and leaves why untouched; BadValue always
    // comes with why filled in.
    enum class Result { Ok, UnknownKey, BadValue };

    // Sets one [gateway] key; branches that assign directly fall through to the Ok at the end, the
    // others return their helper's result.
    Result gatewayKey(const QString& key, const QString& value, QString* why)
    {
        GatewayConfig& c = m_c;
        if (key == QLatin1String("interval")) {
            return number(value, 100, 3600000, c.intervalMs, QStringLiteral("100..3600000 ms"), why);
        } else if (key == QLatin1String("events-every")) {
            return number(value, 1, 86400, c.eventsEverySeconds, QStringLiteral("1..86400 seconds"), why);
        } else if (key == QLatin1String("parameters-every")) {
            return number(value, 0, 8760, c.parametersEveryHours, QStringLiteral("0..8760 hours (0: at start only)"), why);
        } else if (key == QLatin1String("retry-max")) {
            return number(value, 1, 3600, c.retryMaxSeconds, QStringLiteral("1..3600 seconds"), why);
        } else if (key == QLatin1String("queue-size")) {
            const auto n = byteSize(value);
            if (!n) {
                *why = QStringLiteral("\"%1\" is not a size of 64K..4G (a number of MiB, or with K, M or G)").arg(value);
                return Result::BadValue;
            }
            c.queueBytes = *n;
        } else if (key == QLatin1String("state-dir")) {
            // Only absolute paths are accepted; cleanPath then normalises them, e.g.
            // "/var/lib//zrv/" becomes "/var/lib/zrv".
            if (value.isEmpty() || !QDir::isAbsolutePath(value)) {
                *why = QStringLiteral("\"%1\" is not an absolute folder").arg(value);
                return Result::BadValue;
            }
            c.stateDir = QDir::cleanPath(value);
        } else if (key == QLatin1String("ha-discovery")) {
            return flag(value, c.haDiscovery, why);
        } else if (key == QLatin1String("ha-prefix")) {
            return topicLevel(value, c.haPrefix, why);
        } else {
            return Result::UnknownKey;
        }
        return Result::Ok;
    }

    // Sets one [broker] key; origin is kept for url, password-file and ca-file so
    // ValidateConfiguration can point its errors at the line or option that set them.
    Result brokerKey(const QString& key, const QString& value, const ConfigOrigin& origin, QString* why)
    {
        BrokerConfig& b = m_c.broker;
        if (key == QLatin1String("url")) {
            // parseBrokerUrl writes tls, url, host and port of the broker itself.
            if (!parseBrokerUrl(value, b, why))
                return Result::BadValue;
            b.urlOrigin = origin;
        } else if (key == QLatin1String("client-id")) {
            static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.:-]{1,64}$"));
            if (!re.match(value).hasMatch()) {
                *why = QStringLiteral("\"%1\" is not 1..64 letters, digits or _ . : -").arg(value);
                return Result::BadValue;
            }
            b.clientId = value;
        } else if (key == QLatin1String("user")) {
            if (value.size() > 256) {
                *why = QStringLiteral("longer than 256 characters");
                return Result::BadValue;
            }
            b.user = value;
        } else if (key == QLatin1String("password")) {
            *why = QStringLiteral("the password is never kept in the configuration: put it in a file only the "
                                  "service user can read and name that file with password-file");
            return Result::BadValue;
        } else if (key == QLatin1String("password-file")) {
            // File paths are stored without any check here; ValidateConfiguration reads them once
            // all sources are merged.
            b.passwordFile = value;
            b.passwordOrigin = origin;
        } else if (key == QLatin1String("ca-file")) {
            b.caFile = value;
            b.caOrigin = origin;
        } else if (key == QLatin1String("cert-file")) {
            b.certFile = value;
        } else if (key == QLatin1String("key-file")) {
            b.keyFile = value;
        } else if (key == QLatin1String("prefix")) {
            return topicLevel(value, b.prefix, why);
        } else if (key == QLatin1String("site")) {
            return topicLevel(value, b.site, why);
        } else if (key == QLatin1String("qos")) {
            return number(value, 0, 2, b.qos, QStringLiteral("0, 1 or 2"), why);
        } else if (key == QLatin1String("keepalive")) {
            return number(value, 5, 3600, b.keepAliveSeconds, QStringLiteral("5..3600 seconds"), why);
        } else {
            return Result::UnknownKey;
        }
        return Result::Ok;
    }

    // Takes the link explicitly because the file and the command line build their links in
    // separate lists.
    Result linkKey(LinkConfig& l, const QString& key, const QString& value, const ConfigOrigin& origin, QString* why)
    {
        if (key == QLatin1String("url")) {
            // On failure nothing of the link is changed and why is left to ParseLinkUrl.
            const auto parsed = ParseLinkUrl(value, why);
            if (!parsed)
                return Result::BadValue;
            l.url = value;
            l.link = *parsed;
        } else if (key == QLatin1String("nodes")) {
            // parseNodes clears nodes and scan even when it fails.
            if (!parseNodes(value, l.nodes, l.scan, why))
                return Result::BadValue;
        } else if (key == QLatin1String("scan-max")) {
            return number(value, 1, 254, l.scanMax, QStringLiteral("1..254"), why);
        } else if (key == QLatin1String("scan-every")) {
            return number(value, 0, 10080, l.scanEveryMinutes, QStringLiteral("0..10080 minutes (0: at start only)"), why);
        } else if (key == QLatin1String("signals")) {
            if (value.trimmed().isEmpty()) {
                *why = QStringLiteral("no signal named");
                return Result::BadValue;
            }
            l.signalList = value;
            l.signalsOrigin = origin;
        } else if (key.startsWith(QLatin1String("signals."))) {
            // "signals.5" addresses node 5; a suffix that is not 1..254, such as "signals.x" or
            // "signals.0", counts as an unknown key rather than a bad value.
            const auto node = wholeNumber(key.mid(8), 1, 254);
            if (!node)
                return Result::UnknownKey;
            if (value.trimmed().isEmpty()) {
                *why = QStringLiteral("no signal named");
                return Result::BadValue;
            }
            // A per-node list replaces signalList for that node only; see signalsOf.
            l.nodeSignals[*node] = value;
            l.nodeSignalsOrigin[*node] = origin;
        } else if (key == QLatin1String("delay")) {
            // These three stay unset unless given, so modbusSettings keeps the link URL's own
            // timing for any that are missing.
            return optionalNumber(value, 0, 65535, l.delayMs, QStringLiteral("0..65535 ms"), why);
        } else if (key == QLatin1String("timeout")) {
            return optionalNumber(value, 1, 65535, l.timeoutMs, QStringLiteral("1..65535 ms"), why);
        } else if (key == QLatin1String("attempts")) {
            return optionalNumber(value, 1, 255, l.attempts, QStringLiteral("1..255"), why);
        } else {
            return Result::UnknownKey;
        }
        return Result::Ok;
    }

private:
    // Shared by every numeric key so all range errors read the same, e.g. "\"300\" is not 1..254";
    // out is written only on success.
    static Result number(const QString& value, int low, int high, int& out, const QString& range, QString* why)
    {
        const auto n = wholeNumber(value, low, high);
        if (!n) {
            *why = QStringLiteral("\"%1\" is not %2").arg(value, range);
            return Result::BadValue;
        }
        out = *n;
        return Result::Ok;
    }
    // Runs number on a temporary and assigns only on Ok, so a bad value leaves a previously set
    // optional as it was.
    static Result optionalNumber(const QString& value, int low, int high, std::optional<int>& out, const QString& range,
                                 QString* why)
    {
        int n = 0;
        const Result r = number(value, low, high, n, range, why);
        if (r == Result::Ok)
            out = n;
        return r;
    }
    // Leaves out unchanged when the text is not one of boolean's spellings.
    static Result flag(const QString& value, bool& out, QString* why)
    {
        const auto b = boolean(value);
        if (!b) {
            *why = QStringLiteral("\"%1\" is not true or false").arg(value);
            return Result::BadValue;
        }
        out = *b;
        return Result::Ok;
    }
    // Used for prefix, site and ha-prefix, which each become one level of a published topic.
    static Result topicLevel(const QString& value, QString& out, QString* why)
    {
        if (!validTopicLevel(value)) {
            *why = QStringLiteral("\"%1\" is not a topic level (1..64 characters, no / + #)").arg(value);
            return Result::BadValue;
        }
        out = value;
        return Result::Ok;
    }

    GatewayConfig& m_c;
};

// An empty path means the file is not configured and passes; otherwise the file is opened once to
// prove it can be read, and the failure is reported against origin.
bool checkReadableFile(const QString& path, const QString& what, const ConfigOrigin& origin, QStringList& errors)
{
    if (path.isEmpty())
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: %2 %3 cannot be read: %4").arg(origin.text(), what, path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

// Gives "file:line" for file keys, the option name (e.g. "--ca-file") for command-line keys, and
// the program name when neither is set.
QString ConfigOrigin::text() const
{
    if (!file.isEmpty())
        return originText(file, line);
    return option.isEmpty() ? QStringLiteral("zrv-gateway") : option;
}

// Returns the node's own signals.N list when one was given, otherwise the link-wide list.
QString LinkConfig::signalsOf(int node) const
{
    const auto it = nodeSignals.find(node);
    return it == nodeSignals.end() ? signalList : it->second;
}

// Starts from the settings parsed from the link URL and overrides only the values set by delay,
// timeout or attempts.
TVexModbus_Settings LinkConfig::modbusSettings() const
{
    TVexModbus_Settings s = link.settings;
    // linkKey limits delay to 0..65535 and attempts to 1..255, which keeps these casts within the
    // target types.
    if (delayMs)
        s.Delay.BetweenCommands = static_cast<std::uint16_t>(*delayMs);
    if (timeoutMs)
        SetLinkTimeout(s, *timeoutMs);
    if (attempts)
        s.MaxAttempts = static_cast<std::uint8_t>(*attempts);
    return s;
}

// Without an explicit client-id, the site becomes part of the id with every character outside
// letters, digits and _ . : - replaced by '_': site "Hall 2" gives "zrv-gateway-Hall_2".
QString BrokerConfig::effectiveClientId() const
{
    return clientId.isEmpty() ? QStringLiteral("zrv-gateway-") + QString(site).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.:-]")), QStringLiteral("_"))
                              : clientId;
}

// Compares effective client ids, so an explicit id equal to the derived one counts as the same;
// tls, host and port are covered through url, and the origins are not compared.
bool BrokerConfig::operator==(const BrokerConfig& o) const
{
    return url == o.url && effectiveClientId() == o.effectiveClientId() && user == o.user && passwordFile == o.passwordFile
        && caFile == o.caFile && certFile == o.certFile && keyFile == o.keyFile && prefix == o.prefix && site == o.site
        && qos == o.qos && keepAliveSeconds == o.keepAliveSeconds;
}

// 1..32 ASCII letters, digits or underscores; the name becomes part of node topic names.
bool ValidLinkName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return re.match(name).hasMatch();
}

// E.g. link "line1" and node 3 give "line1-3".
QString NodeTopicName(const QString& linkName, int node) { return linkName + u'-' + QString::number(node); }

// Appends to errors and returns true only if this call added none, so earlier entries in the list
// do not affect the result.
bool ParseConfigText(const QByteArray& text, const QString& fileName, GatewayConfig& config, QStringList& errors)
{
    const int errorsBefore = static_cast<int>(errors.size());
    KeySetter setter(config);
    enum class Section { None, Gateway, Broker, Link } section = Section::None;
    // Points at the last element of config.links; it is taken again right after each push_back,
    // because the push may move the vector's storage.
    LinkConfig* link = nullptr;
    // Holds the section header text plus the key, joined by a newline, so the same key may appear
    // once in each section.
    std::set<QString> seenKeys;
    QString sectionName;
    // A letters-only kind with an optional name after whitespace, e.g. "[link line1]"; the kind is
    // lowercased below, the name keeps its case.
    static const QRegularExpression sectionRe(QStringLiteral("^\\[\\s*([A-Za-z]+)(?:\\s+([^\\]]*?))?\\s*\\]$"));
    static const QRegularExpression keyRe(QStringLiteral("^([A-Za-z0-9_.-]+)\\s*=\\s*(.*)$"));

    // Splitting on '\n' and dropping a trailing '\r' accepts both Unix and Windows line endings.
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        auto error = [&](const QString& what) { errors << originText(fileName, lineNumber) + QStringLiteral(": ") + what; };
        // Only whole lines are comments; in "qos = 1 # note" the value is "1 # note" and fails the
        // number check.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const auto m = sectionRe.match(line);
            // A header the pattern rejects gets an empty kind and is reported as an unknown
            // section.
            const QString kind = m.hasMatch() ? m.captured(1).toLower() : QString();
            const QString name = m.hasMatch() ? m.captured(2).trimmed() : QString();
            // Reset before the header is judged, so keys after a rejected header are reported as
            // coming before any section instead of landing in the previous one.
            link = nullptr;
            section = Section::None;
            // [gateway] and [broker] take no name; "[broker main]" is an unknown section.
            if (kind == QLatin1String("gateway") && name.isEmpty()) {
                section = Section::Gateway;
            } else if (kind == QLatin1String("broker") && name.isEmpty()) {
                section = Section::Broker;
            } else if (kind == QLatin1String("link")) {
                if (!ValidLinkName(name)) {
                    error(QStringLiteral("\"%1\": a link needs a name of 1..32 letters, digits or _ ([link line1])").arg(line));
                    continue;
                }
                // A repeated link name is reported but the section is still added and parsed, so
                // its keys are checked too.
                for (const LinkConfig& l : config.links)
                    if (l.name == name)
                        error(QStringLiteral("[link %1] given twice").arg(name));
                config.links.push_back(LinkConfig());
                link = &config.links.back();
                link->name = name;
                link->origin = ConfigOrigin{fileName, lineNumber, {}};
                link->signalsOrigin = link->origin;
                section = Section::Link;
            } else {
                error(QStringLiteral("unknown section \"%1\" (known: [gateway], [broker], [link NAME])").arg(line));
                continue;
            }
            // Only accepted headers become sectionName; two [gateway] headers share one name, so
            // their keys are checked for duplicates as one section.
            sectionName = line;
            continue;
        }
        const auto m = keyRe.match(line);
        if (!m.hasMatch()) {
            error(QStringLiteral("\"%1\" is not KEY = VALUE, a [section] or a # comment").arg(line));
            continue;
        }
        // Keys are matched in lower case; the value is trimmed and may be empty, which each key's
        // own check then judges.
        const QString key = m.captured(1).toLower();
        const QString value = m.captured(2).trimmed();
        if (section == Section::None) {
            error(QStringLiteral("key \"%1\" before any section").arg(key));
            continue;
        }
        // The first occurrence wins; a repeat is reported and not applied.
        if (!seenKeys.insert(sectionName + u'\n' + key).second) {
            error(QStringLiteral("key \"%1\" given twice in %2").arg(key, sectionName));
            continue;
        }
        const ConfigOrigin origin{fileName, lineNumber, {}};
        QString why;
        KeySetter::Result r = KeySetter::Result::Ok;
        if (section == Section::Gateway)
            r = setter.gatewayKey(key, value, &why);
        else if (section == Section::Broker)
            r = setter.brokerKey(key, value, origin, &why);
        else
            r = setter.linkKey(*link, key, value, origin, &why);
        // An unknown key is reported with its section, a bad value with the key and the setter's
        // reason.
        if (r == KeySetter::Result::UnknownKey)
            error(QStringLiteral("unknown key \"%1\" in %2").arg(key, sectionName));
        else if (r == KeySetter::Result::BadValue)
            error(QStringLiteral("%1: %2").arg(key, why));
    }
    // Completeness of each link can only be judged after the whole file is read, and is reported
    // at the link's header line.
    for (const LinkConfig& l : config.links) {
        if (l.url.isEmpty())
            errors << l.origin.text() + QStringLiteral(": [link %1] has no url").arg(l.name);
        if (l.nodes.empty() && !l.scan)
            errors << l.origin.text() + QStringLiteral(": [link %1] has no nodes (a list such as 3,9, or scan)").arg(l.name);
    }
    return errors.size() == errorsBefore;
}

// Reads the first line of a password file that must be a regular file not readable by other users;
// error must be non-null.
bool ReadPasswordFile(const QString& path, QString& password, QString* error)
{
    const QByteArray local = QFile::encodeName(path);
    // The checks below run on this same open descriptor, so they apply to the file that is read,
    // not to whatever the path names later.
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("the password file %1 cannot be read: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st {};
    // Pipes, devices and directories are rejected.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("the password file %1 is not a plain file").arg(path);
        return false;
    }
    // Only the "other" read bit is refused: mode 0640 passes, 0644 fails and is printed as "0644".
    if (st.st_mode & S_IROTH) {
        ::close(fd);
        *error = QStringLiteral("the password file %1 can be read by every user (mode %2): allow only the service "
                                "user (chmod 600, or 640 with the service's group)")
                     .arg(path)
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    // One byte more than the limit, so a file of exactly 1024 bytes is accepted and 1025 bytes is
    // reported as too long.
    QByteArray bytes(static_cast<int>(kMaxPasswordBytes) + 1, '\0');
    const qint64 got = ReadUpTo(fd, bytes);
    ::close(fd);
    bytes.truncate(static_cast<int>(got));
    if (got > kMaxPasswordBytes) {
        *error = QStringLiteral("the password file %1 is longer than %2 bytes").arg(path).arg(kMaxPasswordBytes);
        return false;
    }
    // Only the first line is the password: "secret\r\nrest" gives "secret".
    const qsizetype eol = bytes.indexOf('\n');
    if (eol >= 0)
        bytes.truncate(eol);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // An empty first line fails even when later lines hold text.
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the password file %1 holds no password").arg(path);
        return false;
    }
    password = QString::fromUtf8(bytes);
    return true;
}

// Checks rules that span several keys once file and command line are merged; it appends to errors
// and returns true only if it added none.
bool ValidateConfiguration(const GatewayConfig& c, QStringList& errors)
{
    const int before = static_cast<int>(errors.size());
    // Errors that belong to no single key are reported against the file, or the program name when
    // no file was read.
    const QString where = c.sourceFile.isEmpty() ? QStringLiteral("zrv-gateway") : c.sourceFile;
    if (c.links.empty())
        errors << where + QStringLiteral(": no link configured (a [link NAME] section, or --link URL --nodes N,N)");
    std::set<QString> names;
    for (const LinkConfig& l : c.links)
        if (!names.insert(l.name).second)
            errors << l.origin.text() + QStringLiteral(": the link name %1 is used twice").arg(l.name);
    const BrokerConfig& b = c.broker;
    if (!b.passwordFile.isEmpty()) {
        QString password, why;
        // The file is read in full to prove it works at start; the password itself is discarded
        // here.
        if (!ReadPasswordFile(b.passwordFile, password, &why))
            errors << b.passwordOrigin.text() + QStringLiteral(": ") + why;
        if (b.user.isEmpty())
            errors << b.passwordOrigin.text() + QStringLiteral(": a password file without a user");
    }
    // CA and certificate files only make sense over TLS, and the error points at where the url was
    // set.
    if (!b.tls && (!b.caFile.isEmpty() || !b.certFile.isEmpty()))
        errors << b.urlOrigin.text() + QStringLiteral(": ca-file and cert-file need an mqtts:// broker");
    // A client certificate needs its key and the key needs its certificate.
    if (b.certFile.isEmpty() != b.keyFile.isEmpty())
        errors << where + QStringLiteral(": cert-file and key-file go together");
    checkReadableFile(b.caFile, QStringLiteral("the CA file"), b.caOrigin, errors);
    // cert-file and key-file keep no origin of their own, so their read errors point at where the
    // broker url was set.
    checkReadableFile(b.certFile, QStringLiteral("the certificate file"), b.urlOrigin, errors);
    checkReadableFile(b.keyFile, QStringLiteral("the key file"), b.urlOrigin, errors);
    return errors.size() == before;
}

namespace {

// Options of the command line: the option, its section and its key. Link options belong to the
// --link before them.
struct OptionKey {
    // The spelling matched exactly, with any "=VALUE" already split off.
    const char* option;
    enum { Gateway, Broker, Link } section;
    const char* key;
};
// Only options that set a configuration key appear here; --config, --check, --verbose,
// --ha-discovery, --password and --link are handled directly in LoadConfiguration.
const OptionKey kOptionKeys[] = {
    {"--interval", OptionKey::Gateway, "interval"},
    {"--events-every", OptionKey::Gateway, "events-every"},
    {"--parameters-every", OptionKey::Gateway, "parameters-every"},
    {"--retry-max", OptionKey::Gateway, "retry-max"},
    {"--queue-size", OptionKey::Gateway, "queue-size"},
    {"--state-dir", OptionKey::Gateway, "state-dir"},
    {"--ha-prefix", OptionKey::Gateway, "ha-prefix"},
    {"--broker", OptionKey::Broker, "url"},
    {"--client-id", OptionKey::Broker, "client-id"},
    {"--user", OptionKey::Broker, "user"},
    {"--password-file", OptionKey::Broker, "password-file"},
    {"--ca-file", OptionKey::Broker, "ca-file"},
    {"--cert-file", OptionKey::Broker, "cert-file"},
    {"--key-file", OptionKey::Broker, "key-file"},
    {"--prefix", OptionKey::Broker, "prefix"},
    {"--site", OptionKey::Broker, "site"},
    {"--qos", OptionKey::Broker, "qos"},
    {"--keepalive", OptionKey::Broker, "keepalive"},
    {"--nodes", OptionKey::Link, "nodes"},
    {"--signals", OptionKey::Link, "signals"},
    {"--scan-max", OptionKey::Link, "scan-max"},
    {"--scan-every", OptionKey::Link, "scan-every"},
    {"--delay", OptionKey::Link, "delay"},
    {"--timeout", OptionKey::Link, "timeout"},
    {"--attempts", OptionKey::Link, "attempts"},
};

} // namespace

// Returns true with nothing loaded when help or version is asked for; otherwise true only when
// file, options and cross-checks add no error.
bool LoadConfiguration(const QStringList& args, GatewayConfig& config, CommandLine& command, QStringList& errors)
{
    // First pass: what decides which file is read.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // This pass only records; the other options are applied in the second pass below.
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            command.help = true;
        else if (a == QLatin1String("--version"))
            command.version = true;
        else if (a == QLatin1String("--config") || a.startsWith(QLatin1String("--config="))) {
            command.configGiven = true;
            if (a.contains(u'='))
                command.configFile = a.mid(a.indexOf(u'=') + 1);
            else if (i + 1 < args.size())
                command.configFile = args[++i];
        }
    }
    // Help and version must work even with a broken configuration, so nothing is read.
    if (command.help || command.version)
        return true;
    // Catches "--config=" and a "--config" with nothing after it.
    if (command.configGiven && command.configFile.isEmpty()) {
        errors << QStringLiteral("--config needs a file");
        return false;
    }

    // The default path is read only when it exists, while a file named with --config must be
    // readable.
    const QString file = command.configGiven ? command.configFile : kDefaultConfigPath;
    if (command.configGiven || QFileInfo::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            errors << QStringLiteral("%1: cannot be read: %2").arg(file, f.errorString());
            return false;
        }
        // The size is checked before reading, and the read is capped as well, so a huge file is
        // never loaded into memory.
        if (f.size() > kMaxConfigBytes) {
            errors << QStringLiteral("%1: larger than %2 bytes; not a configuration file").arg(file).arg(kMaxConfigBytes);
            return false;
        }
        config.sourceFile = file;
        // The result is ignored on purpose: file errors stay in the list, and parsing goes on so
        // option errors are gathered too before the final check.
        ParseConfigText(f.read(kMaxConfigBytes), file, config, errors);
    }

    // Options are applied after the file, so a command-line value replaces the file's value for
    // the same key.
    KeySetter setter(config);
    std::vector<LinkConfig> commandLinks;
    for (int i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        bool inlineValue = false;
        // "--qos=2" is split into option "--qos" and inline value "2"; only double-dash options
        // are split.
        if (opt.startsWith(QLatin1String("--")) && opt.contains(u'=')) {
            value = opt.mid(opt.indexOf(u'=') + 1);
            opt = opt.left(opt.indexOf(u'='));
            inlineValue = true;
        }
        // A value taken from the next argument advances i so that argument is not read as an
        // option; a missing value ends loading at once.
        auto takeValue = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= args.size()) {
                errors << QStringLiteral("%1 needs a value").arg(opt);
                return false;
            }
            value = args[++i];
            return true;
        };
        // Origin names the option, so later errors read e.g. "--ca-file: ...".
        const ConfigOrigin origin{{}, 0, opt};
        // Already handled in the first pass; its separate value argument is skipped here.
        if (opt == QLatin1String("--config")) {
            if (!inlineValue)
                ++i;
            continue;
        }
        if (opt == QLatin1String("--check")) {
            command.check = true;
            continue;
        }
        if (opt == QLatin1String("--verbose") || opt == QLatin1String("-v")) {
            command.verbose = true;
            continue;
        }
        // A switch with no value that can only turn discovery on; the file may still turn it off
        // when the switch is absent.
        if (opt == QLatin1String("--ha-discovery")) {
            config.haDiscovery = true;
            continue;
        }
        // The value is still skipped so it is not taken as an unknown argument.
        if (opt == QLatin1String("--password")) {
            errors << QStringLiteral("--password: a password on the command line is seen by every user of the machine; "
                                     "use --password-file");
            if (!inlineValue)
                ++i;
            continue;
        }
        if (opt == QLatin1String("--link")) {
            if (!takeValue())
                return false;
            LinkConfig l;
            // Command-line links are numbered in the order given: line1, line2 and so on.
            l.name = QStringLiteral("line%1").arg(commandLinks.size() + 1);
            l.origin = origin;
            l.signalsOrigin = origin;
            QString why;
            if (setter.linkKey(l, QStringLiteral("url"), value, origin, &why) != KeySetter::Result::Ok)
                errors << QStringLiteral("--link \"%1\": %2").arg(value, why);
            // Added even when the url is bad, so the link options after it still attach to this
            // link and are checked.
            commandLinks.push_back(l);
            continue;
        }
        const OptionKey* known = nullptr;
        for (const OptionKey& k : kOptionKeys)
            if (opt == QLatin1String(k.option))
                known = &k;
        // The whole argument, including any "=VALUE", is quoted in the message.
        if (!known) {
            errors << QStringLiteral("unknown argument \"%1\" (zrv-gateway --help lists them)").arg(args[i]);
            continue;
        }
        if (!takeValue())
            return false;
        const QString key = QString::fromLatin1(known->key);
        QString why;
        KeySetter::Result r = KeySetter::Result::Ok;
        if (known->section == OptionKey::Gateway) {
            r = setter.gatewayKey(key, value, &why);
        } else if (known->section == OptionKey::Broker) {
            r = setter.brokerKey(key, value, origin, &why);
        } else {
            // A link option before any --link is reported and skipped, and parsing goes on.
            if (commandLinks.empty()) {
                errors << QStringLiteral("%1 belongs to a link: give --link URL before it").arg(opt);
                continue;
            }
            r = setter.linkKey(commandLinks.back(), key, value, origin, &why);
        }
        if (r != KeySetter::Result::Ok)
            errors << QStringLiteral("%1: %2").arg(opt, why);
    }
    if (!commandLinks.empty()) {
        // Links whose url failed are skipped here because that failure is already reported.
        for (const LinkConfig& l : commandLinks)
            if (l.nodes.empty() && !l.scan && !l.url.isEmpty())
                errors << QStringLiteral("--link %1 has no --nodes (a list such as 3,9, or scan)").arg(l.url);
        // Links on the command line stand for the file's.
        config.links = commandLinks;
    }
    // Cross-key checks, including reading the password file, run only when nothing else has
    // failed.
    if (!errors.isEmpty())
        return false;
    return ValidateConfiguration(config, errors);
}

// The defaults quoted in this text are written by hand; changing a default in the configuration
// types needs the matching edit here.
QString UsageText()
{
    return FitHelpText(QStringLiteral(
        "Usage: zrv-gateway [--config FILE] [--check] [--verbose] [KEY OPTIONS]\n"
        "Polls ZRV soft starters over Modbus and publishes their state, identity, readings, trips, new\n"
        "events and parameter drift to an MQTT broker, unattended.\n"
        "\n"
        "  --config FILE            the configuration (default /etc/zrv-gateway.conf, when it exists)\n"
        "  --check                  check the configuration and the signal names, then exit (0: good)\n"
        "  --verbose                also log every Modbus request and answer\n"
        "  -h, --help               this text\n"
        "  --version                the program's version\n"
        "\n"
        "Every key of the file can be given on the command line; the command line wins. --link starts\n"
        "a link; the link options after it belong to it. Links on the command line replace the file's.\n"
        "\n"
        "Links ([link NAME] in the file; on the command line named line1, line2 ...):\n"
        "  --link URL               tcp://HOST:PORT, rtu-tcp://HOST:PORT or\n"
        "                           serial:DEVICE?baud=19200&parity=none&stop=1&if=rs485\n"
        "  --nodes LIST|scan        nodes 3,9 or 1-8, or scan: the quick scan at start and again\n"
        "                           every --scan-every minutes\n"
        "  --scan-max N             addresses 1..N asked by the scan (default 16)\n"
        "  --scan-every MIN         minutes between scans (default 10; 0: at start only)\n"
        "  --signals LIST           signal names as zrv-cli watch takes them, or the sets standard,\n"
        "                           currents, voltages, power, temperatures, relays, all\n"
        "                           (default standard; in the file also signals.N for node N)\n"
        "  --delay MS, --timeout MS, --attempts N   request timing of the link\n"
        "\n"
        "Broker ([broker]):\n"
        "  --broker URL             mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (default mqtt://127.0.0.1:1883)\n"
        "  --client-id ID           (default zrv-gateway-SITE)\n"
        "  --user NAME, --password-file FILE   the login; the password only from a file that no\n"
        "                           other user can read, never in the configuration\n"
        "  --ca-file FILE, --cert-file FILE, --key-file FILE   TLS: the CA that signed the broker's\n"
        "                           certificate, and the gateway's own certificate and key\n"
        "  --prefix P, --site S     topics P/S/NODE/... (default zrv and site); NODE is LINK-ADDRESS\n"
        "  --qos 0|1|2              (default 1)   --keepalive S (default 30)\n"
        "\n"
        "Gateway ([gateway]):\n"
        "  --interval MS            from the start of one polling round to the next (default 1000)\n"
        "  --events-every S         event history checked every S seconds (default 10)\n"
        "  --parameters-every H     parameter digest at start and every H hours (default 24; 0: at start)\n"
        "  --retry-max S            longest pause before a silent node or a lost link is tried again\n"
        "  --queue-size SIZE        store-and-forward queue while the broker is away (default 64M)\n"
        "  --state-dir DIR          state and queue (default /var/lib/zrv-gateway, else the user's data folder)\n"
        "  --ha-discovery           Home Assistant MQTT discovery   --ha-prefix P (default homeassistant)\n"
        "\n"
        "Topics: P/S/NODE/state (online/offline, retained), identity (retained), readings, trip\n"
        "(retained), events, parameters; P/S/gateway/state and P/S/gateway/queue.\n"
        "Signals: SIGTERM or SIGINT end after the current request; SIGHUP reads the configuration again.\n"
        "Exit codes: 0 done, 1 the broker refused the login or its certificate, 2 a configuration that\n"
        "cannot work.\n"));
}

} // namespace zrv::gateway
