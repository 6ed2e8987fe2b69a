// libFuzzer entry for atlastool's argument reading; the body is in atlastool_args_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_atlastool_args_input(data, size);
    return 0;
}
