// The glyph layout: every placed glyph with its point, advance and line, on an atlas
// that has only its size arrays (as a TAtl subclass drawing its own way may), and the
// same points through TAtlImage::DrawText.
#include "atlimage/glyph_layout.h"

#include "atlimage/atl_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Placed {
    std::int32_t entry;
    float x, y;
    std::int32_t advance;
    std::size_t line;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << "(entry " << p.entry << " at " << p.x << ", " << p.y << ", advance " << p.advance << ", line "
               << p.line << ")";
}

// Entries: 0 blank 8 x 12 advance 4; 1 'A' 16 x 12 advance 9; 2 'B' 8 x 12 advance 11;
// 3 'C' 5 x 20 advance 0. Font frames: 0 (code 32) blank, 33 'A', 34 'B', 35 'C', 36 'D'
// an entry beyond the arrays; frames 1 to 32 are unfilled (entry 0), 'E' has no frame.
class GlyphLayout : public ::testing::Test {
protected:
    void SetUp() override {
        atl.widths = {8, 16, 8, 5};
        atl.heights = {12, 12, 12, 20};
        atl.charWidths = {4, 9, 11, 0};
        font.assign(37, 0);
        font[33] = 1;
        font[34] = 2;
        font[35] = 3;
        font[36] = 99;
    }
    std::vector<Placed> layout(const atlas::FrameList& frames, std::u16string_view text, float x, float y, float gap,
                               std::int32_t fixed) {
        std::vector<Placed> placed;
        atlas::for_each_glyph(atl, frames, text, x, y, gap, fixed, [&](const atlas::PlacedGlyph& g) {
            EXPECT_EQ(g.width, atl.widths[static_cast<std::size_t>(g.entry)]);
            EXPECT_EQ(g.height, atl.heights[static_cast<std::size_t>(g.entry)]);
            placed.push_back({g.entry, g.x, g.y, g.advance, g.line});
        });
        return placed;
    }
    atlas::TAtl atl;
    atlas::FrameList font;
};

TEST_F(GlyphLayout, PlacesEachGlyphByTheFontRules) {
    const struct {
        const char* label;
        std::u16string text;
        float gap;
        std::int32_t fixed;
        std::vector<Placed> want;  // from the pen (100, 50)
    } cases[] = {
        {"fixed: cell plus gap", u"AB", 2, 1, {{1, 100, 50, 16, 0}, {2, 118, 50, 8, 0}}},
        // A sits 3 left of the pen ((16 - 9) / 2), B 1 right of it ((8 - 11) / 2 is -1).
        {"proportional: shifted by half the spare width", u"AB", 1.5f, 0, {{1, 97, 50, 9, 0}, {2, 111.5f, 50, 11, 0}}},
        {"code 10: back to x, one line (frame 0's height) down", u"A\n\nB", 0, 1,
         {{1, 100, 50, 16, 0}, {2, 100, 74, 8, 2}}},
        {"codes without a glyph: no glyph, no advance, no gap", u"A\r\x1f" u"E\xffff" u"B", 2, 1,
         {{1, 100, 50, 16, 0}, {2, 118, 50, 8, 0}}},
        {"an unfilled slot draws entry 0", u"!", 0, 0, {{0, 98, 50, 4, 0}}},
        {"a slot naming no entry is skipped", u"ADB", 0, 1, {{1, 100, 50, 16, 0}, {2, 116, 50, 8, 0}}},
        {"a glyph without advance leaves the pen", u"CA", 0, 0, {{3, 98, 50, 0, 0}, {1, 97, 50, 9, 0}}},
        {"empty text", u"", 5, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(layout(font, c.text, 100, 50, c.gap, c.fixed), c.want);
    }
}

// Without a drawable frame 0 the line height is 0: lines still count, the pen stays on y.
TEST_F(GlyphLayout, AFontWithoutFrameZeroKeepsCountingLines) {
    atlas::FrameList broken = font;
    broken[0] = 99;
    EXPECT_EQ(atlas::glyph_line_height(atl, broken), 0);
    EXPECT_EQ(atlas::glyph_line_height(atl, font), 12);
    EXPECT_EQ(atlas::glyph_line_height(atl, atlas::FrameList{}), 0);
    EXPECT_EQ(layout(broken, u"A\nA", 10, 20, 0, 1), (std::vector<Placed>{{1, 10, 20, 16, 0}, {1, 10, 20, 16, 1}}));
}

TEST_F(GlyphLayout, FrameEntryRefusesWhatCannotBeDrawn) {
    const struct {
        std::int64_t frame;
        std::int32_t entry;
    } cases[] = {{0, 0}, {33, 1}, {35, 3}, {36, -1}, {37, -1}, {-1, -1}, {std::int64_t{1} << 40, -1}};
    for (const auto& c : cases) EXPECT_EQ(atlas::frame_entry(atl, font, c.frame), c.entry) << "frame " << c.frame;
    atlas::FrameList negative{-5};
    EXPECT_EQ(atlas::frame_entry(atl, negative, 0), -1);
}

// TAtlImage draws at the points the layout gives, its handle on top; a renderer of its
// own that draws at those points draws the same text.
class RecordingAtl : public atlas::TAtl {
public:
    void DrawEntry(float x, float y, std::int32_t entry, float handleX, float handleY) override {
        calls.push_back({entry, x - handleX, y - handleY, 0, 0});
    }
    std::vector<Placed> calls;
};

TEST(GlyphLayoutDrawn, DrawTextDrawsAtTheLaidOutPoints) {
    auto atl = std::make_shared<RecordingAtl>();
    atl->widths = {8, 16, 9};
    atl->heights = {12, 12, 13};
    atl->charWidths = {4, 9, 6};
    atl->groups["font"] = std::make_shared<atlas::FrameList>(atlas::FrameList{0, 1, 2});  // ' ', '!', '"'
    const auto image = atlas::TAtlImage::Create(atl, "font");
    for (const std::int32_t mid_handle : {0, 1}) {
        for (const std::int32_t fixed : {0, 1}) {
            SCOPED_TRACE("midHandle " + std::to_string(mid_handle) + " fixed " + std::to_string(fixed));
            image->midHandle = mid_handle;
            atl->calls.clear();
            image->DrawText(u"!\" !\n\"!", 10.25f, 7, 0.75f, fixed);
            std::vector<Placed> want;
            atlas::for_each_glyph(*atl, *image->frames, u"!\" !\n\"!", 10.25f, 7, 0.75f, fixed,
                                  [&](const atlas::PlacedGlyph& g) {
                                      const float hx = mid_handle != 0 ? static_cast<float>(g.width / 2) : 0.0f;
                                      const float hy = mid_handle != 0 ? static_cast<float>(g.height / 2) : 0.0f;
                                      want.push_back({g.entry, g.x - hx, g.y - hy, 0, 0});
                                  });
            ASSERT_EQ(want.size(), 6u);
            EXPECT_EQ(atl->calls, want);
        }
    }
}

}  // namespace

