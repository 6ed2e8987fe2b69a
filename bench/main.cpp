// atlasbench: the sprite benchmark. Takes no command line; Escape ends it.
#include "bench/allocator_tuning.h"
#include "bench/display.h"
#include "bench/frame_loop.h"

#include "atlimage/platform/graphics.h"

#include <cstdio>

int main() {
    bench::TuneAllocator();
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    if (!gfx::display_is_open()) {
        // Both back-ends were tried; the reason is the last one's.
        std::fprintf(stderr, "atlasbench: cannot open a window: %s\n", bench::LastOpenError().message().c_str());
        return 1;
    }
    bench::RunFrameLoop(switches);
    return 0;
}
