// The atlas description format: the one place that knows how a description is laid
// out, read and written. TAtl::Load, the description checks (atl_check.h), the
// data-only reader below and atlastool's writer all go through it, so a new column or
// marker is added here once.
//
// THE FORMAT
//   A description is text read by the line rules of gfx::Stream (stream.h): a line ends
//   at a line feed, a NUL or the end of the stream, and carriage returns are dropped
//   wherever they stand. Each line is one of three kinds (classify_line):
//     - a header, "#frames: N": the first one gives the entry count N, later ones are
//       comments to every reader;
//     - a comment: any other line that starts with "#";
//     - a data row: every other line, the empty line included. Its columns are
//       separated by ", ": name, x, y, w, h, charW, parent (the group), frame. x, y, w
//       and h are reals, charW and frame integers, converted by text_convert.h (the
//       leading number counts, the rest of the column is ignored, no number reads as 0).
//       Missing columns read as 0 and the empty group name; the text after the eighth
//       separator is not part of the eight columns and is ignored by every reader of
//       them (it is kept in Row::extra). Our own readers and writers put "KEY=VALUE"
//       fields there, one per column: trim source, pivot, frame time, nine-slice
//       (atl_fields.h).
//   Row i (counting data rows only, from 0) is entry i; rows beyond the count N are
//   left out, and without a header there are no entries. A row with frame f >= 0 puts
//   its entry into slot f of its group's frame list.
//   Writers end lines in CR LF.
//
// WHAT IT COSTS
//   read_row and classify_line allocate nothing: a row's text fields are views into the
//   line. DescriptionReader reuses one line buffer. read_description allocates per entry
//   (it keeps names and group names), bounded by the description's size S whatever its
//   count says: at most S entries of about 90 bytes (twice that while the vector grows)
//   plus their text, and frame lists within frame_slot_allowance + frame_slots_per_byte
//   * S slots, the bound TAtl::Load keeps too.
//
// This header and atl_format.cpp depend on streams, text conversions and the error type
// only: nothing here loads an image or draws.
#pragma once

#include "atlimage/atl_fields.h"
#include "atlimage/platform/error.h"
#include "atlimage/platform/stream.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace atlas {

// A group's frame list: slot f holds the entry index of frame f.
using FrameList = std::vector<std::int32_t>;

// The memory bound on the frame lists of one description: for a description of S bytes
// the frame lists of all groups together hold at most
//     frame_slot_allowance + frame_slots_per_byte * S
// slots of 4 bytes (4 MiB + 64 * S bytes). The allowance is sixteen full 16-bit code
// ranges, so up to sixteen groups whose frame numbers stay below 65536 load exactly
// however sparse their rows. A row whose frame would take the lists past the bound is
// left out of its group (its entry is still read).
inline constexpr std::int64_t frame_slot_allowance = 16 * 65536;
inline constexpr std::int64_t frame_slots_per_byte = 16;  // the S in the bound above

namespace format {

// What a header line starts with; the entry count follows.
inline constexpr std::string_view header_prefix = "#frames: ";
// A line that starts with it is a comment (or the header, or a marker).
inline constexpr char comment_mark = '#';
// Between two columns of a row.
inline constexpr std::string_view separator = ", ";
// The line end writers put.
inline constexpr std::string_view line_end = "\r\n";  // what writers put; readers take any

// The eight columns of a data row, in order.
enum class Column { name, x, y, w, h, char_width, group, frame };
inline constexpr int column_count = 8;  // columns a data row has
// As the column-name comment of written descriptions spells them.
inline constexpr std::array<std::string_view, column_count> column_names = {"name", "x",     "y",      "w",
                                                                            "h",    "charW", "parent", "frame"};

// What a line of a description is: the header ("#frames: N"), a comment (markers
// included) or a data row.
enum class LineKind { header, comment, row };

// The kind of a line by its text alone (a second header is still LineKind::header; only
// the first one counts, which DescriptionReader and the checks keep track of).
constexpr LineKind classify_line(std::string_view line) {
    if (!line.starts_with(comment_mark)) return LineKind::row;
    return line.starts_with(header_prefix) ? LineKind::header : LineKind::comment;
}

// The text of a header line after its prefix, and the count it gives (text_to_int: its
// leading integer, 0 when there is none). `header_line` must be a header.
std::string_view header_count_text(std::string_view header_line);
// The count a header line gives.
std::int32_t header_count(std::string_view header_line);

// One data row. Read from a line, its text fields are views into that line and stay
// valid as long as the line's text does; to write one, fill the eight values.
struct Row {
    std::string_view name;             // the entry's name
    float x = 0, y = 0, w = 0, h = 0;  // its rectangle in pixels of the atlas image
    std::int32_t charW = 0;            // its advance as a glyph
    std::string_view group;            // the group it is a frame of
    std::int32_t frame = 0;            // which frame of the group; negative: in no group

