// libFuzzer target for the event-log reader. Build with clang and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_event_log -max_total_time=600 corpus/
// Any bytes read as a log give lines without line-end characters, and those lines written and
// read again come back the same.
#include "event_log.h"
#include "text_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = zrv::ParseEventLog(bytes);
    QByteArray written;
    for (const QString& l : lines) {
        if (l.contains(u'\r') || l.contains(u'\n'))
            std::abort();
        written += zrv::encodeText(l, zrv::TextEncoding::Windows1252) + "\r\n";
    }
    if (zrv::ParseEventLog(written) != lines)
        std::abort();
    return 0;
}
