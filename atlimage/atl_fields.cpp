// Fields after the eighth column: strict parsing (unlike the eight columns, whose
// leading-number rule is the format's oldest promise, these are ours, so a value is
// exactly its numbers or it is ignored), then the bounds every reader applies alike.
#include "atlimage/atl_fields.h"

#include "atlimage/atl_format.h"
#include "atlimage/text_convert.h"

#include <charconv>
#include <cmath>

namespace atlas::format {
namespace {

// The value's numbers, blank-separated; false unless there are exactly N of them and
// each is entirely a number.
template <class T, std::size_t N>
bool parse_numbers(std::string_view value, std::array<T, N>& numbers) {
    // For N = 2, "4  8" gives 4 and 8, as runs of blanks count as one. "4" stops with count 1 and
    // "4 8 9" is refused at its third number. Numbers parsed before a refusal stay in the array,
    // so callers use it only on true.
    std::size_t count = 0;
    std::size_t i = 0;
    while (true) {
        while (i < value.size() && value[i] == ' ') ++i;
        if (i == value.size()) break;
        // The last number has no blank after it: find then gives npos, which min turns into the
        // end of the value.
        const std::size_t end = std::min(value.find(' ', i), value.size());
        // Must come before the parse below, which writes to numbers[count] and would run past the
        // array.
        if (count == N) return false;
        const char* first = value.data() + i;
        const char* last = value.data() + end;
        // from_chars takes no leading "+", which writers never put; refused like any
        // other stray character.
        const auto [ptr, ec] = std::from_chars(first, last, numbers[count]);
        // Both tests are needed: ec catches a number out of range for T, while "12px" parses as 12
        // without an error and is refused because ptr stops at the "p".
        if (ec != std::errc() || ptr != last) return false;
        ++count;
        i = end;
    }
    return count == N;
}

void report(std::vector<FieldProblem>* problems, std::string_view field, std::string message,
            bool unknown_key = false) {
    if (problems != nullptr) problems->push_back({field, std::move(message), unknown_key});
}


// One column after the eighth: its key and value, or false when it has no "=" or an empty key.
bool split_field(std::string_view column, std::string_view& key, std::string_view& value) {
    // Cut at the first "=", so "a=b=c" has the key "a" and the value "b=c". Blanks around the key
    // are kept, which makes "ms =40" an unknown key.
    const auto at = column.find(field_equals);
    if (at == std::string_view::npos || at == 0) return false;
    key = column.substr(0, at);
    value = column.substr(at + 1);
    return true;
}

// Values of the right form whose bounds are not checked yet. The views keep the column each came
// from, so that a later bounds problem can quote it; ms has none, as its message is rebuilt from
// the number.
struct ParsedValues {
    std::optional<Source> src;
    std::optional<Pivot> pivot;
    std::optional<std::int32_t> ms;
    std::optional<Insets> nine;
    std::string_view src_field, pivot_field, nine_field;
};

std::string_view expected_form(std::string_view key) {
    if (key == key_src) return "four whole numbers \"OX OY SW SH\"";
    if (key == key_pivot) return "two numbers \"PX PY\"";
    if (key == key_ms) return "one whole number of milliseconds";
    return "four whole numbers \"L T R B\"";
}

// Parses one known field's value into `parsed`; false when it is not of its form.
bool parse_value(std::string_view key, std::string_view value, std::string_view field, ParsedValues& parsed) {
    // The last branch takes every key that is not one of the first three, so known() must have
    // accepted the key before this is called.
    if (key == key_src) {
        std::array<std::int32_t, 4> n{};
        if (!parse_numbers(value, n)) return false;
        parsed.src = Source{n[0], n[1], n[2], n[3]};
        parsed.src_field = field;
    } else if (key == key_pivot) {
        // from_chars also reads "inf" and "nan" as floats; these pass here and are refused by the
        // bounds in read_fields.
        std::array<float, 2> n{};
        if (!parse_numbers(value, n)) return false;
        parsed.pivot = Pivot{n[0], n[1]};
        parsed.pivot_field = field;
    } else if (key == key_ms) {
        std::array<std::int32_t, 1> n{};
        if (!parse_numbers(value, n)) return false;
        parsed.ms = n[0];
    } else {
        std::array<std::int32_t, 4> n{};
        if (!parse_numbers(value, n)) return false;
        parsed.nine = Insets{n[0], n[1], n[2], n[3]};
        parsed.nine_field = field;
    }
    return true;
}

bool known(std::string_view key) {
    for (const auto k : known_keys)
        if (k == key) return true;
    return false;
}

// The shortest text that reads back as `value` (a finite pivot coordinate).
void append_shortest(float value, std::string& out) {
    // Far more room than the shortest form of a float needs. to_chars writes no terminating zero,
    // hence the append up to result.ptr.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// The row's rectangle size in whole pixels, as the entry's size is taken.
std::int64_t whole(float size) { return detail::trunc_to_int(size); }

}  // namespace

PictureSize picture_size(const Row& row, const Fields& fields) {
    if (fields.src) return {fields.src->width, fields.src->height};
    return {detail::trunc_to_int(row.w), detail::trunc_to_int(row.h)};
}

// Works in two stages: all columns are parsed first, then the bounds are applied. A pivot written
// before src is thus still measured by the src picture. A field that fails either stage is left
// unset without affecting the row's others. Problems are appended, never cleared, and may be null.
void read_fields(const Row& row, Fields& fields, std::vector<FieldProblem>* problems) {
    fields = Fields{};
    if (!row.has_extra) return;

    ParsedValues parsed;
    std::array<bool, known_keys.size()> seen{};
    std::string_view rest = row.extra;
    while (true) {
        const auto at = rest.find(separator);
        // With no separator left, at is npos and substr takes all that remains as the last column.
        // An empty column, as after a trailing separator, has no "=" and is reported.
        const std::string_view column = rest.substr(0, at);
        std::string_view key, value;
        if (!split_field(column, key, value)) {
            report(problems, column, quoted(column) + " is not a KEY=VALUE field");
        } else if (!known(key)) {
            report(problems, column, "unknown key " + quoted(key) + " (ignored)", true);
        } else {
            // Needs no end test, because known() has just found the key in the same array.
            std::size_t k = 0;
            while (known_keys[k] != key) ++k;
            if (seen[k]) {
                report(problems, column, "key " + quoted(key) + " given twice; the first one counts");
            } else {
                // Marked before parsing, so a malformed first value still counts as the first:
                // "ms=x" followed by "ms=40" leaves the entry without a time.
                seen[k] = true;
                if (!parse_value(key, value, column, parsed))
                    report(problems, column,
                           quoted(column) + ": " + std::string(key) + " takes " + std::string(expected_form(key)));
            }
        }
        // Has to leave before remove_prefix, as npos plus the separator's length would wrap
        // around.
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + separator.size());
    }

