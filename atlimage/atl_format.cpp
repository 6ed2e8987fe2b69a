// The description format: cutting rows, writing them, and walking a stream's lines.
//
// read_row is on the hot path of TAtl::Load (once per row of a description that may
// hold hundreds of thousands): it cuts the columns on views of the line and converts
// them in place, with no allocation and one search for the separator per column.
#include "atlimage/atl_format.h"

#include "frame_list_builder.h"

#include "atlimage/text_convert.h"

#include <algorithm>
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

namespace atlas {
namespace format {
namespace {

// Writes the text that text_to_float turns back into the same float. NaN and the infinities leave
// early because the digit search below is for finite values only; a NaN's sign and payload are not
// kept.
void append_real(float value, std::string& out) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        // Beyond the float range: text_to_float narrows it to the same infinity.
        out += value < 0 ? "-1e39" : "1e39";
        return;
    }
    // The shortest fixed-point text that reads back as `value` (the longest, a
    // subnormal, is about 50 characters): whole numbers come out without a fraction, as
    // integers would. text_to_float rounds to double and then to float; should that
    // ever miss the value the shortest text stands for (no such float was found in a
    // search of one float in thirteen), nine significant digits are written instead,
    // which always read back.
    char text[96];
    // For example 12.0f gives "12" and 0.1f gives "0.1". The error code is not looked at, so the
    // buffer must stay large enough for the longest fixed-point float.
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    // The sign is compared separately because -0.0f == 0.0f: by value alone, a lost minus on zero
    // would go unnoticed. The second to_chars reuses the same buffer, so `written` must not be
    // read after it.
    if (detail::text_to_float(written) != value || std::signbit(detail::text_to_float(written)) != std::signbit(value))
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr;
    out.append(text, end);
}

void append_int(std::int32_t value, std::string& out) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void append_line_end(std::string& out) { out += line_end; }

}  // namespace

// The min keeps substr from throwing when the line is shorter than the prefix; such a line yields
// empty text. The prefix itself is not compared, so the caller must already know that this is a
// header line.
std::string_view header_count_text(std::string_view header_line) {
    return header_line.substr(std::min(header_prefix.size(), header_line.size()));
}

std::int32_t header_count(std::string_view header_line) { return detail::text_to_int(header_count_text(header_line)); }

namespace {

// Cuts and converts; with NoteWhole, also notes whether every number is all of its column.
template <bool NoteWhole>
void cut_row(std::string_view line, Row& row) {
    std::string_view rest = line;
    int c = 0;
    row.has_extra = false;
    row.extra = {};
    for (;;) {
        // A line without a separator still gives one column, which is the whole line; an empty
        // line gives one empty column.
        const auto at = rest.find(separator);
        if (at == std::string_view::npos) {
            row.column_text[static_cast<std::size_t>(c++)] = rest;
            break;
        }
        row.column_text[static_cast<std::size_t>(c++)] = rest.substr(0, at);
        rest.remove_prefix(at + separator.size());
        // Once the last column is cut, the remainder goes to `extra` uncut, further separators
        // included. has_extra tells a row that ends in a separator (extra present but empty) from
        // one that stops after its last column.
        if (c == column_count) {
            row.has_extra = true;
            row.extra = rest;
            break;
        }
    }
    row.columns = c;
    // A caller may pass the same Row for line after line, as read_description does, so columns
    // this line lacks must be cleared or they would still show the previous line's text.
    for (; c < column_count; ++c) row.column_text[static_cast<std::size_t>(c)] = {};
    row.name = row.text(Column::name);
    row.group = row.text(Column::group);
    if constexpr (NoteWhole) {
        bool whole[6];
        row.x = detail::text_to_float(row.text(Column::x), whole[0]);
        row.y = detail::text_to_float(row.text(Column::y), whole[1]);
        row.w = detail::text_to_float(row.text(Column::w), whole[2]);
        row.h = detail::text_to_float(row.text(Column::h), whole[3]);
        row.charW = detail::text_to_int(row.text(Column::char_width), whole[4]);
        row.frame = detail::text_to_int(row.text(Column::frame), whole[5]);
        // Every flag has been set by now, so the non-short-circuit & merely combines them without
        // branches.
        row.plain_numbers = whole[0] & whole[1] & whole[2] & whole[3] & whole[4] & whole[5];
    } else {
        row.x = detail::text_to_float(row.text(Column::x));
        row.y = detail::text_to_float(row.text(Column::y));
        row.w = detail::text_to_float(row.text(Column::w));
        row.h = detail::text_to_float(row.text(Column::h));
        row.charW = detail::text_to_int(row.text(Column::char_width));
        row.frame = detail::text_to_int(row.text(Column::frame));
        // Here false means that nothing was noted, not that some number failed to fill its column.
        row.plain_numbers = false;
    }
}

}  // namespace

