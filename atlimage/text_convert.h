// Text conversions of the atlas description reader.
//
// Every function here works on views and allocates nothing except
// companion_image_path, so the loader can run them once per column of every row.
//
// Characters are bytes, one character per byte (0..255, as ISO 8859-1); nothing here
// knows of byte-order marks or multi-byte encodings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace atlas::detail {

// True for the six codes that the numeric conversions skip in front of a number:
// blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_number_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Integer column text to a 32-bit integer:
//   leading number blanks skipped; one optional "+" or "-"; then "%" for base-2 digits,
//   "$" for base-16 digits (either case), otherwise base-10 digits; digits are taken up
//   to the first character that is not a digit of the base and the rest is ignored;
//   no digits give 0; a "-" negates.
// The arithmetic is 32-bit two's complement and wraps on overflow ("4294967297" gives 1,
// "2147483648" gives -2147483648); it is done in unsigned arithmetic, so overflow is
// never undefined behaviour.
std::int32_t text_to_int(std::string_view text);
// How many characters at the front of `text` text_to_int reads (blanks, sign, prefix
// and digits); 0 when it finds no digits.
std::size_t integer_text_length(std::string_view text);
// text_to_int, and in `whole` whether the number is all of `text` (it has digits and
// nothing follows them), from one scan.
std::int32_t text_to_int(std::string_view text, bool& whole);

// Real column text to a 32-bit float, in the manner of atof on decimal text:
//   leading number blanks skipped; an optional sign; digits with an optional "." and
//   fraction (".5" and "5." both count, "." alone does not); an optional exponent
//   "e"/"E", optional sign, at least one digit (an "e" without digits is not part of
//   the number). Conversion stops at the first character that does not fit; no
//   digits give 0.
// Only decimal text is a number here: the "inf", "nan" and hexadecimal ("0x1p3") forms
// that the C library's atof also accepts give 0 ("0x1p3" reads as its leading "0").
// The text is converted in double precision (correctly rounded, independent of the C
// locale) and then narrowed to float by IEEE round-to-nearest: values beyond the float
// range become infinities, never undefined behaviour; text beyond the double range
// gives an infinity (too large) or a zero of the same sign (too small), as atof does.
float text_to_float(std::string_view text);
// How many characters at the front of `text` text_to_float reads; 0 when it finds no
// digits.
std::size_t real_text_length(std::string_view text);
// text_to_float, and in `whole` whether the number is all of `text`, from one scan.
float text_to_float(std::string_view text, bool& whole);

// Narrows a double to the nearest float as IEEE 754 does (ties to even), giving the
// signed infinity for magnitudes that round beyond the largest float.
float narrow_to_float(double value);

// Truncates toward zero to a 32-bit integer, saturating at the ends of the range;
// NaN gives 0. Used wherever a real becomes an integer, so that out-of-range reals
// from a crafted description never make the conversion undefined.
std::int32_t trunc_to_int(double value);

// Cuts the text before the first `separator` off the front of `line` and returns it,
// removing the separator too; without a separator, returns all of `line` and leaves it
// empty. The same rule as TAtl::CutField, on views: the result points into the text
// that `line` viewed.
std::string_view cut_field(std::string_view& line, std::string_view separator);

// The path of the companion image of a description: backslashes become "/", the
// extension (the text from the last "." with no "/" after it) is dropped and ".png"
// appended. "sheets\big.atl" gives "sheets/big.png", "old.sheets/big" gives
// "old.sheets/big.png".
std::string companion_image_path(std::string_view description_path);

}  // namespace atlas::detail
