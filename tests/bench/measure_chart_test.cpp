// The measurement chart read back as geometry: rows in order, bars to scale (stress
// bars on their own), whiskers clipped, and write failures reported.
#include "bench/measure_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using bench::measure::Bar;
using bench::measure::chart_label_width;
using bench::measure::chart_plot_width;

// What the chart shows for one bar.
struct Row {
    // Text as it stands in the SVG. The pattern takes everything up to the next "<" and decodes no
    // escapes, so a label compares equal to its bar's label only if it was written unchanged.
    std::string label;
    int y;
    // Width and whisker ends are kept as parsed from the printed text, so they carry its rounding.
    // Whisker ends are x positions in the whole drawing and include chart_label_width; the bar
    // width does not.
    double bar_width;
    std::string fill;
    double whisker_from, whisker_to;
    std::string value;
};

// Collects the rows in document order. Text that does not fit the pattern is skipped without an
// error, so a malformed row shows up only as a missing one. That is why callers check the number
// of rows before they index into them.
std::vector<Row> read_rows(const std::string& svg) {
    // One match needs four elements on consecutive lines: label, bar, whisker, value. The number
    // groups also admit letters so that "nan" or "inf" still matches; std::stod parses both, and
    // the caller's comparison then fails on the value instead of the row disappearing.
    static const std::regex row(
        "<text x=\"\\d+\" y=\"\\d+\" text-anchor=\"end\">([^<]*)</text>\n"
        "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"([-0-9.a-z]+)\" height=\"\\d+\" fill=\"(#[0-9a-f]+)\"/>\n"
        "<line x1=\"([-0-9.a-z]+)\" y1=\"\\d+\" x2=\"([-0-9.a-z]+)\" y2=\"\\d+\" stroke=\"black\"/>\n"
        "<text x=\"\\d+\" y=\"\\d+\">([^<]*) ms</text>\n");
    std::vector<Row> rows;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), row); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // The bar's x is checked here for every chart that is read, and not stored, so Row has no
        // field for it.
        EXPECT_EQ(std::stoi(m[2]), chart_label_width) << "every bar starts at the plot's left edge";
        rows.push_back({m[1], std::stoi(m[3]), std::stod(m[4]), m[5], std::stod(m[6]), std::stod(m[7]), m[8]});
    }
    return rows;
}

// x of `ms` on a scale whose largest median is `largest`: that median spans 2/3 of the plot.
double x_of(double ms, double largest) {
    // With largest = 10 the scale ends at 15 ms: 10 ms falls at 2/3 of the plot, 5 ms at 1/3, and
    // 40 ms would be at 2.67, so it is held at 1.0, the right edge. `largest` must be above zero;
    // the all-zero test compares with chart_label_width directly instead.
    return chart_label_width + std::min(ms / (largest * 1.5), 1.0) * chart_plot_width;
}

// Rounding to one decimal moves a value by up to 0.05; the extra 0.001 leaves room for
// floating-point error at exactly that limit.
constexpr double printed = 0.051;  // coordinates are printed with one decimal

TEST(MeasureChartTest, OneRowPerBarInOrderWithItsMedian) {
    // The last median, 6.1949, must print as 6.19. Rounding it first to three decimals (6.195) and
    // then to two could give 6.20.
    const std::vector<Bar> bars = {{"opengl atlas", 6.34, 6.11, 6.82},
                                   {"opengl atlas_quads", 7.08, 6.38, 8.56},
                                   {"opengl stress", 43.48, 40.64, 44.47},
                                   {"sdl_renderer reference", 6.1949, 5.84, 7.2}};
    const std::string svg = bench::measure::chart_svg(bars);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u);
    ASSERT_TRUE(svg.ends_with("</svg>\n"));
    const std::vector<Row> rows = read_rows(svg);
    // Must stop the test on a mismatch, since the loop below uses the row index for `bars` and
    // `values` too.
    ASSERT_EQ(rows.size(), bars.size());
    const char* values[] = {"6.34", "7.08", "43.48", "6.19"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].label, bars[i].label);
        EXPECT_EQ(rows[i].value, values[i]);
        if (i > 0) {
            EXPECT_EQ(rows[i].y - rows[i - 1].y, rows[1].y - rows[0].y) << "rows evenly spaced";
        }
    }
    // Equal spacing alone would also hold if every row had the same y, so the first gap has to be
    // positive as well.
    EXPECT_GT(rows[1].y, rows[0].y);

    // The document grows by one row per bar and holds every row.
    std::vector<Bar> more = bars;
    more.push_back({"opengl separate", 7.9, 7.3, 9.3});
    const std::string longer = bench::measure::chart_svg(more);
    // The font-family attribute right after it singles out the height of the whole document; a
    // bar's height is followed by its fill.
    const std::regex height("height=\"(\\d+)\" font-family");
    // The match results point into `svg` and `longer`, so both strings have to stay alive and
    // unchanged until the last use of `a` and `b`.
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(svg, a, height));
    ASSERT_TRUE(std::regex_search(longer, b, height));
    EXPECT_EQ(std::stoi(b[1]) - std::stoi(a[1]), rows[1].y - rows[0].y);
    // Below the top of the last bar there must be room for at least one full row step, or the last
    // row could be cut off.
    EXPECT_GE(std::stoi(a[1]), rows.back().y + (rows[1].y - rows[0].y));
}

