/*
 * Parses --fault texts into FaultSpec records and decides, request by request, which faults fire.
 * parseFault splits KIND[=VALUE][@COND,...], checks the value against its kind's range and
 * collects the conditions; describeRequest reads the function code and register range from a PDU;
 * FaultEngine::plan tests each spec's fixed conditions, counts matches inside the spec and applies
 * after, count and every before merging the fault into one FaultPlan. Because those counters
 * persist across calls, the order of requests decides which ones fire. Drop-after faults stay out
 * of plan and are read through dropAfter, and echoesEverything reports whether an unconditional
 * echo covers the serial line.
 */
#include "sim_faults.h"

#include "sim_frames.h"

namespace zrv::sim {

QString mediumName(Medium m)
{
    switch (m) {
    case Medium::Tcp:
        return QStringLiteral("tcp");
    case Medium::RtuTcp:
        return QStringLiteral("rtu-tcp");
    case Medium::Serial:
        return QStringLiteral("serial");
    }
    // A value outside the three media gives an empty name.
    return {};
}

namespace {

// value tells whether "=VALUE" is forbidden, required or optional for the kind.
struct KindName {
    const char* name;
    FaultKind kind;
    enum { None, Required, Optional } value;
};
// Looked up by exact lower-case name; noanswer is accepted in two spellings.
constexpr KindName kKinds[] = {
    {"noanswer", FaultKind::NoAnswer, KindName::None},
    {"no-answer", FaultKind::NoAnswer, KindName::None},
    {"wrong-check", FaultKind::WrongCheck, KindName::None},
    {"wrong-address", FaultKind::WrongAddress, KindName::None},
    {"wrong-tid", FaultKind::WrongTransaction, KindName::None},
    {"wrong-protocol", FaultKind::WrongProtocol, KindName::None},
    {"wrong-length", FaultKind::WrongLength, KindName::None},
    {"short", FaultKind::Short, KindName::None},
    {"exception", FaultKind::Exception, KindName::Required},
    {"slow", FaultKind::Slow, KindName::Required},
    {"split", FaultKind::Split, KindName::Optional},
    {"drop", FaultKind::Drop, KindName::None},
    {"drop-after", FaultKind::DropAfter, KindName::Required},
    {"echo", FaultKind::Echo, KindName::None},
    {"wrong-echo", FaultKind::WrongEcho, KindName::None},
    {"repeat", FaultKind::Repeat, KindName::Optional},
};

std::optional<int> number(const QString& s, int low, int high)
{
    // Accepts a trimmed base-10 integer inside low..high inclusive; empty or non-numeric text
    // fails.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

// "N" or "A-B".
std::optional<std::pair<int, int>> range(const QString& s, int low, int high)
{
    // Split at the first dash, so negative numbers cannot be written: "3" gives 3..3, "9-3" and
    // "5-" fail.
    const int dash = static_cast<int>(s.indexOf(u'-'));
    if (dash < 0) {
        const auto v = number(s, low, high);
        if (!v)
            return std::nullopt;
        return std::make_pair(*v, *v);
    }
    const auto a = number(s.left(dash), low, high), b = number(s.mid(dash + 1), low, high);
    if (!a || !b || *a > *b)
        return std::nullopt;
    return std::make_pair(*a, *b);
}

bool inRanges(const std::vector<std::pair<int, int>>& ranges, int first, int last)
{
    // No ranges means no restriction.
    if (ranges.empty())
        return true;
    // Inclusive overlap test: a request on 100..109 matches the range 105..200 because 100 ≤ 200
    // and 109 ≥ 105.
    for (const auto& r : ranges)
        if (first <= r.second && last >= r.first)
            return true;
    return false;
}

bool staticMatch(const FaultSpec& f, const RequestInfo& r)
{
    // Every condition present must hold; an unset medium and a negative function code match
    // anything.
    if (f.medium && *f.medium != r.medium)
        return false;
    if (!inRanges(f.nodes, r.address, r.address))
        return false;
    if (f.functionCode >= 0 && f.functionCode != r.functionCode)
        return false;
    if (!f.registers.empty()) {
        // When a reg condition is given, a request with no register range (first register below
        // zero or count zero) never matches it.
        if (r.firstRegister < 0 || r.registerCount <= 0)
            return false;
        // The last register is first + count − 1: reading 10 from 2000 covers 2000..2009.
        if (!inRanges(f.registers, r.firstRegister, r.firstRegister + r.registerCount - 1))
            return false;
    }
    return true;
}

} // namespace

std::optional<FaultSpec> parseFault(const QString& text, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<FaultSpec> {
        if (error)
            *error = QStringLiteral("bad --fault \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    FaultSpec f;
    f.text = text;
    // The first '@' separates the kind from the conditions, and the kind part is split at its
    // first '='.
    const int at = static_cast<int>(text.indexOf(u'@'));
    const QString head = (at < 0 ? text : text.left(at)).trimmed();
    const int eq = static_cast<int>(head.indexOf(u'='));
    const QString kindName = (eq < 0 ? head : head.left(eq)).trimmed().toLower();
    const QString valueText = eq < 0 ? QString() : head.mid(eq + 1).trimmed();
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds)
        if (kindName == QLatin1String(k.name))
            kind = &k;
    if (!kind)
        return fail(QStringLiteral("unknown fault \"%1\"").arg(kindName));
    f.kind = kind->kind;
    // A kind must be given a value exactly when its table entry says so; optional kinds accept
    // both.
    if (kind->value == KindName::None && eq >= 0)
        return fail(QStringLiteral("\"%1\" takes no value").arg(kindName));
    if (kind->value == KindName::Required && eq < 0)
        return fail(QStringLiteral("\"%1\" needs a value").arg(kindName));
    if (eq >= 0) {
        std::optional<int> v;
        // Times may carry their unit: "slow=500ms", "repeat=150ms".
        const bool timed = f.kind == FaultKind::Slow || f.kind == FaultKind::Split || f.kind == FaultKind::Repeat;
        const QString value = timed && valueText.endsWith(QLatin1String("ms"), Qt::CaseInsensitive) ? valueText.chopped(2)
                                                                                                   : valueText;
        // Each kind has its own range; slow, split and repeat are in milliseconds.
        switch (f.kind) {
        case FaultKind::Exception:
            v = number(value, 1, 255);
            break;
        case FaultKind::Slow:
            v = number(value, 0, 60000);
            break;
        case FaultKind::Split:
        case FaultKind::Repeat:
            v = number(value, 0, 10000);
            break;
        case FaultKind::DropAfter:
            v = number(value, 1, 1000000);
            break;
        default:
            break;
        }
        // The error shows the value as typed, suffix included.
        if (!v)
            return fail(QStringLiteral("value \"%1\" out of range").arg(valueText));
        f.value = *v;
    } else if (f.kind == FaultKind::Split) {
        f.value = 20;
    } else if (f.kind == FaultKind::Repeat) {
        f.value = 150;
    }

    if (at >= 0) {
        // Empty items are skipped, so a trailing comma is allowed, but "@" with nothing after it
        // fails.
        const QStringList conditions = text.mid(at + 1).split(u',', Qt::SkipEmptyParts);
        if (conditions.isEmpty())
            return fail(QStringLiteral("empty condition after \"@\""));
        for (const QString& c : conditions) {
            const int ceq = static_cast<int>(c.indexOf(u'='));
            if (ceq < 0)
                return fail(QStringLiteral("condition \"%1\" is not KEY=VALUE").arg(c));
            const QString key = c.left(ceq).trimmed().toLower(), value = c.mid(ceq + 1).trimmed();
            if (key == QLatin1String("node")) {
                const auto r = range(value, 0, 255);
                if (!r)
                    return fail(QStringLiteral("node \"%1\" is not 0..255 or a range").arg(value));
                // Several node= or reg= accumulate as alternatives; fc= and medium= overwrite, so
                // the last one counts.
                f.nodes.push_back(*r);
            } else if (key == QLatin1String("reg")) {
                const auto r = range(value, 0, 65535);
                if (!r)
                    return fail(QStringLiteral("register \"%1\" is not 0..65535 or a range").arg(value));
                f.registers.push_back(*r);
            } else if (key == QLatin1String("fc")) {
                const auto v = number(value, 1, 127);
                if (!v)
                    return fail(QStringLiteral("function code \"%1\" is not 1..127").arg(value));
                f.functionCode = *v;
            } else if (key == QLatin1String("medium")) {
                if (value == QLatin1String("tcp"))
                    f.medium = Medium::Tcp;
                else if (value == QLatin1String("rtu-tcp"))
                    f.medium = Medium::RtuTcp;
                else if (value == QLatin1String("serial"))
                    f.medium = Medium::Serial;
                else
                    return fail(QStringLiteral("medium \"%1\" is not tcp, rtu-tcp or serial").arg(value));
            } else if (key == QLatin1String("every") || key == QLatin1String("count") || key == QLatin1String("after")) {
                // after may be 0, every and count must be at least 1.
                const auto v = number(value, key == QLatin1String("after") ? 0 : 1, 1000000000);
                if (!v)
                    return fail(QStringLiteral("%1 \"%2\" is not a positive number").arg(key, value));
                (key == QLatin1String("every") ? f.every : key == QLatin1String("count") ? f.count : f.after) = *v;
            } else {
                return fail(QStringLiteral("unknown condition \"%1\"").arg(key));
            }
        }
    }
    // Drop-after is looked up by dropAfter, which checks only fixed conditions and no counters, so
    // it accepts only node= and medium=.
    if (f.kind == FaultKind::DropAfter && (!f.registers.empty() || f.functionCode >= 0 || f.every || f.count || f.after))
        return fail(QStringLiteral("drop-after takes only node= and medium= conditions"));
    return f;
}

RequestInfo describeRequest(Medium medium, std::uint8_t address, const QByteArray& pdu)
{
    RequestInfo r;
    r.medium = medium;
    r.address = address;
    if (pdu.isEmpty())
        return r;
    // An empty PDU leaves a request with only medium and address, which no reg= or fc= condition
    // matches.
    r.functionCode = static_cast<std::uint8_t>(pdu[0]);
    switch (r.functionCode) {
    // These functions carry the start and quantity at bytes 1..4; for 23 that is the read block
    // only.
    case 3: case 4: case 16: case 23:
        // A PDU too short for those fields keeps no register range.
        if (pdu.size() >= 5) {
            r.firstRegister = wordAt(pdu, 1);
            r.registerCount = wordAt(pdu, 3);
        }
        break;
    // 6 and 22 address one register, whose address is at bytes 1..2.
    case 6: case 22:
        if (pdu.size() >= 3) {
            r.firstRegister = wordAt(pdu, 1);
            r.registerCount = 1;
        }
        break;
    default:
        break;
    }
    return r;
}

// Binds fixed faults to registers 9001..9011 and 9101..9111; the specs have no counters, so they
// fire on every request that touches their register.
void FaultEngine::addTriggerRegisters()
{
    const struct {
        int reg;
        const char* text;
    } triggers[] = {
        {9001, "noanswer"},      {9002, "wrong-check"},    {9003, "wrong-address"}, {9004, "slow=500"},
        {9005, "split=50"},      {9006, "drop"},           {9007, "echo"},          {9008, "short"},
        {9009, "wrong-tid"},     {9010, "wrong-protocol"}, {9011, "wrong-length"},
    };
    for (const auto& t : triggers) {
        // For example "slow=500@reg=9004"; a text that fails to parse is skipped.
        auto f = parseFault(QStringLiteral("%1@reg=%2").arg(QLatin1String(t.text)).arg(t.reg), nullptr);
        if (f)
            m_faults.push_back(*f);
    }
    for (int n = 1; n <= 11; ++n) {
        // Exception codes 1..11 at 9101..9111.
        auto f = parseFault(QStringLiteral("exception=%1@reg=%2").arg(n).arg(9100 + n), nullptr);
        if (f)
            m_faults.push_back(*f);
    }
}

FaultPlan FaultEngine::plan(const RequestInfo& request)
{
    FaultPlan p;
    for (FaultSpec& f : m_faults) {
        // Drop-after never enters the plan.
        if (f.kind == FaultKind::DropAfter || !staticMatch(f, request))
            continue;
        // The counter rises on every fixed match, even when after, count or every then skips it:
        // with after=2 and every=3 the fault fires on the 5th, 8th, 11th matching request.
        const std::uint64_t m = ++f.matches;
        if (m <= static_cast<std::uint64_t>(f.after))
            continue;
        const std::uint64_t k = m - static_cast<std::uint64_t>(f.after);
        if (f.count > 0 && k > static_cast<std::uint64_t>(f.count))
            continue;
        if (f.every > 0 && k % static_cast<std::uint64_t>(f.every) != 0)
            continue;
        // Every fired fault is listed by its original text.
        p.applied << f.text;
        switch (f.kind) {
        case FaultKind::NoAnswer:
            p.noAnswer = true;
            break;
        case FaultKind::WrongCheck:
            p.wrongCheck = true;
            break;
        case FaultKind::WrongAddress:
            p.wrongAddress = true;
            break;
        case FaultKind::WrongTransaction:
            p.wrongTransaction = true;
            break;
        case FaultKind::WrongProtocol:
            p.wrongProtocol = true;
            break;
        case FaultKind::WrongLength:
            p.wrongLength = true;
            break;
        case FaultKind::Short:
            p.shortAnswer = true;
            break;
        case FaultKind::Exception:
            // The first matching exception in list order wins.
            if (p.exception == 0)
                p.exception = f.value;
            break;
        case FaultKind::Slow:
            // Delays add up: two slow=500 faults give 1000 ms.
            p.delayMs += f.value;
            break;
        case FaultKind::Split:
            // Of several split or repeat faults the largest time is used.
            p.splitMs = std::max(p.splitMs, f.value);
            break;
        case FaultKind::Drop:
            p.drop = true;
            break;
        case FaultKind::Echo:
            p.echo = true;
            break;
        case FaultKind::WrongEcho:
            p.wrongEcho = true;
            break;
        case FaultKind::Repeat:
            p.repeatMs = std::max(p.repeatMs, f.value);
            break;
        case FaultKind::DropAfter:
            break;
        }
    }
    return p;
}

// Only an echo with no conditions, or only medium=serial, counts, because bytes that form no
// request have no address, register or function to match.
bool FaultEngine::echoesEverything() const
{
    for (const FaultSpec& f : m_faults)
        if (f.kind == FaultKind::Echo && f.nodes.empty() && f.registers.empty() && f.functionCode < 0
            && (!f.medium || *f.medium == Medium::Serial) && !f.every && !f.count && !f.after)
            return true;
    return false;
}

int FaultEngine::dropAfter(const RequestInfo& request) const
{
    // The first matching drop-after gives the count; 0 means the connection is never closed this
    // way.
    for (const FaultSpec& f : m_faults)
        if (f.kind == FaultKind::DropAfter && staticMatch(f, request))
            return f.value;
    return 0;
}

QString faultHelpText()
{
    return QStringLiteral(
        "Faults (--fault KIND[=VALUE][@COND,COND...], repeatable):\n"
        "  noanswer          the request is lost: no answer, nothing done\n"
        "  wrong-check       answer with a wrong CRC/LRC (RTU, RTU over TCP, ASCII)\n"
        "  wrong-address     answer from the next address (TCP: the next unit identifier)\n"
        "  wrong-tid         Modbus TCP: answer with the next transaction identifier\n"
        "  wrong-protocol    Modbus TCP: answer with protocol identifier 1\n"
        "  wrong-length      Modbus TCP: answer with a length field one too high\n"
        "  short             leave the last data byte out of the answer (check word still right)\n"
        "  exception=N       answer exception N (1 illegal function, 2 address, 3 value,\n"
        "                    4 device failure, 6 busy, 11 gateway target ...), also for absent nodes\n"
        "  slow=MS           answer MS milliseconds late (times may be written 500 or 500ms)\n"
        "  split[=MS]        send the answer in two parts MS ms apart (default 20)\n"
        "  drop              TCP: close the connection instead of answering\n"
        "  drop-after=N      TCP: close the connection after its N-th request (node=, medium= only)\n"
        "  echo              serial: the line echoes each request before the answer (without\n"
        "                    conditions also bytes that form no request)\n"
        "  wrong-echo        a sound frame that does not fit the request: a read's byte count 2 too\n"
        "                    low, a write's first register + 1, the last byte of an echo changed\n"
        "  repeat[=MS]       send the answer once more MS ms after it (default 150), as some\n"
        "                    serial-to-Ethernet converters do; the next request waits behind the copy\n"
        "Conditions (all must hold; several node= or reg= are alternatives):\n"
        "  node=N|A-B  reg=N|A-B (the request touches it)  fc=N  medium=tcp|rtu-tcp|serial\n"
        "  after=N (skip the first N matching requests)  count=N (then only N of them)\n"
        "  every=N (only every N-th of them)\n"
        "Examples: --fault noanswer@node=5  --fault exception=2@reg=1200  --fault split\n"
        "          --fault drop-after=40  --fault slow=500@fc=16  --fault noanswer@count=2  --fault echo\n"
        "Trigger registers (read or write them; the fault fires on that request only):\n"
        "  9001 noanswer  9002 wrong-check  9003 wrong-address  9004 slow=500  9005 split=50\n"
        "  9006 drop  9007 echo  9008 short  9009 wrong-tid  9010 wrong-protocol  9011 wrong-length\n"
        "  9101..9111 exception 1..11\n");
}

} // namespace zrv::sim