    // ---- how the line was laid out (filled by read_row, ignored by write_row) ------------
    // How many of the eight columns the line has: 1 + the separators before the eighth
    // column, so 1 for a line without any separator (the empty line too).
    int columns = 0;
    // The text of each column as it stands in the line; empty for a missing column.
    std::array<std::string_view, column_count> column_text{};
    // Whether a separator follows the eighth column, and the text after it.
    bool has_extra = false;
    std::string_view extra{};
    // True when each of the six numeric columns is a number and nothing else, so that
    // the checks need no second look at the usual row (read_row_noting_numbers only).
    bool plain_numbers = false;

    // The text of `column` as it stood in the line.
    std::string_view text(Column column) const { return column_text[static_cast<std::size_t>(column)]; }
};

// Cuts `line` (a data row's text) into its columns and converts them. The second form
// fills every field of `row` in place, for a loop that reuses one record.
Row read_row(std::string_view line);
// The in-place form of read_row.
void read_row(std::string_view line, Row& row);
// read_row, and Row::plain_numbers set, for the checks; read_row leaves it false.
void read_row_noting_numbers(std::string_view line, Row& row);

// Appends the eight values of `row` as one line ending in CR LF. Numbers are written in
// the shortest decimal form that reads back as the same value (whole numbers without a
// fraction: a whole x of 16 writes "16"); infinities as "1e39" and "-1e39", which read
// back as the same infinities; NaN, which the reader never produces, as "nan". Text is
// written as it stands: see text_field_problem for the text that would not read back.
void write_row(const Row& row, std::string& out);
// The same with `fields` after the eighth column (write_fields), then the line end.
void write_row(const Row& row, const Fields& fields, std::string& out);

// Why `text` in `column` would not read back as written, or empty when it would: the
// column separator or a line end inside it, or, for the name, a first "#" that turns the
// row into a comment.
std::string_view text_field_problem(Column column, std::string_view text);

// `text` for a one-line message: control bytes, DEL, C1 controls and bytes that are not
// well-formed UTF-8 become \xNN, so that text from a file or a file name can neither
// break the line nor reach a terminal as escapes. quoted() puts it in double quotes.
std::string escaped(std::string_view text);
// escaped(text) in double quotes.
std::string quoted(std::string_view text);

// Appends "#frames: N" and a line end.
void write_header(std::int32_t count, std::string& out);
// Appends "#", `text` and a line end; line ends inside `text` become blanks, so that the
// comment stays one line.
void write_comment(std::string_view text, std::string& out);
// Appends the column-name comment: "#name, x, y, w, h, charW, parent, frame".
void write_column_names(std::string& out);

// ---- whole-file markers ------------------------------------------------------------------
// Comment lines "#KEY: VALUE" that say something of the whole file; readers of the eight
// columns ignore them with every other comment.

// "#image: SIZE CRC": the companion PNG this description was written with, as its size
// in bytes and the CRC-32 of its bytes in 8 hexadecimal digits. A reloading game takes a
// description only together with that very picture, so it never shows a new
// description over an old picture or the other way round.
inline constexpr std::string_view image_marker = "#image: ";
// "#alpha: premultiplied": the companion PNG holds colours already multiplied by their
// alpha; a loader draws it with the matching blending.
inline constexpr std::string_view premultiplied_marker = "#alpha: premultiplied";
// "#filter: nearest": the picture is meant to be sampled nearest (pixel art); a loader
// makes its texture without linear filtering. Without it, filtering is linear.
inline constexpr std::string_view nearest_filter_marker = "#filter: nearest";

// What an "#image:" line says of the companion PNG.
struct ImageMarker {
    std::uint64_t size = 0;  // bytes
    std::uint32_t crc = 0;   // CRC-32 of the bytes
    // Equal when size and CRC both are.
    bool operator==(const ImageMarker&) const = default;
};
// The marker of a PNG's bytes.
ImageMarker image_marker_of(std::span<const unsigned char> png);
// The marker of a line that starts with image_marker; nothing when the rest is not
// exactly "SIZE CRC".
std::optional<ImageMarker> read_image_marker(std::string_view line);
// Appends the marker line for `png`.
void write_image_marker(std::span<const unsigned char> png, std::string& out);
// The one line that says the description at `description_url`, marked `marked`, was
// written with another picture than `image_url`, whose bytes give `found`.
std::string image_mismatch_text(std::string_view description_url, std::string_view image_url, const ImageMarker& marked,
                                const ImageMarker& found);

// "#kern: GROUP, FIRST, SECOND, ADJUST": in the font that group GROUP is, the pen moves by
// ADJUST more pixels (negative: closer) between the glyph of code FIRST and the glyph of
// code SECOND that follows it. Codes are decimal code points; ADJUST a whole number
// within +-max_kerning. A line that breaks these rules, or names a code the group has
// no glyph for, is ignored by every reader and reported by the checks.
inline constexpr std::string_view kern_marker = "#kern: ";
inline constexpr std::int32_t max_kerning = 256;  // the largest adjustment either way
// One "#kern:" line, read.
struct Kerning {
    std::string_view group;  // a view into the line
    char32_t first = 0, second = 0;  // the two codes, in the order they are written
    std::int32_t adjust = 0;         // pixels the pen moves beyond the advance
};
// The kerning pair of a line that starts with kern_marker; nothing when the line breaks
// the form above, and `error`, when given, says how (bad_format, the rule in its detail).
std::optional<Kerning> read_kerning(std::string_view line, gfx::Error* error = nullptr);
// Appends the kerning line.
void write_kerning(std::string_view group, char32_t first, char32_t second, std::int32_t adjust, std::string& out);

// One line of a description as DescriptionReader reads it.
struct Line {
    std::int64_t number = 0;  // 1-based
    LineKind kind = LineKind::row;  // header, comment or data row
    std::string_view text;    // valid until the next read from the same reader
};

// Reads a description from `stream` line by line by the stream's line rules, numbering
// the lines. Reading starts at the stream's current position (line 1 when that is the
// start); read_header_count rewinds to the start.
class DescriptionReader {
public:
    // A reader of `stream`, which must outlive it.
    explicit DescriptionReader(gfx::Stream& stream) : stream_(stream) {}

