// libFuzzer entry for `atlastool check`; the body is in atlastool_check_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_atlastool_check_input(data, size);
    return 0;
}
