// libFuzzer entry for atlastool's JSON atlas reader; the body is in json_atlas_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_json_atlas_input(data, size);
    return 0;
}
