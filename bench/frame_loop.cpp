#include "bench/frame_loop.h"

#include "bench/embedded_assets.h"
#include "atlimage/platform/graphics.h"

namespace bench {

void StartUp(DisplaySwitches& switches) {
    RegisterEmbeddedFiles();
    switches = DisplaySwitches{};
    gfx::set_window_title("atlasbench");
    SelectDriver(0, 0);
    gfx::set_auto_mid_handle(true);
    LoadSeparateImages();
    const std::shared_ptr<atlas::TAtl> atlas = atlas::TAtl::Load(atlas_url, -1);
    MakeAtlasImages(atlas);  // from here on the atlas images are its only holders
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
