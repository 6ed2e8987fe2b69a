// `atlastool pack --watch`: the artist's loop. Packs, then watches the inputs (the
// picture files, the folders' listings and their PNG and atlas.json files) by polling
// their times and sizes, and packs again once a change has settled. A pack that fails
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
