// The rectangle sweep of the description checks: its work (the active rectangles it
// looks at) grows with the rows and the findings, not with the square of the rows,
// whatever the layout.
#include "atlimage/description_checker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Swept {
    std::int64_t steps = 0;
    std::size_t overlaps = 0;
};

// Runs `rows` data rows (text only, eight columns) through the checker, with the sweep.
Swept sweep(const std::vector<std::string>& rows) {
    atlas::detail::DescriptionChecker checker(1 << 16, 1 << 16, 1, static_cast<std::int32_t>(rows.size()), 1 << 24,
                                              {.rectangle_pairs = true, .keep_rows = false});
    checker.header(1, "#frames: " + std::to_string(rows.size()));
    atlas::format::Row row;
    atlas::format::Fields fields;
    std::vector<atlas::format::FieldProblem> problems;
    int line = 2;
    for (const auto& text : rows) {
        atlas::format::read_row_noting_numbers(text, row);
        checker.row(line++, text, row, fields, problems);
    }
    Swept swept;
    const auto report = checker.finish();
    swept.steps = checker.sweep_steps();
    for (const auto& f : report.findings) swept.overlaps += f.kind == atlas::FindingKind::overlap;
    return swept;
}

std::string row_text(int i, int x, int y, int w, int h) {
    return "r" + std::to_string(i) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) +
           ", " + std::to_string(h) + ", " + std::to_string(w) + ", g" + std::to_string(i) + ", 0";
}

TEST(RectangleSweep, WorkGrowsInProportionToTheRows) {
    struct Layout {
        const char* name;
        // Row i of n; the layout's overlaps for n rows.
        std::string (*row)(int i, int n);
        std::size_t (*overlaps)(int n);
    };
    const Layout layouts[] = {
        // One picture used by every row, and one more row across it: each shared row
        // overlaps that one.
        {"rows sharing one rectangle",
         [](int i, int n) { return i + 1 < n ? row_text(i, 10, 10, 32, 32) : row_text(i, 20, 20, 32, 32); },
         [](int n) { return static_cast<std::size_t>(n - 1); }},
        {"a grid with gutters", [](int i, int) { return row_text(i, (i % 64) * 40, (i / 64) * 40, 32, 32); },
         [](int) { return std::size_t{0}; }},
        {"a row of overlapping strips", [](int i, int) { return row_text(i, i, 0, 2, 8); },
         [](int n) { return static_cast<std::size_t>(n - 1); }},
        // A column of small pictures with gutters, and far to their right one picture
        // as tall as the column: it must not widen the look of every small one.
        {"one very tall rectangle among small ones",
         [](int i, int n) { return i + 1 < n ? row_text(i, 0, 2 * i, 1, 1) : row_text(i, 100, 0, 8, 2 * n); },
         [](int) { return std::size_t{0}; }},
    };
    for (const Layout& layout : layouts) {
        std::int64_t previous = 0;
        for (int n = 1000; n <= 8000; n *= 2) {
            SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(n) + " rows");
            std::vector<std::string> rows;
            for (int i = 0; i < n; ++i) rows.push_back(layout.row(i, n));
            const Swept swept = sweep(rows);
            EXPECT_EQ(swept.overlaps, layout.overlaps(n));
            EXPECT_LE(swept.steps, 4 * std::int64_t{n});
            // Twice the rows: about twice the work (n log n a little more); the square of
            // the rows would be four times.
            if (previous > 0) {
                EXPECT_LE(swept.steps, previous * 5 / 2 + 64);
            }
            previous = swept.steps;
        }
    }
}

}  // namespace
