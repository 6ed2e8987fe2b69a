#include "bench/measure_chart.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench::measure {

// Horizontal bars, one per configuration: the median frame time, with a whisker from
// the fastest to the slowest slice. Stress bars get their own scale, being ten times
// slower.
std::string chart_svg(const std::vector<Bar>& bars) {
    constexpr int label_width = chart_label_width, plot_width = chart_plot_width, row = 24, top = 40,
                  value_width = 90;
    const int width = label_width + plot_width + value_width;
    const int height = top + row * static_cast<int>(bars.size()) + 30;
    double scale_normal = 0.0, scale_stress = 0.0;
    for (const Bar& bar : bars) {
        double& scale = bar.label.find("stress") != std::string::npos ? scale_stress : scale_normal;
        scale = std::max(scale, bar.median * 1.5);  // a stalled slice must not squash the bars
    }
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"10\" y=\"22\" font-size=\"15\">atlasbench-measure: ms per frame (median; whisker: fastest to "
           "slowest slice, clipped; stress bars on their own scale)</text>\n";
    char buffer[512];
    int y = top;
    for (const Bar& bar : bars) {
        const bool stress = bar.label.find("stress") != std::string::npos;
        const double scale = stress ? scale_stress : scale_normal;
        const auto x_of = [&](double ms) {
            return label_width + (scale > 0.0 ? std::min(ms / scale, 1.0) * plot_width : 0.0);  // whiskers clipped
        };
        const bool quads = bar.label.find("quads") != std::string::npos;
        const char* fill = stress ? (quads ? "#c9a0dc" : "#7b3fa0") : quads ? "#9ecae1" : "#2171b5";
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

bool write_chart(const std::string& path, const std::vector<Bar>& bars) {
    const std::string svg = chart_svg(bars);
    std::ofstream out(path);
    if (!out) return false;
    out << svg;
    out.close();  // the document is buffered: only closing shows a failed write (a full disk)
    return !out.fail();
}

}  // namespace bench::measure
