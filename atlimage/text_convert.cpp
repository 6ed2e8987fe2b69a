#include "atlimage/text_convert.h"

#include "atlimage/platform/stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace atlas::detail {
namespace {

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Value of `c` as a digit of `base` (2, 10 or 16); -1 when it is none.
int digit_value(char c, unsigned base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

std::size_t skip_number_blanks(std::string_view text, std::size_t i) {
    while (i < text.size() && is_number_blank(text[i])) ++i;
    return i;
}

// The decimal exponent of the leading significant digit of a decimal number already
// known to be well formed: "123" gives 2, "0.05" gives -2, "1e5" gives 5. Saturates far
// beyond the double range. Only its sign is used, to tell overflow from underflow.
std::int64_t leading_exponent(std::string_view integer, std::string_view fraction, std::string_view exponent) {
    std::int64_t magnitude = 0;
    const auto first_int = integer.find_first_not_of('0');
    if (first_int != std::string_view::npos) {
        magnitude = static_cast<std::int64_t>(integer.size() - first_int) - 1;
    } else {
        const auto first_frac = fraction.find_first_not_of('0');
        if (first_frac == std::string_view::npos) return std::numeric_limits<std::int32_t>::min();  // zero
        magnitude = -static_cast<std::int64_t>(first_frac) - 1;
    }
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
    std::int64_t power = 0;
    for (; i < exponent.size(); ++i) power = std::min<std::int64_t>(power * 10 + (exponent[i] - '0'), 1'000'000'000);
    // Both terms are bounded by the text's length and 1e9, so the sum cannot overflow.
    return magnitude + (negative ? -power : power);
}

// Where the parts of an integer column's number stand.
struct IntegerScan {
    bool negative = false;
    unsigned base = 10;
    std::size_t digits_start = 0;
    std::size_t end = 0;  // one past the last digit
};

IntegerScan scan_integer(std::string_view text) {
    IntegerScan scan;
    std::size_t i = skip_number_blanks(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) scan.negative = text[i++] == '-';
    if (i < text.size() && text[i] == '%') {
        scan.base = 2;
        ++i;
    } else if (i < text.size() && text[i] == '$') {
        scan.base = 16;
        ++i;
    }
    scan.digits_start = i;
    while (i < text.size() && digit_value(text[i], scan.base) >= 0) ++i;
    scan.end = i;
    return scan;
}

// Where the parts of a real column's number stand.
struct RealScan {
    bool negative = false;
    std::size_t number_start = 0;  // after blanks and sign
    std::string_view integer, fraction, exponent;
    std::size_t end = 0;  // one past the number; meaningful only when it has digits
    bool has_digits() const { return !integer.empty() || !fraction.empty(); }
};

RealScan scan_real(std::string_view text) {
    RealScan scan;
    std::size_t i = skip_number_blanks(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) scan.negative = text[i++] == '-';
    scan.number_start = i;
    while (i < text.size() && is_decimal_digit(text[i])) ++i;
    scan.integer = text.substr(scan.number_start, i - scan.number_start);
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && is_decimal_digit(text[j])) ++j;
        scan.fraction = text.substr(i + 1, j - i - 1);
        i = j;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t digits_start = j;
        while (j < text.size() && is_decimal_digit(text[j])) ++j;
        if (j > digits_start) {  // an "e" without digits is not part of the number
            scan.exponent = text.substr(i + 1, j - i - 1);
            i = j;
        }
    }
    scan.end = i;
    return scan;
}

}  // namespace

namespace {

inline std::int32_t integer_value(std::string_view text, const IntegerScan& scan) {
    std::uint32_t value = 0;
    for (std::size_t i = scan.digits_start; i < scan.end; ++i)
        value = value * scan.base + static_cast<std::uint32_t>(digit_value(text[i], scan.base));
    if (scan.negative) value = 0u - value;
    return static_cast<std::int32_t>(value);  // modular since C++20
}

inline float real_value(std::string_view text, const RealScan& scan) {
    if (!scan.has_digits()) return 0.0f;  // "", ".", "-", "inf", "nan"
    // The scanned text is plain decimal without a sign, which from_chars reads exactly
    // like strtod in the C locale, without reading the locale.
    double value = 0.0;
    const auto result =
        std::from_chars(text.data() + scan.number_start, text.data() + scan.end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = leading_exponent(scan.integer, scan.fraction, scan.exponent) >= 0 ? std::numeric_limits<double>::infinity()
                                                                                 : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return narrow_to_float(scan.negative ? -value : value);
}

}  // namespace

std::int32_t text_to_int(std::string_view text) { return integer_value(text, scan_integer(text)); }

std::int32_t text_to_int(std::string_view text, bool& whole) {
    const IntegerScan scan = scan_integer(text);
    whole = scan.end > scan.digits_start && scan.end == text.size();
    return integer_value(text, scan);
}

std::size_t integer_text_length(std::string_view text) {
    const IntegerScan scan = scan_integer(text);
    return scan.end > scan.digits_start ? scan.end : 0;
}

float text_to_float(std::string_view text) { return real_value(text, scan_real(text)); }

float text_to_float(std::string_view text, bool& whole) {
    const RealScan scan = scan_real(text);
    whole = scan.has_digits() && scan.end == text.size();
    return real_value(text, scan);
}

std::size_t real_text_length(std::string_view text) {
    const RealScan scan = scan_real(text);
    return scan.has_digits() ? scan.end : 0;
}

float narrow_to_float(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: from here on IEEE
    // rounding gives infinity (the tie goes to the even neighbour, the infinity).
    constexpr double overflow_threshold = largest + 0x1p103;
    const double magnitude = std::fabs(value);
    if (std::isnan(value) || magnitude <= largest) return static_cast<float>(value);
    const float narrowed = magnitude < overflow_threshold ? std::numeric_limits<float>::max()
                                                          : std::numeric_limits<float>::infinity();
    return value < 0.0 ? -narrowed : narrowed;
}

std::int32_t trunc_to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::string_view cut_field(std::string_view& line, std::string_view separator) {
    const auto position = line.find(separator);
    if (position == std::string_view::npos) {
        const std::string_view field = line;
        line.remove_prefix(line.size());
        return field;
    }
    const std::string_view field = line.substr(0, position);
    line.remove_prefix(position + separator.size());
    return field;
}

std::string companion_image_path(std::string_view description_path) {
    std::string path(description_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return gfx::strip_extension(path) + ".png";
}

}  // namespace atlas::detail
