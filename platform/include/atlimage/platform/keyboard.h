// Key hits by virtual-key code.
//
// A key that was pressed any number of times since it was last asked about counts as
// one hit; asking clears it. Hits come from the window system's key-down events
// (collected by poll_events, which present() calls once per frame) or from
// press_key(), which scripted input and tests use.
#pragma once

namespace gfx {

// Virtual-key codes of the keys the programs use (letters are their capital's code).
inline constexpr int vk_escape = 27;
inline constexpr int vk_d = 68;  // D
inline constexpr int vk_f = 70;  // F
inline constexpr int vk_s = 83;  // S
inline constexpr int vk_v = 86;  // V

// True when `vk` was hit since it was last asked about; clears the hit.
bool key_hit(int vk);
// Records one hit of `vk`, as a key-down event does.
void press_key(int vk);
// Forgets every pending hit.
void flush_keys();
// Moves pending window-system events into the hit table. Closing the window counts
// as a hit of Escape, so a program that ends on Escape ends on close too.
void poll_events();

}  // namespace gfx
