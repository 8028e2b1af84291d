// libFuzzer target for the monitor-file reader. Build with clang and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_monitor_file -max_total_time=600 -dict=tests/monitor/fuzz/monitor_file.dict corpus/ tests/monitor/fuzz/seeds/
// Every input that once failed goes to regressions/; monitor_tests replays them.
#include "monitor_file_oracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zrv::Project* project = new zrv::Project();
    zrv::fuzz::checkMonitorFileInput(*project,
                                     QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
