// atlasbench: the sprite benchmark. Takes no command line; Escape ends it.
#include "bench/allocator_tuning.h"
#include "bench/frame_loop.h"

int main() {
    bench::TuneAllocator();
    bench::DisplaySwitches switches;
    bench::StartUp(switches);
    bench::RunFrameLoop(switches);
    return 0;
}
