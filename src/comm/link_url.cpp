#include "link_url.h"

#include "link_settings.h"

#include <QUrlQuery>

#include <algorithm>

namespace zrv {

namespace {

// The defaults that ParseLinkUrl gives each medium, in milliseconds: the pause between requests
// and the wait for a response.
constexpr std::uint16_t kSerialDelayMs = 100, kSerialTimeoutMs = 500;
constexpr std::uint16_t kTcpDelayMs = 100, kTcpTimeoutMs = 1000;

// Splits HOST:PORT. Only on success are host and port written; on failure the message goes to
// *error, which every caller here supplies. The port must be 1..65535, so port 0 is refused.
bool hostPort(const QString& text, QString& host, std::uint16_t& port, QString* error)
{
    QString h, p;
    // A bracketed host may hold colons: "[::1]:502" finds "]:" at 4, giving host "::1" and port
    // "502".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0) {
            *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
            return false;
        }
        h = text.mid(1, close - 1);
        p = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(u':');
        if (colon <= 0) {
            *error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
            return false;
        }
        h = text.left(colon);
        p = text.mid(colon + 1);
    }
    bool ok = false;
    const uint v = p.toUInt(&ok);
    if (!ok || v < 1 || v > 65535) {
        *error = QStringLiteral("port \"%1\" is not 1..65535").arg(p);
        return false;
    }
    host = h;
    port = static_cast<std::uint16_t>(v);
    return true;
}

// The retry pause is twice the response time-out, held within 16 bits: 500 gives 1000 and 1000
// gives 2000.
void setDelays(TVexModbus_Settings& s, std::uint16_t delay, std::uint16_t timeout)
{
    s.Delay.BetweenCommands = delay;
    s.Timeout.Response = timeout;
    s.Delay.TransientError = static_cast<std::uint16_t>(std::min<int>(2 * timeout, 65535));
}

} // namespace

// The time-out is clamped to 1..65535. The pause is twice the requested value, capped at 65535, so
// 40000 ms gives a 40000 time-out and a 65535 pause.
void SetLinkTimeout(TVexModbus_Settings& s, int timeoutMs)
{
    s.Timeout.Response = static_cast<std::uint16_t>(std::clamp(timeoutMs, 1, 65535));
    s.Delay.TransientError = static_cast<std::uint16_t>(std::min(2 * timeoutMs, 65535));
}

std::optional<LinkUrl> ParseLinkUrl(const QString& url, QString* reason)
{
    LinkUrl out;
    TVexModbus_Settings& s = out.settings;
    // Starts from cleared settings, so a field that no key names keeps its cleared value.
    s.Clear();
    QString err;
    auto fail = [&](const QString& text) -> std::optional<LinkUrl> {
        if (reason)
            *reason = text;
        return std::nullopt;
    };
    if (url.startsWith(QLatin1String("tcp://")) || url.startsWith(QLatin1String("rtu-tcp://"))) {
        const bool rtu = url.startsWith(QLatin1String("rtu-tcp://"));
        QString host;
        std::uint16_t port = 0;
        if (!hostPort(url.mid(rtu ? 10 : 6), host, port, &err))
            return fail(err);
        s.Medium = rtu ? vmmTcpIp : vmmModbusTcp;
        s.TcpHost = host;
        s.TcpPort = port;
        setDelays(s, kTcpDelayMs, kTcpTimeoutMs);
        // Both TCP forms take the single Ethernet connection, identifier 4.
        out.identifier = 4;
        return out;
    }
    if (url.startsWith(QLatin1String("serial:"))) {
        const QString rest = url.mid(7);
        const qsizetype q = rest.indexOf(u'?');
        // Everything after "serial:" up to an optional '?' is the device, so
        // "serial:/dev/ttyUSB0?baud=19200" names "/dev/ttyUSB0".
        const QString device = q < 0 ? rest : rest.left(q);
        if (device.isEmpty())
            return fail(QStringLiteral("no serial device"));
        s.Medium = vmmModbusRtu;
        s.SerialDevice = device;
        // The line defaults to 9600 baud, no parity and one stop bit until a key overrides it.
        s.SerialBaud = 9600;
        s.SerialParity = mspNone;
        s.SerialStopBits = msbOne;
        QString iface = QStringLiteral("rs232");
        bool rts = true; // as the setup window's "RTS Control" by default
        const QUrlQuery query(q < 0 ? QString() : rest.mid(q + 1));
        // The keys apply in order, so a repeated key keeps its last value. The first bad value or
        // unknown key ends the parse, leaving every later key unread.
        for (const auto& [key, value] : query.queryItems()) {
            if (key == QLatin1String("baud")) {
                bool ok = false;
                const uint b = value.toUInt(&ok);
                if (!ok || b < 50 || b > 4000000)
                    return fail(QStringLiteral("baud \"%1\" is not a baud rate").arg(value));
                s.SerialBaud = b;
            } else if (key == QLatin1String("parity")) {
                const QString v = value.toLower();
                if (v == QLatin1String("none"))
                    s.SerialParity = mspNone;
                else if (v == QLatin1String("odd"))
                    s.SerialParity = mspOdd;
                else if (v == QLatin1String("even"))
                    s.SerialParity = mspEven;
                else if (v == QLatin1String("mark"))
                    s.SerialParity = mspMark;
                else if (v == QLatin1String("space"))
                    s.SerialParity = mspSpace;
                else
                    return fail(QStringLiteral("parity \"%1\" is not none, odd, even, mark or space").arg(value));
            } else if (key == QLatin1String("stop")) {
                if (value == QLatin1String("1"))
                    s.SerialStopBits = msbOne;
                else if (value == QLatin1String("2"))
                    s.SerialStopBits = msbTwo;
                else
                    return fail(QStringLiteral("stop \"%1\" is not 1 or 2").arg(value));
            } else if (key == QLatin1String("if")) {
                iface = value.toLower();
                if (iface != QLatin1String("rs232") && iface != QLatin1String("rs485"))
                    return fail(QStringLiteral("if \"%1\" is not rs232 or rs485").arg(value));
            } else if (key == QLatin1String("rts")) {
                if (value != QLatin1String("0") && value != QLatin1String("1"))
                    return fail(QStringLiteral("rts \"%1\" is not 0 or 1").arg(value));
                rts = value == QLatin1String("1");
            } else if (key == QLatin1String("echo")) {
                if (value != QLatin1String("0") && value != QLatin1String("1"))
                    return fail(QStringLiteral("echo \"%1\" is not 0 or 1").arg(value));
                s.SerialEcho = value == QLatin1String("1");
            } else {
                return fail(QStringLiteral("unknown setting \"%1\"").arg(key));
            }
        }
        // The setup window's direct links, by the same rule.
        out.identifier = iface == QLatin1String("rs232") ? 1 : 3;
        // With if=rs485 the identifier is 3 and rts=1 applies; on rs232 the RTS setting leaves the
        // port alone. This must come before the delays, which it does not touch.
        ApplySerialInterface(s, out.identifier, rts);
        setDelays(s, kSerialDelayMs, kSerialTimeoutMs);
        return out;
    }
    return fail(QStringLiteral("not tcp://HOST:PORT, rtu-tcp://HOST:PORT or serial:DEVICE?..."));
}

} // namespace zrv