void read_row(std::string_view line, Row& row) { cut_row<false>(line, row); }

void read_row_noting_numbers(std::string_view line, Row& row) { cut_row<true>(line, row); }

// The returned Row holds views into `line`, so the characters behind `line` must outlive it.
Row read_row(std::string_view line) {
    Row row;
    read_row(line, row);
    return row;
}

// Writes the columns in the order cut_row reads them, e.g. "hero, 0, 0, 32, 48, 0, walk, 2". Name
// and group go out unchecked: a separator inside either would shift the columns after it, which is
// what text_field_problem tests for. The row's `extra` is not written here.
void write_row(const Row& row, std::string& out) {
    out += row.name;
    for (const float value : {row.x, row.y, row.w, row.h}) {
        out += separator;
        append_real(value, out);
    }
    out += separator;
    append_int(row.charW, out);
    out += separator;
    out += row.group;
    out += separator;
    append_int(row.frame, out);
    append_line_end(out);
}

void write_row(const Row& row, const Fields& fields, std::string& out) {
    write_row(row, out);
    if (fields.empty()) return;
    // write_row has just ended the line; that ending is taken off so that the fields land on the
    // same line, and is put back after them.
    out.resize(out.size() - line_end.size());
    write_fields(fields, out);
    append_line_end(out);
}

