/*
 * Turns the zrv-sim argument list into a SimOptions holding the following: the listeners with
 * their serial framing; one NodeSpec per node with its firmware, parameter presets, signal
 * overrides and speed; the faults, motor mode, history and access window. Arguments are read in
 * one left-to-right pass. Serial and check-word options attach to the latest --serial or --rtu-tcp
 * listener, or to the defaults when no such listener comes before them. Node-addressed options are
 * only collected during the pass. After it they are checked against the node list and merged per
 * node, so their position relative to --nodes does not matter. The first bad argument ends parsing
 * with a message.
 */
#include "sim_options.h"

#include "help_text.h"

#include <QHostInfo>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace zrv::sim {

namespace {

// Decimal only, with surrounding blanks ignored and inclusive bounds; "0x10", "" and "1.5" all
// fail.
std::optional<int> wholeNumber(const QString& s, int low, int high)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

bool parseEndpoint(const QString& text, TcpSpec& spec, QString* error)
{
    QString host, port;
    // The bracketed form "[::1]:502" takes the host between the brackets and the port after "]:".
    if (text.startsWith(u'[')) {
        const int close = static_cast<int>(text.indexOf(QStringLiteral("]:")));
        if (close < 0) {
            *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
            return false;
        }
        // Length close - 1 counts from index 1, so the brackets themselves are left out.
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else {
        // The last colon splits: "plant:502" gives host "plant" and port "502". No colon, or a
        // colon at index 0 (an empty host), fails.
        const int colon = static_cast<int>(text.lastIndexOf(u':'));
        if (colon <= 0) {
            *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
            return false;
        }
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    // Port 0 is accepted; the usage text says it picks a free port.
    const auto p = wholeNumber(port, 0, 65535);
    if (!p) {
        *error = QStringLiteral("port \"%1\" of \"%2\" is not 0..65535").arg(port, text);
        return false;
    }
    spec.host = host;
    spec.port = static_cast<quint16>(*p);
    // "*" means every local address and "localhost" means loopback, both without a lookup.
    if (host == QLatin1String("*")) {
        spec.address = QHostAddress(QHostAddress::Any);
    } else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        spec.address = QHostAddress(QHostAddress::LocalHost);
    } else if (!spec.address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            *error = QStringLiteral("cannot resolve host \"%1\"").arg(host);
            return false;
        }
        spec.address = info.addresses().constFirst();
    }
    return true;
}

// "247", "2,5,7", "1-16", "2,10-12".
bool parseNodes(const QString& text, std::vector<std::uint8_t>& nodes, QString* error)
{
    // One set spans all the parts, so an overlap such as "1-5,3" fails on node 3.
    std::set<int> seen;
    for (const QString& part : text.split(u',')) {
        const int dash = static_cast<int>(part.indexOf(u'-'));
        std::optional<int> a, b;
        if (dash < 0) {
            // A part without a dash is a single node with a == b. A part such as "-5" has its dash
            // at 0, so its left side is empty and fails.
            a = b = wholeNumber(part, 1, 254);
        } else {
            a = wholeNumber(part.left(dash), 1, 254);
            b = wholeNumber(part.mid(dash + 1), 1, 254);
        }
        // Reversed ranges such as "5-2" fail, and so do empty parts such as the middle one in
        // "1,,2".
        if (!a || !b || *a > *b) {
            *error = QStringLiteral("--nodes \"%1\": \"%2\" is not a node address 1..254 or a range of them").arg(text, part);
            return false;
        }
        for (int n = *a; n <= *b; ++n) {
            if (!seen.insert(n).second) {
                *error = QStringLiteral("--nodes \"%1\": node %2 is named twice").arg(text).arg(n);
                return false;
            }
            // Nodes keep the written order, not sorted order: "7,2" gives 7 then 2.
            nodes.push_back(static_cast<std::uint8_t>(n));
        }
    }
    return true;
}

// "[NODE:]REG=REST": the node (0 for every node), the register and the text after "=".
bool splitNodeRegister(const QString& opt, const QString& text, int low, int high, int& node, int& address,
                       QString& rest, QString* error)
{
    // The first '=' splits, so the value text may itself hold colons, as in ramp:0:100:5.
    const int eq = static_cast<int>(text.indexOf(u'='));
    if (eq < 0) {
        *error = QStringLiteral("%1 \"%2\" is not REG=VALUE or NODE:REG=VALUE").arg(opt, text);
        return false;
    }
    QString left = text.left(eq);
    rest = text.mid(eq + 1).trimmed();
    // Without a NODE: prefix the node is 0, meaning every node.
    node = 0;
    // For example, "5:1001=90" gives node 5, register 1001 and rest "90".
    const int colon = static_cast<int>(left.indexOf(u':'));
    if (colon >= 0) {
        const auto n = wholeNumber(left.left(colon), 1, 254);
        if (!n) {
            *error = QStringLiteral("%1 \"%2\": the node is not 1..254").arg(opt, text);
            return false;
        }
        node = *n;
        left = left.mid(colon + 1);
    }
    const auto a = wholeNumber(left, low, high);
    if (!a) {
        *error = QStringLiteral("%1 \"%2\": the register is not %3..%4").arg(opt, text).arg(low).arg(high);
        return false;
    }
    address = *a;
    return true;
}

std::optional<double> number(const QString& s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    // An infinite or NaN result is refused along with text that is not a number.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<SimOptions> parseSimOptions(const QStringList& args, QString* error)
{
    SimOptions o;
    QString err;
    // The message goes to error only when the caller gave one; the result is always nullopt.
    auto fail = [&](const QString& text) -> std::optional<SimOptions> {
        if (error)
            *error = text;
        return std::nullopt;
    };

    // New listeners copy these defaults when they are created, so a default changed later reaches
    // only the listeners that follow it.
    SerialSettings serialDefaults;
    CheckWordOrder rtuTcpDefaultOrder = CheckWordOrder::Standard;
    // The listener the per-listener options after it belong to.
    enum class Last { None, Serial, RtuTcp } last = Last::None;
    bool nodesGiven = false;
    std::vector<std::uint8_t> nodeList;
    int defaultFirmware = 746;
    std::map<int, int> nodeFirmware;
    struct NodeParam {
        int node;
        int address;
        std::uint16_t word;
    };
    std::vector<NodeParam> params;
    std::vector<std::pair<int, SignalOverride>> signalOverrides;
    double speed = 1.0;

    for (int i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        bool hasInlineValue = false;
        // The "--opt=value" form splits at the first '=' and applies only to options starting with
        // "--".
        if (opt.startsWith(QLatin1String("--")) && opt.contains(u'=')) {
            const int eq = static_cast<int>(opt.indexOf(u'='));
            value = opt.mid(eq + 1);
            opt = opt.left(eq);
            hasInlineValue = true;
        }
        // The next argument is taken even if it looks like an option; for example, "--tcp --trace"
        // uses "--trace" as the endpoint.
        auto takeValue = [&]() -> bool {
            if (hasInlineValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto noValue = [&](const QString& o2) -> std::optional<SimOptions> {
            return fail(QStringLiteral("%1 needs a value").arg(o2));
        };

        if (opt == QLatin1String("-h") || opt == QLatin1String("--help")) {
            o.help = true;
        } else if (opt == QLatin1String("--version")) {
            o.version = true;
        } else if (opt == QLatin1String("--trace")) {
            o.trace = true;
        } else if (opt == QLatin1String("--tcp") || opt == QLatin1String("--rtu-tcp")) {
            if (!takeValue())
                return noValue(opt);
            TcpSpec t;
            t.medium = opt == QLatin1String("--tcp") ? Medium::Tcp : Medium::RtuTcp;
            t.order = rtuTcpDefaultOrder;
            if (!parseEndpoint(value, t, &err))
                return fail(QStringLiteral("%1: %2").arg(opt, err));
            o.tcp.push_back(t);
            // A plain --tcp sets last to None, so options after it go to the defaults. A
            // --check-word there sets the order for both later serial and later RTU-over-TCP
            // listeners.
            last = t.medium == Medium::RtuTcp ? Last::RtuTcp : Last::None;
        } else if (opt == QLatin1String("--serial")) {
            if (!takeValue())
                return noValue(opt);
            // An empty device can only come from "--serial=" or an empty argument.
            if (value.isEmpty())
                return fail(QStringLiteral("--serial needs a device"));
            SerialSettings s = serialDefaults;
            s.device = value;
            o.serial.push_back(s);
            last = Last::Serial;
        } else if (opt == QLatin1String("--baud") || opt == QLatin1String("--parity") || opt == QLatin1String("--stop-bits")
                   || opt == QLatin1String("--framing")) {
            if (!takeValue())
                return noValue(opt);
            // The reference points either into the latest serial listener or into the defaults for
            // later ones.
            SerialSettings& s = last == Last::Serial ? o.serial.back() : serialDefaults;
            if (opt == QLatin1String("--baud")) {
                const auto b = wholeNumber(value, 50, 4000000);
                if (!b)
                    return fail(QStringLiteral("--baud \"%1\" is not a baud rate (50..4000000)").arg(value));
                s.baud = *b;
            } else if (opt == QLatin1String("--parity")) {
                const QString v = value.toLower();
                if (v == QLatin1String("none"))
                    s.parity = QSerialPort::NoParity;
                else if (v == QLatin1String("even"))
                    s.parity = QSerialPort::EvenParity;
                else if (v == QLatin1String("odd"))
                    s.parity = QSerialPort::OddParity;
                else if (v == QLatin1String("mark"))
                    s.parity = QSerialPort::MarkParity;
                else if (v == QLatin1String("space"))
                    s.parity = QSerialPort::SpaceParity;
                else
                    return fail(QStringLiteral("--parity \"%1\" is not none, even, odd, mark or space").arg(value));
            } else if (opt == QLatin1String("--stop-bits")) {
                // Stop bits and framing compare case-sensitively; parity was lowered first.
                if (value == QLatin1String("1"))
                    s.stopBits = QSerialPort::OneStop;
                else if (value == QLatin1String("2"))
                    s.stopBits = QSerialPort::TwoStop;
                else
                    return fail(QStringLiteral("--stop-bits \"%1\" is not 1 or 2").arg(value));
            } else {
                if (value == QLatin1String("rtu"))
                    s.ascii = false;
                else if (value == QLatin1String("ascii"))
                    s.ascii = true;
                else
                    return fail(QStringLiteral("--framing \"%1\" is not rtu or ascii").arg(value));
            }
        } else if (opt == QLatin1String("--check-word")) {
            if (!takeValue())
                return noValue(opt);
            CheckWordOrder order;
            if (value == QLatin1String("standard"))
                order = CheckWordOrder::Standard;
            else if (value == QLatin1String("inverted"))
                order = CheckWordOrder::Inverted;
            else
                return fail(QStringLiteral("--check-word \"%1\" is not standard or inverted").arg(value));
            // A --check-word after --serial or --rtu-tcp changes only that listener. Otherwise it
            // becomes the default for both kinds of listener.
            if (last == Last::Serial) {
                o.serial.back().order = order;
            } else if (last == Last::RtuTcp) {
                o.tcp.back().order = order;
            } else {
                serialDefaults.order = order;
                rtuTcpDefaultOrder = order;
            }
        } else if (opt == QLatin1String("--nodes")) {
            if (!takeValue())
                return noValue(opt);
            // A second --nodes fails rather than merging, so every node must be named in one list.
            if (nodesGiven)
                return fail(QStringLiteral("--nodes given twice; name every node in one list"));
            nodesGiven = true;
            if (!parseNodes(value, nodeList, &err))
                return fail(err);
        } else if (opt == QLatin1String("--firmware")) {
            if (!takeValue())
                return noValue(opt);
            // "--firmware 800" sets the default code and "--firmware 5=800" sets node 5's code; a
            // repeat for the same node replaces the earlier value.
            const int eq = static_cast<int>(value.indexOf(u'='));
            const auto code = wholeNumber(eq < 0 ? value : value.mid(eq + 1), 0, 65535);
            if (!code)
                return fail(QStringLiteral("--firmware \"%1\": the firmware code is not 0..65535").arg(value));
            if (eq < 0) {
                defaultFirmware = *code;
            } else {
                const auto node = wholeNumber(value.left(eq), 1, 254);
                if (!node)
                    return fail(QStringLiteral("--firmware \"%1\": the node is not 1..254").arg(value));
                nodeFirmware[*node] = *code;
            }
        } else if (opt == QLatin1String("--fault")) {
            if (!takeValue())
                return noValue(opt);
            auto f = parseFault(value, &err);
            if (!f)
                return fail(err);
            o.faults.push_back(*f);
        } else if (opt == QLatin1String("--motor")) {
            if (!takeValue())
                return noValue(opt);
            if (value == QLatin1String("cycle"))
                o.motor = MotorMode::Cycle;
            else if (value == QLatin1String("running"))
                o.motor = MotorMode::Running;
            else if (value == QLatin1String("stopped"))
                o.motor = MotorMode::Stopped;
            else if (value == QLatin1String("tripped"))
                o.motor = MotorMode::Tripped;
            else
                return fail(QStringLiteral("--motor \"%1\" is not cycle, running, stopped or tripped").arg(value));
        } else if (opt == QLatin1String("--param")) {
            if (!takeValue())
                return noValue(opt);
            int node = 0, address = 0;
            QString rest;
            // Parameter presets are limited to registers 1000..1957, and the value must be a whole
            // register word.
            if (!splitNodeRegister(opt, value, 1000, 1957, node, address, rest, &err))
                return fail(err);
            const auto word = wholeNumber(rest, 0, 65535);
            if (!word)
                return fail(QStringLiteral("--param \"%1\": the value is not a register word 0..65535").arg(value));
            params.push_back({node, address, static_cast<std::uint16_t>(*word)});
        } else if (opt == QLatin1String("--signal")) {
            if (!takeValue())
                return noValue(opt);
            int node = 0, address = 0;
            QString rest;
            // Signal overrides are limited to registers 2000..2819.
            if (!splitNodeRegister(opt, value, 2000, 2819, node, address, rest, &err))
                return fail(err);
            SignalOverride so;
            so.address = address;
            if (rest.startsWith(QLatin1String("ramp:"))) {
                // "ramp:0:1000:10" splits into the three parts "0", "1000" and "10"; any other
                // count of parts fails.
                const QStringList parts = rest.mid(5).split(u':');
                std::array<double, 3> v{};
                bool good = parts.size() == 3;
                for (int k = 0; good && k < 3; ++k) {
                    const auto x = number(parts[k]);
                    good = x.has_value();
                    if (good)
                        v[static_cast<std::size_t>(k)] = *x;
                }
                // A and B may be fractional, since valueAt rounds each read; the period must be
                // above 0.
                if (!good || v[0] < 0 || v[0] > 65535 || v[1] < 0 || v[1] > 65535 || v[2] <= 0)
                    return fail(QStringLiteral("--signal \"%1\": a ramp is ramp:A:B:SECONDS with A and B 0..65535 "
                                               "and SECONDS above 0").arg(value));
                so.ramp = true;
                so.a = v[0];
                so.b = v[1];
                so.seconds = v[2];
            } else {
                const auto word = wholeNumber(rest, 0, 65535);
                if (!word)
                    return fail(QStringLiteral("--signal \"%1\": the value is not a register word 0..65535 or "
                                               "ramp:A:B:SECONDS").arg(value));
                // A fixed value is stored as a ramp-less override with a == b.
                so.a = so.b = *word;
            }
            signalOverrides.emplace_back(node, so);
        } else if (opt == QLatin1String("--speed")) {
            if (!takeValue())
                return noValue(opt);
            const auto f = number(value);
            // A single factor applies to every node.
            if (!f || *f < 0.01 || *f > 1000)
                return fail(QStringLiteral("--speed \"%1\" is not a factor 0.01..1000").arg(value));
            speed = *f;
        } else if (opt == QLatin1String("--history")) {
            if (!takeValue())
                return noValue(opt);
            auto h = parseHistoryOption(value, &err);
            if (!h)
                return fail(err);
            o.history = std::move(*h);
        } else if (opt == QLatin1String("--access-timeout")) {
            if (!takeValue())
                return noValue(opt);
            const auto s = wholeNumber(value, 1, 3600);
            if (!s)
                return fail(QStringLiteral("--access-timeout \"%1\" is not 1..3600 seconds").arg(value));
            // Seconds become milliseconds; for example, 30 gives 30000.
            o.accessWindowMs = static_cast<qint64>(*s) * 1000;
        } else {
            // Any word that is not a known option lands here, including bare positional words.
            return fail(QStringLiteral("unknown argument \"%1\"").arg(args[i]));
        }
    }
    // Help and version return only after the whole pass, so a bad argument elsewhere still fails.
    // The listener check and the node merge are skipped.
    if (o.help || o.version)
        return o;
    if (o.tcp.empty() && o.serial.empty())
        return fail(QStringLiteral("nothing to listen on: give --tcp, --rtu-tcp or --serial"));
    // Without --nodes there is the single node 247.
    if (nodeList.empty())
        nodeList.push_back(247);
    // Per-node options naming a node outside the list are checked only now, so "--firmware 5=800
    // --nodes 5" is accepted.
    for (const auto& [node, code] : nodeFirmware)
        if (std::find(nodeList.begin(), nodeList.end(), node) == nodeList.end())
            return fail(QStringLiteral("--firmware %1=%2: node %1 is not in --nodes").arg(node).arg(code));
    auto known = [&](int node) { return std::find(nodeList.begin(), nodeList.end(), node) != nodeList.end(); };
    for (const NodeParam& p : params)
        if (p.node != 0 && !known(p.node))
            return fail(QStringLiteral("--param %1:%2: node %1 is not in --nodes").arg(p.node).arg(p.address));
    for (const auto& [node, so] : signalOverrides)
        if (node != 0 && !known(node))
            return fail(QStringLiteral("--signal %1:%2: node %1 is not in --nodes").arg(node).arg(so.address));
    for (std::uint8_t n : nodeList) {
        auto it = nodeFirmware.find(n);
        NodeSpec entry;
        entry.address = n;
        entry.firmwareCode = it == nodeFirmware.end() ? defaultFirmware : it->second;
        entry.speed = speed;
        // Presets for every node first, so that one naming this node wins.
        for (int pass = 0; pass < 2; ++pass) {
            for (const NodeParam& p : params)
                if ((pass == 0 && p.node == 0) || (pass == 1 && p.node == n))
                    entry.parameters.emplace_back(p.address, p.word);
            for (const auto& [node, so] : signalOverrides)
                if ((pass == 0 && node == 0) || (pass == 1 && node == n)) {
                    std::erase_if(entry.signalOverrides, [&](const SignalOverride& x) { return x.address == so.address; });
                    entry.signalOverrides.push_back(so);
                }
        }
        o.nodes.push_back(entry);
    }
    return o;
}

QString simUsage()
{
    // The text is built from three pieces around faultHelpText and passed to FitHelpText as one
    // string.
    return FitHelpText(QStringLiteral(
        "Usage: zrv-sim [listeners] [--nodes LIST] [--firmware CODE | --firmware NODE=CODE]... [--fault SPEC]...\n"
        "               [--param [NODE:]REG=WORD]... [--signal [NODE:]REG=WORD|ramp:A:B:S]... [--speed F]\n"
        "A simulated ZRV soft starter, or a multi-drop network of them, as a Modbus slave.\n"
        "\n"
        "Listeners (any of them, several at once; port 0 picks a free port):\n"
        "  --tcp HOST:PORT          Modbus TCP; the unit identifier selects the node\n"
        "                           (unit 255 reaches the node when there is only one)\n"
        "  --rtu-tcp HOST:PORT      RTU frames (address, PDU, CRC) over TCP\n"
        "  --serial DEVICE          RTU (or ASCII) on a serial device or pty, bytes paced at the baud rate\n"
        "    --baud N               (default 9600)\n"
        "    --parity none|even|odd|mark|space   (default none)\n"
        "    --stop-bits 1|2        (default 1)\n"
        "    --framing rtu|ascii    (default rtu; ascii uses 7 data bits)\n"
        "  --check-word standard|inverted   CRC low byte first (standard) or high byte first as on\n"
        "                           the RS232 link (inverted)\n"
        "  --baud, --parity, --stop-bits, --framing and --check-word belong to the --serial (or for\n"
        "  --check-word the --rtu-tcp) before them; given before any listener they set the default.\n"
        "\n"
        "Starters:\n"
        "  --nodes LIST             node addresses 1..254: 247 (default), 2,5,7 or 1-16; address 0\n"
        "                           is a broadcast: every node acts on it and none answers\n"
        "  --firmware CODE          firmware code every node reports at register 2100 (default 746)\n"
        "  --firmware NODE=CODE     the firmware code of one node (repeatable)\n"
        "  --motor cycle|running|stopped|tripped   live values: a start/run/stop cycle with an\n"
        "                           overload trip every third run (default), steady running, stopped,\n"
        "                           or a latched trip that only the last-trip reset clears\n"
        "  --param [NODE:]REG=WORD  preset parameter register REG (1000..1957) to the register word\n"
        "                           WORD (0..65535) over the firmware's default, on every node or on\n"
        "                           NODE only (repeatable; a node's own preset wins), e.g. --param 1001=150\n"
        "                           for an FLA of 150 A, --param 5:1001=90 for node 5\n"
        "  --signal [NODE:]REG=WORD  hold signal register REG (2000..2819) at WORD whatever the motor does\n"
        "  --signal [NODE:]REG=ramp:A:B:SECONDS   let it rise (or fall) from A to B over SECONDS, then\n"
        "                           start again from A (repeatable)\n"
        "  --speed F                run the motor cycle F times faster (0.01..1000; default 1)\n"
        "  --history empty|seed|full|FILE   the event history at start: none, a few events (default),\n"
        "                           64 records with malformed ones (month 0, day 40, 29 February,\n"
        "                           hour 25, codes without a text), or FILE: one record a line, up to\n"
        "                           16 words (decimal or 0x hex), newest first, \"#\" starts a comment\n"
        "  --access-timeout S       seconds an accepted access code keeps the parameters open (default 30)\n"
        "  --trace                  log every request, answer and fault on stderr\n"
        "\n")
        + faultHelpText()
        + QStringLiteral(
            "\n"
            "Functions: 3 read, 6 and 16 write, 22 mask write, 8 sub-function 0 (echo), 5 the starter's\n"
            "commands (command word and arguments low byte first: 1 access code, 4 commit with 25, 0),\n"
            "9 byte commands (0x30 0x03 resets the last trip); any other answers exception 1.\n"
            "Registers: parameters 1000..1957 (the defaults of the node's firmware; registers without a\n"
            "catalogue row read 0 and refuse writes with exception 2), signals 2000..2819, event history\n"
            "2916..3939 (64 records of 16 words, newest first), simulator counters 9500..9509 (access\n"
            "codes, refused codes, commits, writes, refused writes, trip resets, open, requests,\n"
            "uncommitted registers, firmware code). Parameter writes and the commit answer exception 4\n"
            "until command 1 (function 5) has sent the value of register 1811.\n"
            "\n"
            "Output: one line \"listening tcp 127.0.0.1:PORT\" (rtu-tcp, serial ...) per listener on stdout,\n"
            "then \"ready\". Events and counters go to stderr; SIGUSR1 prints the counters; SIGTERM or\n"
            "SIGINT prints them and ends with exit code 0. Bad arguments end with exit code 2.\n"));
}

} // namespace zrv::sim
