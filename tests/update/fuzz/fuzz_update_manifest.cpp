// libFuzzer target for the update manifest: the signature check and the parser. Build with clang
// and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_update_manifest -max_total_time=600 -dict=tests/update/fuzz/update_manifest.dict \
//       corpus/ tests/update/fuzz/seeds/
// Every input that once failed goes to regressions/; update_tests replays them.
#include "update_manifest_oracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zrv::fuzz::checkManifestInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
