// Start-up and the frame loop.
#pragma once

#include "bench/benchmark_frame.h"
#include "bench/display.h"
#include "atlimage/platform/keyboard.h"

#include <cstdint>
#include <functional>

namespace bench {

// Start-up, in order: register the nine embedded files; set the switches to 0; the
// OpenGL back-end with an 800 by 600 window (SelectDriver(0, 0)); automatic centre
// handles on; the seven separate images; the atlas "incbin::nGFX/atlone.atl" with
// flags -1; its seven atlas images. Platform services start on first use. Meanwhile a
// thread of its own faults in the heap the start-up will use (PrefaultHeap); StartUp
// returns after it has finished.
void StartUp(DisplaySwitches& switches);

struct LoopOptions {
    // Where key hits come from; the keyboard unless a test scripts them.
    KeySource keyHit = gfx::key_hit;
    // Stop after this many frames; 0 runs until Escape.
    std::int64_t frameLimit = 0;
    // Called once per frame, after the status lines are drawn and before the frame is
    // presented (so the back buffer can still be read), with the frame's number
    // (counted from 1) and its six status lines.
    std::function<void(std::int64_t frame, const StatusLines& lines)> onFrame;
};

// Runs benchmark frames until Escape is hit or the frame limit is reached; returns
// the number of frames drawn and presented.
std::int64_t RunFrameLoop(DisplaySwitches& switches, const LoopOptions& options = {});

}  // namespace bench
