#pragma once
// The gateway's configuration: one INI file (sections [gateway], [broker] and one [link NAME] per
// link) and the same keys on the command line. The reader keeps the file and line of every key, so
// that a key that cannot work is named where it stands ("/etc/zrv-gateway.conf:12: ...").
#include "link_url.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace zrv::gateway {

inline const QString kDefaultConfigPath = QStringLiteral("/etc/zrv-gateway.conf");
inline const QString kDefaultStateDir = QStringLiteral("/var/lib/zrv-gateway");

// Where a value came from: "FILE:LINE" or "--option".
struct ConfigOrigin {
    QString file; // empty: the command line
    int line = 0;
    QString option;
    QString text() const;
};

struct LinkConfig {
    QString name;           // [link NAME]: the first part of every node's topic name ("line1-3")
    QString url;            // the link string of zrv-cli's --link
    LinkUrl link;           // parsed
    bool scan = false;      // nodes = scan
    std::vector<int> nodes; // nodes = 3,9
    int scanMax = 16;       // addresses 1..scanMax asked by the scan
    int scanEveryMinutes = 10; // 0: only at start
    QString signalList = QStringLiteral("standard");
    std::map<int, QString> nodeSignals; // signals.N = ...
    std::optional<int> delayMs, timeoutMs, attempts;
    ConfigOrigin origin;        // of the section (or of --link)
    ConfigOrigin signalsOrigin; // of the signals key
    std::map<int, ConfigOrigin> nodeSignalsOrigin;

    QString signalsOf(int node) const;
    // The settings the link is opened with: the link string's, then delay, timeout, attempts.
    TVexModbus_Settings modbusSettings() const;
};

struct BrokerConfig {
    QString url = QStringLiteral("mqtt://127.0.0.1:1883");
    bool tls = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId;     // empty: "zrv-gateway-SITE"
    QString user;
    QString passwordFile; // the password itself is never in the configuration
    QString caFile, certFile, keyFile;
    QString prefix = QStringLiteral("zrv");
    QString site = QStringLiteral("site");
    int qos = 1;
    int keepAliveSeconds = 30;
    ConfigOrigin passwordOrigin, urlOrigin, caOrigin;

    QString effectiveClientId() const;
    bool operator==(const BrokerConfig& o) const;
};

struct GatewayConfig {
    QString sourceFile; // the file read, empty when none
    int intervalMs = 1000;           // from the start of one round to the next
    int eventsEverySeconds = 10;     // event history checked this often (and after a trip changes)
    int parametersEveryHours = 24;   // digest at start and then this often; 0: at start only
    int retryMaxSeconds = 60;        // longest back-off of a silent node or a lost link
    qint64 queueBytes = 64LL * 1024 * 1024;
    QString stateDir;                // empty: /var/lib/zrv-gateway when writable, else the user's data folder
    bool haDiscovery = false;
    QString haPrefix = QStringLiteral("homeassistant");
    BrokerConfig broker;
    std::vector<LinkConfig> links;
};

// What the command line asks for besides the keys.
struct CommandLine {
    QString configFile;    // --config (empty: the default file when it exists)
    bool configGiven = false;
    bool check = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Reads the file (when there is one) and lays the command line over it. False and one line per
// problem in errors ("FILE:LINE: unknown key \"x\" in [gateway]"). args without the program name.
bool LoadConfiguration(const QStringList& args, GatewayConfig& config, CommandLine& command, QStringList& errors);

// Parses INI text as the file's contents; for tests and for LoadConfiguration.
bool ParseConfigText(const QByteArray& text, const QString& fileName, GatewayConfig& config, QStringList& errors);
// Checks what must hold whatever the source: at least one link, node names unique, the password
// file readable by this user and by nobody else, the CA and certificate files readable.
bool ValidateConfiguration(const GatewayConfig& config, QStringList& errors);

// The password from its file: the first line, at most 1 KiB. False and why otherwise. The file must
// not be readable by others than its owner and group.
bool ReadPasswordFile(const QString& path, QString& password, QString* error);

QString UsageText();

// "line1" for the first link, "line2" ... ; names are [A-Za-z0-9_]{1,32}.
bool ValidLinkName(const QString& name);
// "line1-3": the NODE part of the topics.
QString NodeTopicName(const QString& linkName, int node);

} // namespace zrv::gateway