    // The first pass: reads from the start up to the first header and returns its count,
    // or -1 when no line is a header; then rewinds to the start, line 1 next.
    std::int32_t read_header_count();
    // The line of the header read_header_count found; 0 when it found none (a count of
    // -1 is then no header's, not a header that says -1).
    std::int64_t header_line() const { return header_line_; }
    // The next line; false at the end of the stream.
    bool next_line(Line& line);
    // The next data row, skipping headers and comments; false at the end of the stream.
    // line_number() is then the row's line.
    bool next_row(Row& row);
    // The number of the line read last; 0 before the first.
    std::int64_t line_number() const { return number_; }
    // Back to the start of the stream, line 1 next.
    void rewind();

private:
    gfx::Stream& stream_;
    std::string buffer_;
    std::int64_t number_ = 0;
    std::int64_t header_line_ = 0;
};

}  // namespace format

// ---- reading without an image ---------------------------------------------------------------
// For a game that draws with its own renderer and wants only the data: every entry with
// its name, its rectangle in pixels of the atlas image as written, and the groups' frame
// lists, read by the rules TAtl::Load reads by (the same count, the same rows left out,
// the same frame lists within the same bound). Nothing here opens an image.

// One entry of a description read without its image.
struct DescriptionEntry {
    std::string name;                  // the entry's name
    float x = 0, y = 0, w = 0, h = 0;  // its rectangle in pixels of the atlas image
    std::int32_t charW = 0;            // its advance as a glyph
    std::string group;                 // the group it is a frame of
    std::int32_t frame = 0;            // which frame of the group; negative: in no group
    format::Fields fields;  // the fields after the eighth column that readers keep
};

// A whole description read without its image (read_description).
struct Description {
    // The header's count N; -1 without a header.
    std::int32_t header_count = -1;
    // One per data row read: at most N, and only rows that exist. Entries from
    // entries.size() up to N have no row; TAtl::Load gives them all-zero values.
    std::vector<DescriptionEntry> entries;
    // Group name -> frame list, exactly as TAtl::Load builds them: every list has at
    // least one slot, a slot no row filled holds 0, every slot names one of `entries`.
    std::map<std::string, FrameList> groups;
};

// Reads the description at `url` (a path, or "incbin::NAME"). Nothing when it cannot be
// opened or memory runs out; `error`, when given, then says why, and is cleared on
// success.
std::optional<Description> read_description(const std::string& url, gfx::Error* error = nullptr);
// Reads a description from `stream`, from its start; for text already in memory, give
// gfx::open_memory_stream. May throw std::bad_alloc.
Description read_description(gfx::Stream& stream);

}  // namespace atlas
