// libFuzzer entry for the PNG loader; the body is in png_target.cpp.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::run_png_input(data, size);
    return 0;
}
