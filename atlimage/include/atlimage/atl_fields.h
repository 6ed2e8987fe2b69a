// Fields after the eighth column of a description row: what a picture was before it was
// trimmed, its pivot, its frame time, its nine-slice insets.
//
// A reader of the eight columns ignores everything after a row's eighth separator, so
// new data rides there without breaking any reader. Each field is its own column,
// "KEY=VALUE", in any order:
//     src=OX OY SW SH   the row's rectangle holds the pixels that stood at (OX, OY) in the
//                       original picture of SW x SH pixels (whole numbers). Absent: the
//                       rectangle is the whole picture.
//     pivot=PX PY       the pivot, in pixels of the original picture (reals allowed).
//     ms=N              how long the frame shows, in milliseconds (whole, 1..3600000).
//     nine=L T R B      nine-slice insets, in pixels of the original picture (whole).
// Values are numbers separated by blanks. Whatever does not fit these rules is ignored
// by every reader, field by field, and reported by the checks (atl_check.h): an unknown
// key, a column without "=", a value that is not exactly its numbers, a key given twice
// (the first one counts), and values out of bounds:
//   - src: OX, OY >= 0; 1 <= SW, SH <= max_picture_side; the rectangle (its size taken
//     in whole pixels, as the entry's size always is) fits inside the picture there;
//   - pivot: finite, and no further outside the picture than the picture's own size;
//   - nine: every inset >= 0, L + R <= width and T + B <= height of the picture.
// The picture is the src size when the row has a valid src, else the row's own size.
//
// Reading fields allocates nothing unless problems are asked for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace atlas::format {

struct Row;

// Between a field's key and its value.
inline constexpr char field_equals = '=';
// Where a trimmed entry stood in its whole picture: "src=X Y WIDTH HEIGHT".
inline constexpr std::string_view key_src = "src";
// The point frames turn about and stand on: "pivot=X Y", in pixels of the whole picture.
inline constexpr std::string_view key_pivot = "pivot";
// How long the frame shows: "ms=N" milliseconds.
inline constexpr std::string_view key_ms = "ms";
// Nine-slice insets: "nine=LEFT TOP RIGHT BOTTOM" pixels.
inline constexpr std::string_view key_nine = "nine";
// Every key this version reads.
inline constexpr std::array<std::string_view, 4> known_keys = {key_src, key_pivot, key_ms, key_nine};

// The largest original picture side a src field may give.
inline constexpr std::int32_t max_picture_side = 65536;
// The longest frame time, one hour.
inline constexpr std::int32_t max_frame_ms = 3600000;

// A src field: where a trimmed entry's rectangle stood in its whole picture.
struct Source {
    std::int32_t x = 0, y = 0;           // where the rectangle's top-left pixel stood
    std::int32_t width = 0, height = 0;  // the original picture's size
    // Equal when every value is.
    bool operator==(const Source&) const = default;
};

// A pivot field: the point of the whole picture that frames turn about and stand on.
struct Pivot {
    float x = 0, y = 0;  // in pixels from the whole picture's top-left corner
    // Equal when both coordinates are.
    bool operator==(const Pivot&) const = default;
};

// A nine field: how far in from each edge the stretchable middle begins.
struct Insets {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // in pixels
    // Equal when all four are.
    bool operator==(const Insets&) const = default;
};

// The fields of one row; a field that is absent or was ignored is empty.
struct Fields {
    std::optional<Source> src;       // src=: where a trimmed entry stood
    std::optional<Pivot> pivot;      // pivot=: the point it turns about
    std::optional<std::int32_t> ms;  // ms=: how long the frame shows
    std::optional<Insets> nine;      // nine=: nine-slice insets

    // True when no field is set.
    bool empty() const { return !src && !pivot && !ms && !nine; }
    // Equal when every field is.
    bool operator==(const Fields&) const = default;
};

// A field that readers ignore, and why. `unknown_key` marks a well-formed field of a key
// this version does not know (a newer writer's, perhaps), which the checks give as a
// warning rather than a mistake.
struct FieldProblem {
    std::string_view field;  // the column's text, a view into the row's line
    std::string message;      // why it is ignored, in one line
    bool unknown_key = false;  // a well-formed field of a key this version does not know
};

// Reads the fields after the eighth column of `row` (Row::extra) into `fields`,
// overwriting all of it. Every ignored field is added to `problems` when given.
void read_fields(const Row& row, Fields& fields, std::vector<FieldProblem>* problems = nullptr);
// The same, returning the fields.
Fields read_fields(const Row& row, std::vector<FieldProblem>* problems = nullptr);

// The original picture's size: the src size, or the row's rectangle in whole pixels.
struct PictureSize {
    std::int32_t width = 0, height = 0;  // in pixels
};
// The original picture's size of `row`, whose fields are `fields`.
PictureSize picture_size(const Row& row, const Fields& fields);

// Appends the fields that are set, each as ", KEY=VALUE", in the order src, pivot, ms,
// nine; reals in the shortest form that reads back. Nothing for empty fields.
void write_fields(const Fields& fields, std::string& out);

}  // namespace atlas::format