// Returns an empty view when the text can be written as it is, otherwise the reason. The reasons
// are string literals, so the view stays valid for good.
std::string_view text_field_problem(Column column, std::string_view text) {
    if (text.find(separator) != std::string_view::npos) return "contains \", \", the column separator";
    // The explicit length 3 is needed because a view built from the bare literal would end at the
    // NUL and never search for it.
    if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return "contains a line feed, carriage return or NUL";
    // Only the name stands at the start of a row, so a leading "#" does no harm in other columns.
    if (column == Column::name && text.starts_with(comment_mark)) return "starts with \"#\", which makes the row a comment";
    return {};
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` that is no
// control character (C1 controls, U+0080 to U+009F, included), or 0.
std::size_t printable_character(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unconditionally, so `text` must not be empty; escaped() tests that
    // before each call.
    const unsigned char lead = byte(0);
    if (lead >= 32 && lead < 127) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only begin overlong two-byte forms, and F5 upwards only codes past U+10FFFF,
    // so they keep length 0, as do stray continuation bytes and ASCII controls.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07u;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // The same code spelled with more bytes than it needs is refused, e.g. E0 80 AF, which decodes
    // to 0x2F.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || (code >= 0x80 && code <= 0x9F)) return 0;
    return length;
}

}  // namespace

std::string escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = printable_character(text);
        if (length > 0) {
            out += text.substr(0, length);
            text.remove_prefix(length);
            continue;
        }
        const auto u = static_cast<unsigned char>(text.front());
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
        // Only one byte is dropped after an escape, so a broken sequence is escaped byte by byte
        // and decoding resumes at the next valid character. A line feed comes out as \x0a.
        text.remove_prefix(1);
    }
    return out;
}

std::string quoted(std::string_view text) { return '"' + escaped(text) + '"'; }

void write_header(std::int32_t count, std::string& out) {
    out += header_prefix;
    append_int(count, out);
    append_line_end(out);
}

void write_comment(std::string_view text, std::string& out) {
    out += comment_mark;
    // A line break inside the text would end the comment, and what follows would be read as a line
    // of its own. The conditional covers the whole right-hand side: either a space or the
    // character is appended.
    for (const char c : text) out += c == '\n' || c == '\r' || c == '\0' ? ' ' : c;
    append_line_end(out);
}

void write_column_names(std::string& out) {
    out += comment_mark;
    for (std::size_t c = 0; c < column_names.size(); ++c) {
        if (c > 0) out += separator;
        out += column_names[c];
    }
    append_line_end(out);
}

ImageMarker image_marker_of(std::span<const unsigned char> png) {
    // This call returns zlib's starting value, which is also the checksum reported for an empty
    // picture.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: fed in pieces below 4 GiB.
    for (std::size_t at = 0; at < png.size();) {
        const std::size_t piece = std::min<std::size_t>(png.size() - at, std::size_t{1} << 30);
        crc = crc32(crc, png.data() + at, static_cast<uInt>(piece));
        at += piece;
    }
    return {png.size(), static_cast<std::uint32_t>(crc)};
}

std::optional<ImageMarker> read_image_marker(std::string_view line) {
    if (!line.starts_with(image_marker)) return std::nullopt;
    const std::string_view rest = line.substr(image_marker.size());
    // The first blank divides size from checksum; a second one would stay in the checksum part and
    // make it fail below.
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    ImageMarker marker;
    const std::string_view size = rest.substr(0, blank), crc = rest.substr(blank + 1);
    const auto [size_end, size_error] = std::from_chars(size.data(), size.data() + size.size(), marker.size);
    const auto [crc_end, crc_error] = std::from_chars(crc.data(), crc.data() + crc.size(), marker.crc, 16);
    // from_chars stops quietly at the first character it cannot use, so the end pointers are
    // compared too: "12x" is refused as a size. The checksum must have exactly eight digits, as
    // write_image_marker pads it.
    if (size_error != std::errc() || size_end != size.data() + size.size() || crc_error != std::errc() ||
        crc_end != crc.data() + crc.size() || crc.size() != 8)
        return std::nullopt;
    return marker;
}

void write_image_marker(std::span<const unsigned char> png, std::string& out) {
    const ImageMarker marker = image_marker_of(png);
    char crc[9];
    // Padded with zeros, so 0x1a2b becomes "00001a2b"; the ninth byte holds the terminating NUL.
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(marker.crc));
    out += image_marker;
    out += std::to_string(marker.size);
    out += ' ';
    out += crc;
    append_line_end(out);
}

std::string image_mismatch_text(std::string_view description_url, std::string_view image_url, const ImageMarker& marked,
                                const ImageMarker& found) {
    const auto named = [](const ImageMarker& m) {
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(m.crc));
        return std::to_string(m.size) + " bytes, CRC " + crc;
    };
    return "the description " + quoted(description_url) + " was written with another picture than " +
           quoted(image_url) + " (" + named(marked) + "; the file has " + named(found) +
           "): one of the two was replaced without the other";
}

// Reports through `error` on both paths: refuse() records the reason, and success resets it at the
// end.
std::optional<Kerning> read_kerning(std::string_view line, gfx::Error* error) {
    const auto refuse = [error](const std::string& why) -> std::optional<Kerning> {
        gfx::fail(error, gfx::ErrorCode::bad_format, "kerning line", why);
        return std::nullopt;
    };
    if (!line.starts_with(kern_marker)) return refuse("not a kerning line");
    std::string_view rest = line.substr(kern_marker.size());
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i) {
        const auto at = rest.find(separator);
        // A separator must follow each of the first three parts and none may follow the fourth, so
        // both too few and too many parts are refused.
        if ((at == std::string_view::npos) != (i == 3)) return refuse("a kerning line reads \"#kern: GROUP, FIRST, SECOND, ADJUST\"");
        parts[i] = rest.substr(0, at);
        if (at != std::string_view::npos) rest.remove_prefix(at + separator.size());
    }
    Kerning kerning;
    kerning.group = parts[0];
    std::uint32_t codes[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string_view text = parts[1 + i];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), codes[i]);
        // Empty text, a minus sign, trailing characters and values beyond 32 bits all fail here,
        // before the range test matters.
        if (ec != std::errc() || end != text.data() + text.size() || codes[i] > 0x10FFFF)
            return refuse("the code " + quoted(text) + " is no decimal code point (0 to 1114111)");
    }
    const std::string_view adjust = parts[3];
    const auto [end, ec] = std::from_chars(adjust.data(), adjust.data() + adjust.size(), kerning.adjust);
    if (ec != std::errc() || end != adjust.data() + adjust.size() || kerning.adjust < -max_kerning ||
        kerning.adjust > max_kerning)
        return refuse("the adjustment " + quoted(adjust) + " is no whole number from -256 to 256");
    kerning.first = codes[0];
    kerning.second = codes[1];
    gfx::succeed(error);
    return kerning;
}

// Checks nothing: the group must hold no separator or line break, and the codes and adjustment
// must lie in read_kerning's ranges for the line to be read back. 'A', 'V' and -2 are written as
// 65, 86 and -2.
void write_kerning(std::string_view group, char32_t first, char32_t second, std::int32_t adjust, std::string& out) {
    out += kern_marker;
    out += group;
    out += separator;
    append_int(static_cast<std::int32_t>(first), out);
    out += separator;
    append_int(static_cast<std::int32_t>(second), out);
    out += separator;
    append_int(adjust, out);
    append_line_end(out);
}

std::int32_t DescriptionReader::read_header_count() {
    rewind();
    std::int32_t count = -1;
    header_line_ = 0;
    Line line;
    while (next_line(line)) {
        if (line.kind == LineKind::header) {
            count = header_count(line.text);
            header_line_ = line.number;
            break;
        }
    }
    rewind();
    return count;
}

bool DescriptionReader::next_line(Line& line) {
    if (stream_.eof()) return false;
    stream_.read_line(buffer_);
    line.number = ++number_;
    line.kind = classify_line(buffer_);
    line.text = buffer_;
    return true;
}

// The row's views point into buffer_, which the next read overwrites, so text to be kept must be
// copied first.
bool DescriptionReader::next_row(Row& row) {
    while (!stream_.eof()) {
        stream_.read_line(buffer_);
        // Skipped lines count too, so number_ remains the position in the stream.
        ++number_;
        if (classify_line(buffer_) != LineKind::row) continue;
        read_row(buffer_, row);
        return true;
    }
    return false;
}

void DescriptionReader::rewind() {
    // Position and line number must be reset together, or later line numbers would be off.
    stream_.seek(0);
    number_ = 0;
}

}  // namespace format

Description read_description(gfx::Stream& stream) {
    Description description;
    format::DescriptionReader reader(stream);
    description.header_count = reader.read_header_count();
    // A missing header (-1) or a negative count becomes 0, so no rows are read, while
    // description.header_count keeps the value as found.
    const auto limit = static_cast<std::size_t>(std::max<std::int32_t>(description.header_count, 0));
    detail::FrameListBuilder builder(description.groups, detail::frame_slot_budget(stream.size()));
    format::Row row;
    // The size test comes first, so rows beyond the header's count are not even read. A stream
    // that ends early simply gives fewer entries.
    while (description.entries.size() < limit && reader.next_row(row)) {
        // Taken before push_back, so it is the index the new entry is about to get.
        const auto entry = static_cast<std::int32_t>(description.entries.size());
        description.entries.push_back({std::string(row.name), row.x, row.y, row.w, row.h, row.charW,
                                       std::string(row.group), row.frame, format::read_fields(row)});
        builder.insert(row.group, row.frame, entry);
    }
    return description;
}

std::optional<Description> read_description(const std::string& url, gfx::Error* error) {
    const auto stream = gfx::open_stream(url, error);
    if (!stream) return std::nullopt;
    try {
        Description description = read_description(*stream);
        gfx::succeed(error);
        return description;
    } catch (const std::bad_alloc&) {
        gfx::fail(error, gfx::ErrorCode::out_of_memory, url);
        return std::nullopt;
    }
}

}  // namespace atlas