    // Bounds, src first: the picture it gives is what the other fields are measured by.
    if (parsed.src) {
        const Source& s = *parsed.src;
        // A rectangle 28 wide at x = 4 just fits a picture 32 wide (4 + 28 = 32); at x = 5 it does
        // not. The sums are formed in 64 bits, so a huge offset cannot overflow and seem to fit.
        const bool fits = s.x >= 0 && s.y >= 0 && s.width >= 1 && s.height >= 1 && s.width <= max_picture_side &&
                          s.height <= max_picture_side && whole(row.w) >= 0 && whole(row.h) >= 0 &&
                          std::int64_t{s.x} + whole(row.w) <= s.width && std::int64_t{s.y} + whole(row.h) <= s.height;
        if (fits)
            fields.src = s;
        else
            report(problems, parsed.src_field,
                   quoted(parsed.src_field) + ": the rectangle does not fit in a picture of that size there");
    }
    // Taken after the src check: a refused src is not in fields, so pivot and nine are then
    // measured by the row's own rectangle.
    const PictureSize picture = picture_size(row, fields);
    if (parsed.pivot) {
        const Pivot& p = *parsed.pivot;
        // For a picture 32 wide, x may run from -32 to 64, both included. The limits are computed
        // in double, where neither negating nor doubling the size can overflow.
        const bool near = std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -static_cast<double>(picture.width) &&
                          p.x <= 2.0 * picture.width && p.y >= -static_cast<double>(picture.height) && p.y <= 2.0 * picture.height;
        if (near)
            fields.pivot = p;
        else
            report(problems, parsed.pivot_field,
                   quoted(parsed.pivot_field) + ": further outside the picture than its own size");
    }
    if (parsed.ms) {
        if (*parsed.ms >= 1 && *parsed.ms <= max_frame_ms)
            fields.ms = parsed.ms;
        else
            report(problems, key_ms, "ms=" + std::to_string(*parsed.ms) + ": a frame time is 1 to 3600000 ms");
    }
    if (parsed.nine) {
        const Insets& n = *parsed.nine;
        // Opposite insets may meet but not overlap: in a width of 32, left 10 and right 22 fit,
        // leaving no middle, while 10 and 23 do not.
        const bool fits = n.left >= 0 && n.top >= 0 && n.right >= 0 && n.bottom >= 0 &&
                          std::int64_t{n.left} + n.right <= picture.width &&
                          std::int64_t{n.top} + n.bottom <= picture.height;
        if (fits)
            fields.nine = n;
        else
            report(problems, parsed.nine_field, quoted(parsed.nine_field) + ": the insets do not fit in the picture");
    }
}

Fields read_fields(const Row& row, std::vector<FieldProblem>* problems) {
    Fields fields;
    read_fields(row, fields, problems);
    return fields;
}

// Appends to a row that already has its eight columns, which is why each field starts with a
// separator. The order is fixed and unset fields write nothing. Bounds are not checked here, so
// values that read_fields would refuse are written as they are.
void write_fields(const Fields& fields, std::string& out) {
    const auto numbers = [&out](std::string_view key, std::initializer_list<std::int32_t> values) {
        out += separator;
        out += key;
        out += field_equals;
        bool first = true;
        for (const std::int32_t v : values) {
            if (!first) out += ' ';
            first = false;
            out += std::to_string(v);
        }
    };
    if (fields.src) numbers(key_src, {fields.src->x, fields.src->y, fields.src->width, fields.src->height});
    if (fields.pivot) {
        out += separator;
        out += key_pivot;
        out += field_equals;
        // The shortest text that reads back to the same float, so writing and reading a pivot
        // again does not shift it.
        append_shortest(fields.pivot->x, out);
        out += ' ';
        append_shortest(fields.pivot->y, out);
    }
    if (fields.ms) numbers(key_ms, {*fields.ms});
    if (fields.nine) numbers(key_nine, {fields.nine->left, fields.nine->top, fields.nine->right, fields.nine->bottom});
}

}  // namespace atlas::format
