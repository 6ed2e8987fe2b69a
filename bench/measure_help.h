// atlasbench-measure's --help text: what every line and field it prints means.
#pragma once

namespace bench::measure {

extern const char* const help_text;

}  // namespace bench::measure
