// The display: which back-end, window or full screen, and how frames are presented.
//
// The benchmark's display is 800 by 600 at 60 Hz, a window at the desktop's depth or
// full screen at 32 bits, on back-end 0 (OpenGL) or back-end 1 (SDL's 2D renderer,
// which stands where a Direct3D 7 back-end stood on the original platform; the switch
// keeps the name `directX`).
//
// Fallbacks. Opening never fails silently into "no display" when some display can be
// had: a full-screen mode that cannot be opened falls back to a window, and a back-end
// that cannot open anything (no OpenGL here, ATLAS_GL_CONTEXT naming no context kind)
// falls back to the other back-end.
// The switches keep the value the user asked for; they say what was requested, the
// back-end (gfx::current_backend()) says what runs.
#pragma once

#include "atlimage/platform/error.h"

#include <cstdint>

namespace bench {

// The three display switches, each 0 or 1, held by the frame loop for the life of
// the program and flipped by computing 1 minus the value.
struct DisplaySwitches {
    std::int32_t fullScreen = 0;  // 1: full screen at 32 bits instead of a window
    std::int32_t directX = 0;     // 1: the second back-end instead of OpenGL
    std::int32_t vWait = 0;       // 1: presenting waits for the vertical blank
};

inline constexpr int display_width_px = 800;
inline constexpr int display_height_px = 600;
inline constexpr int display_hertz = 60;

// Closes the display and opens it again on the current back-end: a window (0) or full
// screen at 32 bits (1), with display flags 0; then sets blend mode 3 (alpha).
void OpenScreen(std::int32_t fullScreen);

// Closes the display, selects back-end 0 (OpenGL) or 1 (SDL renderer) with default
// display flags 2, then calls OpenScreen(fullScreen).
void SelectDriver(std::int32_t directX, std::int32_t fullScreen);

// Why the last opening that failed did: the program's one line when no window opens.
const gfx::Error& LastOpenError();

}  // namespace bench
