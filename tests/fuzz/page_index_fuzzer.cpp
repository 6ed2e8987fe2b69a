// libFuzzer entry for the page index of an atlas set; the body is in page_index_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_page_index_input(data, size);
    return 0;
}
