// libFuzzer target for the trend-file reader. Build with clang and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_trend_file -max_total_time=600 -dict=tests/trend/fuzz/trend_file.dict corpus/ tests/trend/fuzz/seeds/
// Every input that once failed goes to regressions/; trend_tests replays them.
#include "trend_file_oracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zrv::Project* project = new zrv::Project();
    zrv::fuzz::checkTrendFileInput(*project,
                                   QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
