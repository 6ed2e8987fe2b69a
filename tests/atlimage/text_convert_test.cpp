// Conversions of description text, column cutting, NextPow2 and the companion path.
#include "atlimage/atl.h"
#include "atlimage/text_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using atlas::detail::text_to_float;
using atlas::detail::text_to_int;

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(TextToInt, FollowsTheColumnRules) {
    struct Case {
        std::string text;
        std::int32_t want;
    };
    const Case cases[] = {
        {" 12", 12},
        {"7px", 7},
        {"-3", -3},
        {"+5", 5},
        {"$1F", 31},
        {"$1f", 31},
        {"%101", 5},
        {"-$10", -16},
        {"-%11", -3},
        {"", 0},
        {"abc", 0},
        {"$", 0},
        {"%", 0},
        {"$G1", 0},
        {"%2", 0},
        {"%1012", 5},       // stops at the first non-binary digit
        {"0x10", 0},        // no C-style prefix
        {"12 34", 12},
        {"- 5", 0},         // the sign must touch the digits
        {"+-5", 0},
        {std::string("\t\n\v\f\r 9"), 9},
        {"\xA0" "9", 0},    // a no-break space is not skipped
        {"4294967297", 1},  // 2^32 + 1 wraps to 1
        {"2147483647", int_max},
        {"2147483648", int_min},
        {"-2147483648", int_min},
        {"99999999999", static_cast<std::int32_t>(99999999999LL % 4294967296LL)},
        {"$FFFFFFFF", -1},
        {"$100000001", 1},
        {"%11111111111111111111111111111111", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.want) << "text '" << c.text << "'";
}

TEST(TextToFloat, ReadsDecimalTextOnly) {
    struct Case {
        std::string text;
        float want;
    };
    const Case cases[] = {
        {"98", 98.0f},
        {" 12.5", 12.5f},
        {"", 0.0f},
        {"-3.5", -3.5f},
        {"+4", 4.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {".", 0.0f},
        {"-", 0.0f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {"2.5e+1", 25.0f},
        {"2e", 2.0f},    // an exponent needs digits
        {"2e+", 2.0f},
        {"7px", 7.0f},
        {"1,5", 1.0f},
        {std::string("\t\n\v\f\r 2.5"), 2.5f},
        {"inf", 0.0f},   // the C library's extra forms are not decimal text
        {"-infinity", 0.0f},
        {"nan", 0.0f},
        {"0x1p3", 0.0f},
        {"0.1", 0.1f},
        {"1e999", inf},
        {"-1e999", -inf},
        {"3.40282356e38", std::numeric_limits<float>::max()},  // below the halfway point to 2^128
        {"3.4028236e38", inf},                                 // above it
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_float(c.text), c.want) << "text '" << c.text << "'";
}

TEST(TextToFloat, TinyValuesBecomeSignedZeros) {
    EXPECT_EQ(text_to_float("1e-999"), 0.0f);
    EXPECT_FALSE(std::signbit(text_to_float("1e-999")));
    EXPECT_TRUE(std::signbit(text_to_float("-1e-999")));
    EXPECT_TRUE(std::signbit(text_to_float("-0")));
    // Zeros with huge exponents are still zero, not out of range.
    EXPECT_EQ(text_to_float("0.000e99999"), 0.0f);
}

// The text is rounded to double first and only then to float. 1 + 2^-24 lies halfway
// between two floats; text a hair above it rounds to that halfway double, whose tie
// then goes to the even float 1, where rounding straight to float would give 1 + 2^-23.
TEST(TextToFloat, RoundsThroughDouble) {
    const char* text = "1.0000000596046448";
    EXPECT_EQ(text_to_float(text), 1.0f);
    EXPECT_EQ(text_to_float(text), static_cast<float>(std::strtod(text, nullptr)));
    EXPECT_NE(std::strtof(text, nullptr), 1.0f);  // the direct route differs
}

TEST(TextToFloat, ManyDigitsStayExact) {
    const std::string digits = "0." + std::string(400, '0') + "1e405";
    EXPECT_EQ(text_to_float(digits), 10000.0f);
    EXPECT_EQ(text_to_float(std::string(500, '9')), inf);
}

TEST(TruncToInt, TruncatesTowardZeroAndSaturates) {
    const struct {
        double value;
        std::int32_t want;
    } cases[] = {
        {12.7, 12},
        {-3.5, -3},
        {-0.9, 0},
        {2147483647.9, int_max},
        {3e9, int_max},
        {-2147483648.9, int_min},
        {-3e9, int_min},
        {std::numeric_limits<double>::infinity(), int_max},
        {-std::numeric_limits<double>::infinity(), int_min},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(atlas::detail::trunc_to_int(c.value), c.want) << "value " << c.value;
}

// CutField and the loader's view-based cutter follow one rule; one table checks both.
TEST(CutField, CutsTheTextBeforeTheFirstSeparator) {
    struct Case {
        std::string line, separator, field, rest;
    };
    const Case cases[] = {
        {"a, b", ", ", "a", "b"},
        {"b", ", ", "b", ""},
        {"", ", ", "", ""},
        {"x,y", ", ", "x,y", ""},
        {"#frames: 21", "#frames: ", "", "21"},
        {"a, , b", ", ", "a", ", b"},
        {"a,  b", ", ", "a", " b"},
        {", a", ", ", "", "a"},
        {"a, ", ", ", "a", ""},
        {"abc", "", "", "abc"},  // an empty separator is found at once
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(atlas::TAtl::CutField(line, c.separator), c.field) << "line '" << c.line << "'";
        EXPECT_EQ(line, c.rest) << "line '" << c.line << "'";

        std::string_view view = c.line;
        EXPECT_EQ(atlas::detail::cut_field(view, c.separator), c.field) << "view of '" << c.line << "'";
        EXPECT_EQ(view, c.rest) << "view of '" << c.line << "'";
    }
}

TEST(CutField, CutsEightColumnsOfARowInTurn) {
    std::string line = "name, 1, 2, 3, 4, 5, g, 6, extra, more";
    const char* want[] = {"name", "1", "2", "3", "4", "5", "g", "6"};
    for (const char* column : want) EXPECT_EQ(atlas::TAtl::CutField(line, ", "), column);
    EXPECT_EQ(line, "extra, more");
}

TEST(NextPow2, GivesTheSmallestPowerOfTwoNotBelowN) {
    const struct {
        std::int32_t n;
        float want;
    } cases[] = {
        {0, 1.0f},       {1, 1.0f},         {2, 2.0f},
        {3, 4.0f},       {64, 64.0f},       {65, 128.0f},
        {300, 512.0f},   {512, 512.0f},     {513, 1024.0f},
        {-5, 1.0f},      {int_min, 1.0f},   {1 << 30, 1073741824.0f},
        {(1 << 30) + 1, 2147483648.0f},     {int_max, 2147483648.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(atlas::TAtl::NextPow2(c.n), c.want) << "n " << c.n;
}

TEST(CompanionImagePath, ReplacesTheExtensionWithPng) {
    const struct {
        const char* description;
        const char* image;
    } cases[] = {
        {"incbin::nGFX/atlone.atl", "incbin::nGFX/atlone.png"},
        {"sheets/big", "sheets/big.png"},
        {"old.sheets/big", "old.sheets/big.png"},
        {"sheets\\big.atl", "sheets/big.png"},
        {"old.sheets\\big", "old.sheets/big.png"},  // the backslash is a "/" before the test
        {"a.b.atl", "a.b.png"},
        {"big.", "big.png"},
        {"", ".png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atlas::detail::companion_image_path(c.description), c.image) << "path '" << c.description << "'";
}

// The lengths say where the number a conversion reads ends, which tools use to tell
// "7px" (a number with text after it) from "7" and from "px".
TEST(TextLength, CoversBlanksSignPrefixAndDigitsOnly) {
    const struct {
        const char* text;
        std::size_t integer, real;
    } cases[] = {
        {"12", 2, 2},        {" 12", 3, 3},     {"7px", 1, 1},    {"-3", 2, 2},     {"$1F", 3, 0},
        {"%102", 3, 0},      {"abc", 0, 0},     {"", 0, 0},       {"+", 0, 0},      {"$", 0, 0},
        {"12.5", 2, 4},      {".5", 0, 2},      {"5.", 1, 2},     {".", 0, 0},      {"1e5x", 1, 3},
        {"1e", 1, 1},        {"1e+", 1, 1},     {"inf", 0, 0},    {"0x1p3", 1, 1},  {"\t-2.5e-1 ", 3, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(atlas::detail::integer_text_length(c.text), c.integer) << "integer '" << c.text << "'";
        EXPECT_EQ(atlas::detail::real_text_length(c.text), c.real) << "real '" << c.text << "'";
    }
}

}  // namespace
