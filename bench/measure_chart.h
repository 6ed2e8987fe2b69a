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

// One point of the sprite-count sweep, and one line of them (a back-end and path).
struct SweepPoint {
    double sprites;        // particles per frame
    double sprites_per_s;  // particles drawn per second (of CPU time, as the sweep uses it)
};
struct SweepSeries {
    std::string label;
    std::vector<SweepPoint> points;  // in order of sprite count
};

// The sweep as a line chart, complete SVG: sprites per frame along a logarithmic x axis
// (from the smallest to the largest count), sprites per second up a linear y axis from
// 0, one line and legend entry per series, in the order given. Points of no sprites are
// left out.
std::string sweep_svg(const std::vector<SweepSeries>& series);

// Writes `text` to `path`; false when any of it cannot be written.
bool write_text(const std::string& path, const std::string& text);

// Writes chart_svg(bars) to `path`; false when the file cannot be opened, or any of it
// cannot be written (checked after the file is closed).
bool write_chart(const std::string& path, const std::vector<Bar>& bars);

}  // namespace bench::measure
