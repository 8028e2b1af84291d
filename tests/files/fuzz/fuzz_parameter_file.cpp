// libFuzzer target for the parameter-file reader. Build with clang and -DZRV_BUILD_FUZZ=ON, then
//   fuzz_parameter_file -max_total_time=600 corpus/ tests/files/fuzz/regressions/
// Every input that once failed goes to regressions/; files_tests replays them.
#include "parameter_file_oracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zrv::ProgramFlags flags = [] {
        zrv::ProgramFlags f;
        f.CustomMode = true;
        return f;
    }();
    static zrv::Project* first = [] {
        auto* p = new zrv::Project(flags);
        p->applyFlags(flags);
        return p;
    }();
    static zrv::Project* second = [] {
        auto* p = new zrv::Project(flags);
        p->applyFlags(flags);
        return p;
    }();
    zrv::fuzz::checkParameterFileInput(*first, *second,
                                       QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