TEST(MeasureChartTest, BarsAndWhiskersToScaleWithStressOnItsOwnScale) {
    // Normal scale: largest median 10. Stress scale: largest median 100.
    const std::vector<Bar> bars = {{"opengl atlas", 10.0, 8.0, 12.0},
                                   {"opengl atlas_quads", 5.0, 4.0, 40.0},  // stalled slice: clipped
                                   {"opengl stress", 100.0, 90.0, 110.0},
                                   {"opengl stress_quads", 25.0, 20.0, 30.0}};
    // Runs parallel to `bars`: the first two share the normal scale, the two stress bars theirs.
    // So 5 ms of 10 and 25 ms of 100 give bars of 1/3 and 1/6 of the plot.
    const double largest_on_scale[] = {10.0, 10.0, 100.0, 100.0};
    const std::vector<Row> rows = read_rows(bench::measure::chart_svg(bars));
    ASSERT_EQ(rows.size(), bars.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(bars[i].label);
        const double largest = largest_on_scale[i];
        EXPECT_NEAR(rows[i].bar_width, x_of(bars[i].median, largest) - chart_label_width, printed);
        EXPECT_NEAR(rows[i].whisker_from, x_of(bars[i].fastest, largest), printed);
        EXPECT_NEAR(rows[i].whisker_to, x_of(bars[i].slowest, largest), printed);
        EXPECT_LE(rows[i].whisker_to, chart_label_width + chart_plot_width + printed);
    }
    EXPECT_NEAR(rows[1].whisker_to, chart_label_width + chart_plot_width, printed) << "clipped at the plot's end";

    // A stress bar ten times slower leaves the other bars as they were.
    const std::vector<Row> without_stress = read_rows(bench::measure::chart_svg({bars[0], bars[1]}));
    ASSERT_EQ(without_stress.size(), 2u);
    // Exact equality is fine here: both widths are parsed from printed text, and the same geometry
    // prints the same digits.
    EXPECT_EQ(without_stress[0].bar_width, rows[0].bar_width);
    EXPECT_EQ(without_stress[1].bar_width, rows[1].bar_width);
}

TEST(MeasureChartTest, TightAndWholeQuadsAndStressEachHaveTheirColour) {
    const std::vector<Row> rows = read_rows(bench::measure::chart_svg({{"opengl atlas", 1, 1, 1},
                                                                      {"opengl atlas_quads", 1, 1, 1},
                                                                      {"opengl stress", 1, 1, 1},
                                                                      {"opengl stress_quads", 1, 1, 1},
                                                                      {"sdl_renderer separate_quads", 1, 1, 1}}));
    ASSERT_EQ(rows.size(), 5u);
    // Compares each pair among the first four rows once, six pairs in all. The fifth row is left
    // out because it has to repeat a colour.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(rows[i].fill, rows[j].fill) << i << " and " << j;
    EXPECT_EQ(rows[4].fill, rows[1].fill) << "whole quads share a colour across back-ends";
}

TEST(MeasureChartTest, EmptyAndZeroTimesGiveFiniteGeometry) {
    const std::string empty = bench::measure::chart_svg({});
    EXPECT_TRUE(read_rows(empty).empty());
    EXPECT_TRUE(empty.ends_with("</svg>\n"));

    // A configuration that measured nothing has all-zero figures: no scale to divide by.
    const std::string svg = bench::measure::chart_svg({{"opengl atlas", 0, 0, 0}, {"opengl stress", 0, 0, 0}});
    // Searches the whole document, including parts that read_rows skips. This works because
    // neither label contains "nan" or "inf".
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    const std::vector<Row> rows = read_rows(svg);
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.bar_width, 0.0);
        EXPECT_EQ(r.whisker_from, chart_label_width);
        EXPECT_EQ(r.whisker_to, chart_label_width);
    }
}

