// The measurement's bar chart: one horizontal bar per measured configuration, as SVG.
//
// Guaranteed: one row per bar, in the order given, each with its label, a bar of the
// median frame time, a whisker from the fastest to the slowest slice and the median
// written out in milliseconds. Bars start at x = chart_label_width; a bar of a scale's
// full value would span chart_plot_width. Bars whose label contains "stress" share one
// scale, all others another (stress frames are about ten times slower); a scale is 1.5
// times the largest median on it, so a stalled slice cannot squash the bars, and
// whiskers that run past it are clipped at its end. Labels go into the SVG as they are
// (the harness's labels hold no markup characters).
#pragma once

#include <string>
#include <vector>

namespace bench::measure {

// A measured configuration, kept for the chart: "backend path" and milliseconds per frame.
struct Bar {
    std::string label;
    double median, fastest, slowest;
};

inline constexpr int chart_label_width = 230;  // left of the bars: the labels
inline constexpr int chart_plot_width = 460;   // a bar at its scale's full value

// The chart of `bars` as a complete SVG document.
std::string chart_svg(const std::vector<Bar>& bars);

// Writes chart_svg(bars) to `path`; false when the file cannot be opened, or any of it
// cannot be written (checked after the file is closed).
bool write_chart(const std::string& path, const std::vector<Bar>& bars);

}  // namespace bench::measure
