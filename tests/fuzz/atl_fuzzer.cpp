// libFuzzer entry for atlas descriptions; the body is in atl_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_atl_input(data, size);
    return 0;
}
