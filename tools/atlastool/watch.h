// `atlastool pack --watch`: the artist's loop. Packs, then waits for a change of the
// inputs (the picture files, and in input folders and their sub-folders every PNG and
// JSON file and every folder) and packs again once it has settled. On Linux the kernel
// tells of changes (inotify), so waiting costs no time however many files there are;
// where that cannot be had, the inputs are polled every 200 ms. A pack that fails
// says why in one line and the watching goes on, so a half-saved picture costs nothing.
#pragma once

#include "tools/atlastool/sheet.h"

#include <functional>
#include <ostream>
#include <vector>

namespace atlastool {

// Runs `pack` now and after every settled change of `inputs`; returns after `seconds`
// when that is above 0, else runs until the process is interrupted. A ToolError from
// `pack` is written to `out` as "pack failed: MESSAGE".
void watch_inputs(const std::vector<SheetInput>& inputs, double seconds, std::ostream& out,
                  const std::function<void()>& pack);

}  // namespace atlastool