namespace {

// ---- UTF-8, codes above U+FFFF, kerning, wrapping -------------------------------------------

TEST(Utf8Codes, DecodesWellFormedTextAndReplacesEveryMalformedSequence) {
    const struct {
        const char* label;
        std::string text;
        std::u32string codes;  // U+FFFD written as R below
    } cases[] = {
        {"ASCII", "Hi!", U"Hi!"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"a stray continuation byte", "a\x80z", U"a\uFFFDz"},
        // C0 is never a lead (its continuation byte is then a stray one); the longer
        // overlong forms are one bad sequence each.
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80x", U"\uFFFDx"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"lead bytes F5 to FF", "\xF5\xFF", U"\uFFFD\uFFFD"},
        {"cut short before another character", "\xE2\x82" "A", U"\uFFFDA"},
        {"cut short at the end", "A\xF0\x9F\x98", U"A\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        atlas::Utf8Codes codes(c.text);
        std::u32string got;
        for (char32_t code; codes.next(code);) got += code;
        EXPECT_EQ(got, c.codes);
    }
}

// A font as atlastool writes one: entry 0 an empty glyph in no group, which every
// unfilled frame draws (nothing, advance 0); then 4-pixel glyphs for space (32, 2
// wide), 'A', 'V', 'o', U+1F600, and U+FFFD (entry 6, not in the font at first).
class TextForms : public ::testing::Test {
protected:
    void SetUp() override {
        atl = std::make_shared<atlas::TAtl>();
        const char32_t codes[] = {0, U' ', U'A', U'V', U'o', U'\U0001F600', U'\uFFFD'};
        font = std::make_shared<atlas::FrameList>(0x1F600 - 32 + 1, 0);
        for (std::size_t e = 0; e < std::size(codes); ++e) {
            const std::int32_t size = codes[e] == 0 ? 0 : codes[e] == U' ' ? 2 : 4;
            atl->widths.push_back(size);
            atl->heights.push_back(codes[e] == 0 ? 0 : 10);
            atl->charWidths.push_back(size);
            if (codes[e] != 0 && codes[e] != U'\uFFFD') (*font)[codes[e] - 32] = static_cast<std::int32_t>(e);
        }
        atl->groups["font"] = font;
    }
    std::vector<std::pair<char32_t, float>> placed(std::string_view utf8, const atlas::TextStyle& style) {
        std::vector<std::pair<char32_t, float>> out;
        atlas::layout_glyphs(*atl, *font, atlas::Utf8Codes(utf8, atlas::replacement_for(*atl, *font)), 0, 0, style,
                             [&](const atlas::PlacedGlyph& g) {
                                 out.emplace_back(g.code, g.x + 100.0f * static_cast<float>(g.line));
                             });
        return out;
    }
    std::shared_ptr<atlas::TAtl> atl;
    std::shared_ptr<atlas::FrameList> font;
};

TEST_F(TextForms, Utf8DrawsCodePointsAndAFallbackForMalformedText) {
    using P = std::vector<std::pair<char32_t, float>>;
    EXPECT_EQ(placed("A\xF0\x9F\x98\x80V", {}), (P{{U'A', 0}, {U'\U0001F600', 4}, {U'V', 8}}));
    // No U+FFFD in this font: "?" instead, which it lacks too: the empty glyph.
    EXPECT_EQ(placed("A\xFFV", {}), (P{{U'A', 0}, {U'?', 4}, {U'V', 4}}));
    (*font)[0xFFFD - 32] = 6;
    EXPECT_EQ(placed("A\xFFV", {}), (P{{U'A', 0}, {U'\uFFFD', 4}, {U'V', 8}}));

    const auto image = atlas::TAtlImage::Create(atl, "font");
    EXPECT_EQ(image->TextWidth("A\xF0\x9F\x98\x80V", 1, 0), 15);
    EXPECT_EQ(image->TextWidth(u"AV", 1, 0), image->TextWidth("AV", 1, 0));
    EXPECT_EQ(image->TextHeight("A\nV\n"), 30);
}

TEST_F(TextForms, KerningMovesThePenBetweenPairsOnALine) {
    auto table = std::make_shared<atlas::KerningTable>();
    table->keys = {(std::uint64_t{U'A'} << 21) | U'V', (std::uint64_t{U'V'} << 21) | U'o'};
    table->adjustments = {-2, -1};
    atlas::TextStyle kerned;
    kerned.kerning = table.get();
    using P = std::vector<std::pair<char32_t, float>>;
    EXPECT_EQ(placed("AVo", kerned), (P{{U'A', 0}, {U'V', 2}, {U'o', 5}}));
    EXPECT_EQ(placed("AVo", {}), (P{{U'A', 0}, {U'V', 4}, {U'o', 8}}));
    // Not across a line break, nor across a code the font lacks.
    EXPECT_EQ(placed("A\nV", kerned), (P{{U'A', 0}, {U'V', 100}}));
    EXPECT_EQ(placed("A#V", kerned), (P{{U'A', 0}, {U'#', 4}, {U'V', 4}}));

    atl->kerning["font"] = table;
    const auto image = atlas::TAtlImage::Create(atl, "font");
    ASSERT_EQ(image->kerning, table);
    EXPECT_EQ(image->TextWidth("AVo", 0, 0), 9);
    EXPECT_EQ(image->TextWidth(u"AVo", 0, 0), 9);
}

TEST_F(TextForms, WrappingBreaksAtBlanksBeforeTheWidthIsPassed) {
    atlas::TextStyle wrapped;
    wrapped.wrap_width = 20;
    using P = std::vector<std::pair<char32_t, float>>;
    // "AV AV AV": words of 8, blanks of 2: "AV AV" is 18 wide, a third word would pass 20.
    EXPECT_EQ(placed("AV AV AV", wrapped),
              (P{{U'A', 0}, {U'V', 4}, {U' ', 8}, {U'A', 10}, {U'V', 14}, {U'A', 100}, {U'V', 104}}));
    // A word wider than the width keeps a line of its own.
    EXPECT_EQ(placed("A AVAVAVAV", wrapped).back(), (std::pair<char32_t, float>{U'V', 128}));
    const auto image = atlas::TAtlImage::Create(atl, "font");
    EXPECT_EQ(image->TextHeight("AV AV AV", 0, 0, 20), 20);
    EXPECT_EQ(image->TextWidth("AV AV AV", 0, 0, 20), 18);
    EXPECT_EQ(image->TextHeight("AV AV AV"), 10);
}

}  // namespace