TEST(MeasureChartTest, WritesTheDocumentOrReportsFailure) {
    const std::vector<Bar> bars = {{"opengl atlas", 6.0, 5.0, 7.0}, {"opengl stress", 40.0, 39.0, 41.0}};
    const std::string path = ::testing::TempDir() + "measure_chart_test.svg";
    ASSERT_TRUE(bench::measure::write_chart(path, bars));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              bench::measure::chart_svg(bars));
    std::remove(path.c_str());

    // Not opened (no such folder), and opened but not written: /dev/full takes the open
    // and fails the buffered write, which only closing the file shows.
    std::vector<std::string> failing = {::testing::TempDir() + "no/such/folder/chart.svg"};
    // The device does not exist on every system; where it is absent, only the failure to open is
    // tested.
    if (std::filesystem::exists("/dev/full")) failing.push_back("/dev/full");
    for (const std::string& bad : failing) EXPECT_FALSE(bench::measure::write_chart(bad, bars)) << bad;
}

}  // namespace

// The sweep chart read back: one polyline per series, in order, whose points rise with
// the rate and run left to right along a logarithmic sprite axis (a tenfold step spans
// the same width anywhere), every rate inside the plot.
namespace {

// Returns one list of (x, y) points per polyline, in document order. A polyline with an empty
// points attribute still matches and gives an empty list, so a series without points keeps its
// place.
std::vector<std::vector<std::pair<double, double>>> read_polylines(const std::string& svg) {
    static const std::regex line("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"#[0-9a-f]+\" points=\"([^\"]*)\"/>");
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
        std::vector<std::pair<double, double>> points;
        // A named copy is needed because the regex iterator keeps pointing into the string while
        // the loop runs; a temporary would be gone by then.
        const std::string text = (*it)[1];
        // Each pair has to end with a space, the last one included. A pair without it, or one
        // containing "nan", is not collected, and the test's size checks then fail.
        static const std::regex point("([-0-9.]+),([-0-9.]+) ");
        for (auto p = std::sregex_iterator(text.begin(), text.end(), point); p != std::sregex_iterator(); ++p)
            points.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
        lines.push_back(std::move(points));
    }
    return lines;
}

TEST(SweepChartTest, LinesFollowTheirPointsOnALogarithmicSpriteAxis) {
    using bench::measure::SweepSeries;
    // The counts rise tenfold from point to point, which makes equal steps on a logarithmic axis.
    // The 0.0 rate in the second series is there to reveal where the zero line lies.
    const std::vector<SweepSeries> series = {
        {"opengl atlas", {{100, 1e6}, {1000, 2e6}, {10000, 3e6}}},
        {"opengl floor_gl", {{100, 0.5e6}, {1000, 0.0}, {10000, 1.5e6}}},
        {"empty", {}},
    };
    const std::string svg = bench::measure::sweep_svg(series);
    const auto lines = read_polylines(svg);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].size(), 3u);
    ASSERT_EQ(lines[1].size(), 3u);
    EXPECT_TRUE(lines[2].empty());
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(lines[0][k].first, lines[1][k].first) << "same counts, same x";
    const double step1 = lines[0][1].first - lines[0][0].first, step2 = lines[0][2].first - lines[0][1].first;
    EXPECT_GT(step1, 0.0);
    // The difference of the steps uses the middle x twice and the outer ones once. With
    // coordinates rounded to one decimal, each off by up to 0.05, rounding alone can add up to
    // 0.2.
    EXPECT_NEAR(step1, step2, 0.2) << "tenfold steps span the same width";
    EXPECT_GT(lines[0][0].second, lines[0][1].second) << "a higher rate is higher up (smaller y)";
    EXPECT_GT(lines[0][1].second, lines[0][2].second);
    // Read from the point whose rate is 0.0. SVG's y grows downwards, so a point on or above this
    // line has a y no larger than this.
    const double zero_y = lines[1][1].second;
    for (const auto& line : lines)
        for (const auto& p : line) EXPECT_LE(p.second, zero_y) << "no point below the zero line";
    // Including the ">" and the closing tag requires the series name to be the complete end of a
    // text element, not merely part of a longer string.
    EXPECT_NE(svg.find(">opengl floor_gl</text>"), std::string::npos) << "legend";
}

}  // namespace
