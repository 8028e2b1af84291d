#pragma once
// A link written as one string, as zrv-cli's --link and the gateway's configuration take it:

// "serial:DEVICE?baud=19200&parity=none&stop=1&if=rs232|rs485&echo=0".
#include "modbus_types.h"

#include <QString>
#include <optional>

namespace zrv {

struct LinkUrl {
    TVexModbus_Settings settings; // medium, host/port or serial line; delays still the defaults
    int identifier = 0;           // 1 RS232, 3 RS485, 4 Ethernet
};

// Parses a link; the delays and time-out are the program's defaults for the medium (serial:
// 100 ms between requests, 500 ms for a response; TCP: 100 ms and 1000 ms; retry pause twice
// the time-out). nullopt and the reason ("port \"x\" is not 1..65535") on bad input.
std::optional<LinkUrl> ParseLinkUrl(const QString& url, QString* reason);

// Response time-out and the retry pause that goes with it (twice the time-out).
void SetLinkTimeout(TVexModbus_Settings& settings, int timeoutMs);

} // namespace zrv
