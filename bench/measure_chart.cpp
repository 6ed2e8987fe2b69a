/*
 * Turns measured frame times and sweep results into complete SVG documents held in memory, and
 * saves them to disk. Both chart builders go over their data twice: a first pass finds the largest
 * values and so fixes the axes, and a second places bars, points and labels with small lambdas
 * that map a value to a pixel. Each piece of markup is formatted into a fixed buffer and then
 * appended to a string stream. The functions share no state and can be called in any order; the
 * writers report failure by returning false.
 */
#include "bench/measure_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <sstream>

namespace bench::measure {

// Horizontal bars, one per configuration: the median frame time, with a whisker from
// the fastest to the slowest slice. Stress bars get their own scale, being ten times
// slower.
std::string chart_svg(const std::vector<Bar>& bars) {
    // The two heading lines have their baselines at 22 and 42, so rows start below them at 58.
    // Three bars give a picture of 230 + 460 + 90 = 780 by 58 + 3 * 24 + 30 = 160 pixels.
    constexpr int label_width = chart_label_width, plot_width = chart_plot_width, row = 24, top = 58,
                  value_width = 90;
    const int width = label_width + plot_width + value_width;
    const int height = top + row * static_cast<int>(bars.size()) + 30;
    // A scale stays 0 when no bar uses it or when its medians are all 0; x_of tests for that
    // before dividing.
    double scale_normal = 0.0, scale_stress = 0.0;
    for (const Bar& bar : bars) {
        double& scale = bar.label.find("stress") != std::string::npos ? scale_stress : scale_normal;
        scale = std::max(scale, bar.median * 1.5);  // a stalled slice must not squash the bars
    }
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"22\" font-size=\"15\">atlasbench-measure: ms per frame, the median of the slices</text>\n"
        << "<text x=\"10\" y=\"42\">whisker: fastest to slowest slice (clipped); stress bars on their own scale</text>\n";
    char buffer[512];
    int y = top;
    for (const Bar& bar : bars) {
        // This must be the same test as in the scale pass above, or a bar would be drawn against a
        // scale that its median did not help to set.
        const bool stress = bar.label.find("stress") != std::string::npos;
        const double scale = stress ? scale_stress : scale_normal;
        // Gives an absolute x, not a length, which is why the bar's width below subtracts
        // label_width. With medians 4 and 10 the scale is 15, so 10 ms lands at 230 + 460 * 10 /
        // 15 = 536.7, and a 20 ms whisker end stops at 690.
        const auto x_of = [&](double ms) {
            return label_width + (scale > 0.0 ? std::min(ms / scale, 1.0) * plot_width : 0.0);  // whiskers clipped
        };
        const bool quads = bar.label.find("quads") != std::string::npos;
        // The hue tells stress bars (purple) from the others (blue), and the paler shade of each
        // marks whole quads.
        const char* fill = stress ? (quads ? "#c9a0dc" : "#7b3fa0") : quads ? "#9ecae1" : "#2171b5";
        // The bar covers y + 3 to y + 21, which puts its middle at y + 12, the height of the
        // whisker (row / 2).
        std::snprintf(buffer, sizeof buffer,
                      "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n"
                      "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n"
                      "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"black\"/>\n"
                      "<text x=\"%d\" y=\"%d\">%.2f ms</text>\n",
                      label_width - 8, y + 16, bar.label.c_str(), label_width, y + 3, x_of(bar.median) - label_width,
                      row - 6, fill, x_of(bar.fastest), y + row / 2, x_of(bar.slowest), y + row / 2,
                      label_width + plot_width + 8, y + 16, bar.median);
        out << buffer;
        y += row;
    }
    out << "</svg>\n";
    return out.str();
}

std::string sweep_svg(const std::vector<SweepSeries>& series) {
    constexpr int left = 70, top = 56, plot_width = 560, plot_height = 300, legend_width = 190;
    constexpr int width = left + plot_width + 20 + legend_width, height = top + plot_height + 50;
    // For low, 0 means that no count has been seen yet; a plain minimum starting at 0 would stay
    // there.
    double low = 0.0, high = 0.0, top_rate = 0.0;
    for (const SweepSeries& line : series)
        for (const SweepPoint& p : line.points) {
            // A count of 0 has no logarithm, so such a point may not take part in the range
            // either.
            if (p.sprites <= 0.0) continue;
            low = low > 0.0 ? std::min(low, p.sprites) : p.sprites;
            high = std::max(high, p.sprites);
            top_rate = std::max(top_rate, p.sprites_per_s);
        }
    // A sweep of a single count would make x_of divide by log(high) - log(low) = 0. One count of
    // 500 gives high = 5001, and its point lands on the left edge.
    if (high <= low) high = low * 10.0 + 1.0;
    if (low <= 0.0) low = 1.0;
    // The rate axis ends at the next whole tenth of a million above the fastest point.
    const double rate_axis = top_rate > 0.0 ? std::ceil(top_rate / 1e5 * 1.05) * 1e5 : 1e6;
    // Equal ratios of counts take equal distances: between 100 and 10,000, a count of 1,000 lies
    // halfway, at 70 + 280 = 350.
    const auto x_of = [&](double sprites) {
        return left + (std::log(sprites) - std::log(low)) / (std::log(high) - std::log(low)) * plot_width;
    };
    // SVG's y grows downwards, so rate 0 is at the bottom, 356, and the axis end at 56. A fastest
    // point of 2.34 million gives 23.4 * 1.05 = 24.57, rounded up to 25, an axis of 2.5 million.
    const auto y_of = [&](double rate) { return top + plot_height - std::min(rate / rate_axis, 1.0) * plot_height; };

    std::ostringstream out;
    char buffer[512];
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"22\" font-size=\"15\">atlasbench-measure --sweep: sprites drawn per second of "
           "CPU time</text>\n"
        << "<text x=\"10\" y=\"40\">the CPU time of all threads, against sprites per frame; sprites at scale "
           "0.1</text>\n";
    // Six lines, both ends included. The axis is a multiple of 0.1 million, so a fifth of it is a
    // multiple of 0.02 million and two decimals show it exactly.
    for (int i = 0; i <= 5; ++i) {  // rate grid
        const double rate = rate_axis * i / 5.0;
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>\n"
                      "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%.2f M</text>\n",
                      left, y_of(rate), left + plot_width, y_of(rate), left - 6, y_of(rate) + 4, rate / 1e6);
        out << buffer;
    }
    // Ticks come from the first series alone, so counts found only in later series get no tick.
    // The check is needed because front() of an empty vector is undefined.
    if (!series.empty())
        for (const SweepPoint& p : series.front().points) {  // sprite-count ticks
            std::snprintf(buffer, sizeof buffer,
                          "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n"
                          "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%.0f</text>\n",
                          x_of(p.sprites), top, x_of(p.sprites), top + plot_height, x_of(p.sprites),
                          top + plot_height + 16, p.sprites);
            out << buffer;
        }
    std::snprintf(buffer, sizeof buffer,
                  "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">sprites per frame (log scale)</text>\n",
                  left + plot_width / 2, top + plot_height + 36);
    out << buffer;
    // Two families of three shades, blue and red. The index wraps round, so a seventh series takes
    // the first colour again.
    static constexpr const char* colours[] = {"#2171b5", "#6baed6", "#bdd7e7", "#cb181d", "#fb6a4a", "#fcbba1"};
    int index = 0;
    for (const SweepSeries& line : series) {
        const char* colour = colours[static_cast<std::size_t>(index) % std::size(colours)];
        // The list of points can be of any length, so it is streamed pair by pair into the open
        // attribute instead of being formatted in one go.
        out << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << colour << "\" points=\"";
        for (const SweepPoint& p : line.points) {
            if (p.sprites <= 0.0) continue;
            std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", x_of(p.sprites), y_of(p.sprites_per_s));
            out << buffer;
        }
        out << "\"/>\n";
        const int legend_y = top + 10 + index * 20;
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"3\"/>\n"
                      "<text x=\"%d\" y=\"%d\">%s</text>\n",
                      left + plot_width + 20, legend_y, left + plot_width + 44, legend_y, colour,
                      left + plot_width + 50, legend_y + 4, line.label.c_str());
        out << buffer;
        ++index;
    }
    out << "</svg>\n";
    return out.str();
}

// Opening the file empties one that already exists, so after a failed write its former contents
// are gone.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    if (!out) return false;
    out << text;
    out.close();  // the document is buffered: only closing shows a failed write (a full disk)
    return !out.fail();
}

// The chart is built before the file is opened, so an exception while building it leaves an
// existing file as it was.
bool write_chart(const std::string& path, const std::vector<Bar>& bars) {
    const std::string svg = chart_svg(bars);
    std::ofstream out(path);
    if (!out) return false;
    out << svg;
    out.close();  // the document is buffered: only closing shows a failed write (a full disk)
    return !out.fail();
}

}  // namespace bench::measure
