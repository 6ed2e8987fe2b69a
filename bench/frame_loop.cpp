#include "bench/frame_loop.h"

#include "bench/allocator_tuning.h"
#include "bench/embedded_assets.h"
#include "atlimage/platform/graphics.h"

#include <cstddef>
#include <system_error>
#include <thread>

namespace bench {

void StartUp(DisplaySwitches& switches) {
    // The heap the start-up is going to touch is faulted in on another core while this
    // one opens the window: 18 MiB of it were present at the first frame (smaps, under
    // Xvfb). Without a second thread everything below simply runs as before.
    constexpr std::size_t start_up_heap_bytes = std::size_t{20} << 20;
    std::jthread prefault;  // joined on the way out, however StartUp leaves
    try {
        prefault = std::jthread([] { PrefaultHeap(start_up_heap_bytes); });
    } catch (const std::system_error&) {
    }
    RegisterEmbeddedFiles();
    switches = DisplaySwitches{};
    gfx::set_window_title("atlasbench");
    SelectDriver(0, 0);
    gfx::set_auto_mid_handle(true);
    LoadSeparateImages();
    const std::shared_ptr<atlas::TAtl> atlas = atlas::TAtl::Load(atlas_url, -1);
    MakeAtlasImages(atlas);  // from here on the atlas images are its only holders
    if (prefault.joinable()) prefault.join();
}

std::int64_t RunFrameLoop(DisplaySwitches& switches, const LoopOptions& options) {
    StatusLines lines;
    std::int64_t frames = 0;
    while (options.frameLimit <= 0 || frames < options.frameLimit) {
        if (!DrawBenchmarkFrame(switches, options.keyHit, lines)) break;
        ++frames;
        if (options.onFrame) options.onFrame(frames, lines);
        PresentFrame(switches);
    }
    return frames;
}

}  // namespace bench
