// TAtlImage: frames, handles, glyph placement and text measures. Most cases run on an
// atlas whose DrawEntry records its calls, so each check sees exactly the point, entry
// and handle that the image passed; one case draws through a loaded atlas.
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/renderer.h"
#include "tests/support/recording_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Call {
    float x, y;
    std::int32_t entry;
    float hx, hy;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "(" << c.x << ", " << c.y << ", entry " << c.entry << ", handle " << c.hx << ", " << c.hy << ")";
}

class SpyAtl : public atlas::TAtl {
public:
    void DrawEntry(float x, float y, std::int32_t entry, float handleX, float handleY) override {
        calls.push_back({x, y, entry, handleX, handleY});
    }
    std::vector<Call> calls;
};

// Entries: cell width, cell height, advance. The font's glyphs differ from their cells;
// entry 4 is the odd 33 x 15 cell, entry 5 is taller than the line.
struct EntrySize {
    std::int32_t w, h, charW;
};
constexpr EntrySize entry_sizes[] = {
    {8, 12, 4},     // 0: blank, font frame 0 (code 32): the line height is 12
    {16, 12, 9},    // 1: 'A'
    {16, 12, 9},    // 2: 'B'
    {8, 12, 11},    // 3: 'C', advance wider than its cell
    {33, 15, 33},   // 4: 'D'
    {16, 40, 16},   // 5: 'E', taller than the line
    {4, 12, 0},     // 6: 'F', no advance
    {12, 12, 10},   // 7: 'G'
    {1, 1, 1},      // 8: 'H'
    {98, 78, 0},    // 9: ship frame 0
    {33, 15, 0},    // 10: ship frame 1
    {64, 64, 0},    // 11: ship frame 2
    {-3, 7, 0},     // 12: a negative width from a crafted row
};

std::shared_ptr<SpyAtl> make_spy_atlas() {
    auto atl = std::make_shared<SpyAtl>();
    for (const auto& s : entry_sizes) {
        atl->widths.push_back(s.w);
        atl->heights.push_back(s.h);
        atl->charWidths.push_back(s.charW);
    }
    auto font = std::make_shared<atlas::FrameList>(41, 0);  // codes 33..64 are gaps: entry 0
    for (int glyph = 0; glyph < 8; ++glyph) (*font)[static_cast<std::size_t>(33 + glyph)] = 1 + glyph;  // 'A'..'H'
    atl->groups["font"] = font;
    atl->groups["ship"] = std::make_shared<atlas::FrameList>(atlas::FrameList{9, 10, 11});
    atl->groups["quad"] = std::make_shared<atlas::FrameList>(atlas::FrameList{1, 2, 3, 4});
    atl->groups["single"] = std::make_shared<atlas::FrameList>(atlas::FrameList{11});
    atl->groups["gappy"] = std::make_shared<atlas::FrameList>(atlas::FrameList{10, 0, 11});
    atl->groups["negative"] = std::make_shared<atlas::FrameList>(atlas::FrameList{12});
    atl->groups["broken"] = std::make_shared<atlas::FrameList>(atlas::FrameList{99, 1});
    return atl;
}

class AtlImage : public ::testing::Test {
protected:
    std::shared_ptr<atlas::TAtlImage> image(const std::string& group, std::int32_t mid_handle = 0) {
        auto img = atlas::TAtlImage::Create(atl, group);
        img->midHandle = mid_handle;
        return img;
    }
    std::vector<Call> drawn_text(const std::u16string& text, float x, float y, float gap, std::int32_t fixed,
                                 std::int32_t mid_handle = 0) {
        atl->calls.clear();
        image("font", mid_handle)->DrawText(text, x, y, gap, fixed);
        return atl->calls;
    }
    std::shared_ptr<SpyAtl> atl = make_spy_atlas();
};

TEST_F(AtlImage, CreateSharesTheGroupsFrameList) {
    const struct {
        const char* group;
        std::int32_t last_frame;
    } cases[] = {{"quad", 3}, {"ship", 2}, {"single", 0}, {"font", 40}, {"missing", -1}, {"Ship", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const auto img = atlas::TAtlImage::Create(atl, c.group);
        EXPECT_EQ(img->atlas, atl);
        EXPECT_EQ(img->lastFrame, c.last_frame);
        EXPECT_EQ(img->midHandle, 1);
        EXPECT_EQ(img->frames.get(), atl->FramesOf(c.group).get());
        if (c.last_frame >= 0) EXPECT_EQ(img->frames.get(), atl->groups.at(c.group).get());
        else EXPECT_TRUE(img->frames->empty());
    }
}

TEST_F(AtlImage, DrawPassesTheEntryAndItsHalvedHandle) {
    const struct {
        const char* group;
        std::int32_t mid_handle, frame;
        Call want;
    } cases[] = {
        {"ship", 1, 0, {12.5f, -3, 9, 49, 39}},
        {"ship", 1, 1, {12.5f, -3, 10, 16, 7}},  // 33 x 15 loses the half pixels
        {"ship", 7, 2, {12.5f, -3, 11, 32, 32}},  // any non-zero flag centres
        {"ship", 0, 0, {12.5f, -3, 9, 0, 0}},
        {"ship", 0, 1, {12.5f, -3, 10, 0, 0}},
        {"gappy", 1, 1, {12.5f, -3, 0, 4, 6}},    // an unfilled slot selects entry 0
        {"gappy", 1, 2, {12.5f, -3, 11, 32, 32}},
        {"negative", 1, 0, {12.5f, -3, 12, -1, 3}},  // halving truncates toward zero
    };
    for (const auto& c : cases) {
        atl->calls.clear();
        image(c.group, c.mid_handle)->Draw(12.5f, -3, c.frame);
        ASSERT_EQ(atl->calls.size(), 1u) << c.group << " frame " << c.frame;
        EXPECT_EQ(atl->calls[0], c.want) << c.group << " frame " << c.frame << " midHandle " << c.mid_handle;
    }
}

TEST_F(AtlImage, DrawOutsideTheFramesDrawsNothing) {
    const auto ship = image("ship", 1);
    for (const std::int32_t frame : {-1, 3, 41, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()})
        ship->Draw(0, 0, frame);
    image("missing", 1)->Draw(0, 0, 0);
    image("broken", 1)->Draw(0, 0, 0);  // the list names an entry beyond the atlas's arrays
    EXPECT_TRUE(atl->calls.empty());
    image("broken", 1)->Draw(0, 0, 1);  // its other frame is fine
    EXPECT_EQ(atl->calls.size(), 1u);
}

TEST_F(AtlImage, FixedPlacementAdvancesByCellPlusGap) {
    EXPECT_EQ(drawn_text(u"AB", 100, 50, 2, 1), (std::vector<Call>{{100, 50, 1, 0, 0}, {118, 50, 2, 0, 0}}));
    EXPECT_EQ(image("font")->TextWidth(u"AB", 2, 1), 36);
    // Centred cells: the first one is centred on the start point.
    EXPECT_EQ(drawn_text(u"AD", 100, 50, 0, 1, 1), (std::vector<Call>{{100, 50, 1, 8, 6}, {116, 50, 4, 16, 7}}));
}

TEST_F(AtlImage, ProportionalPlacementShiftsByHalfTheSpareWidth) {
    // A: cell 16, advance 9, drawn 3 left of the pen. C: cell 8, advance 11, drawn 1
    // right of it ((8 - 11) / 2 truncates to -1).
    EXPECT_EQ(drawn_text(u"AC", 100, 50, 1.5f, 0), (std::vector<Call>{{97, 50, 1, 0, 0}, {111.5f, 50, 3, 0, 0}}));
    EXPECT_EQ(image("font")->TextWidth(u"AC", 1.5f, 0), 22);  // 10.5 -> 10, then 22.5 -> 22
    // With centred cells the same shifted point becomes the centre.
    EXPECT_EQ(drawn_text(u"AC", 100, 50, 0, 0, 1), (std::vector<Call>{{97, 50, 1, 8, 6}, {110, 50, 3, 4, 6}}));
}

TEST_F(AtlImage, TextWidthTruncatesAtEveryGlyph) {
    // Gap 0.5, three glyphs of advance 10: the measure drops each half pixel (30) while
    // the pen moves by 31.5, as the fourth glyph shows (drawn 1 left of the pen).
    const auto font = image("font");
    EXPECT_EQ(font->TextWidth(u"GGG", 0.5f, 0), 30);
    const auto calls = drawn_text(u"GGGG", 100, 50, 0.5f, 0);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].x, 100 + 31.5f - 1);

    // Negative gaps: -2.5 -> -2, -4.5 -> -4 (toward zero), then 3.5 -> 3.
    EXPECT_EQ(font->TextWidth(u"FFG", -2.5f, 0), 3);
    // The running sum is truncated, not each advance: 7.5 -> 7, then 4.5 -> 4 (not 7 - 2).
    EXPECT_EQ(font->TextWidth(u"GF", -2.5f, 0), 4);
    EXPECT_EQ(font->TextWidth(u"FF", -2.5f, 0), 0);  // never below 0
    EXPECT_EQ(font->TextWidth(u"FF\nF", -2.5f, 0), 0);
    EXPECT_EQ(font->TextWidth(u"G", 1e30f, 1), std::numeric_limits<std::int32_t>::max());  // saturates
}

TEST_F(AtlImage, LineBreaksReturnToTheStartOneLineLower) {
    EXPECT_EQ(drawn_text(u"A\nBC", 100, 50, 2, 1),
              (std::vector<Call>{{100, 50, 1, 0, 0}, {100, 62, 2, 0, 0}, {118, 62, 3, 0, 0}}));
    // The line height is frame 0's even after a taller glyph.
    EXPECT_EQ(drawn_text(u"E\nA", -20, 0, 0, 1), (std::vector<Call>{{-20, 0, 5, 0, 0}, {-20, 12, 1, 0, 0}}));

    const struct {
        std::u16string text;
        std::int32_t width, height;
    } measures[] = {
        {u"A\nBC", 28, 24},  // 16 + 2 + 8 + 2 on the second line
        {u"AB\nA", 36, 24},  // the first line is the widest
        {u"AB\n", 36, 24},   // a final break adds a line and no width
        {u"\n\n", 0, 36},
        {u"", 0, 12},
        {u"E", 18, 12},
    };
    const auto font = image("font");
    for (const auto& m : measures) {
        EXPECT_EQ(font->TextWidth(m.text, 2, 1), m.width) << "text of " << m.text.size() << " units";
        EXPECT_EQ(font->TextHeight(m.text), m.height) << "text of " << m.text.size() << " units";
    }
    EXPECT_TRUE(drawn_text(u"", 0, 0, 0, 0).empty());
    EXPECT_TRUE(drawn_text(u"\n\n", 0, 0, 0, 0).empty());
}

// Code units outside the glyph range (other than 10) are skipped: nothing drawn, no
// advance, no gap, in DrawText and TextWidth alike.
TEST_F(AtlImage, CodeUnitsWithoutGlyphAreSkipped) {
    const auto plain = drawn_text(u"AB", 100, 50, 2, 0);
    const auto font = image("font");
    for (const char16_t code : {char16_t{0}, char16_t{13}, char16_t{31}, char16_t{73}, char16_t{0xD800}, char16_t{0xFFFF}}) {
        const std::u16string text = std::u16string(u"A") + code + u"B";
        EXPECT_EQ(drawn_text(text, 100, 50, 2, 0), plain) << "code " << static_cast<int>(code);
        EXPECT_EQ(font->TextWidth(text, 2, 0), font->TextWidth(u"AB", 2, 0)) << "code " << static_cast<int>(code);
        EXPECT_EQ(font->TextHeight(text), 12) << "code " << static_cast<int>(code);
    }
    // A code inside the range whose slot no row filled draws entry 0.
    EXPECT_EQ(drawn_text(u"!", 0, 0, 0, 1), (std::vector<Call>{{0, 0, 0, 0, 0}}));
}

// The pen is a 32-bit float: at 2^24 an advance of 1 is lost to rounding every time,
// where a wider pen would reach 2^24 + 2 by the third glyph.
TEST_F(AtlImage, PenStaysInSinglePrecision) {
    const auto calls = drawn_text(u"HHH", 16777216.0f, 0, 0, 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].x, 16777216.0f);
}

TEST_F(AtlImage, ImagesWithoutFramesOrAtlasDrawAndMeasureNothing) {
    std::vector<std::shared_ptr<atlas::TAtlImage>> images = {
        image("missing"), image("broken"), atlas::TAtlImage::Create(nullptr, "font"),
        std::make_shared<atlas::TAtlImage>(),
    };
    images.back()->frames = nullptr;  // even a cleared frame list is safe
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        auto& img = *images[i];
        img.Draw(0, 0, 0);
        img.DrawText(u" \n ", 0, 0, 1, 0);
        EXPECT_EQ(img.TextWidth(u" \n ", 1, 0), 0);
        EXPECT_EQ(img.TextHeight(u" \n "), 0);
    }
    EXPECT_EQ(atlas::TAtlImage::Create(nullptr, "font")->lastFrame, -1);
    EXPECT_TRUE(atl->calls.empty());
}

// Through a loaded atlas on the recording back-end: the glyphs land as quads of the
// right entries at the right places.
TEST(AtlImageDrawn, GlyphsBecomeQuadsOfTheirEntries) {
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    const auto atl = atl_test::load_description(
        "#frames: 4\n"
        "blank, 0, 0, 8, 12, 4, font, 0\n"
        "A, 8, 0, 16, 12, 9, font, 33\n"
        "B, 24, 0, 16, 12, 9, font, 34\n"
        "odd, 40, 0, 33, 15, 0, odd, 0\n",
        128, 32);
    ASSERT_TRUE(atl);
    auto font = atlas::TAtlImage::Create(atl, "font");
    font->midHandle = 0;
    font->DrawText(u"AB", 100, 50, 2, 1);
    atlas::TAtlImage::Create(atl, "odd")->Draw(200, 100, 0);

    const auto& quads = display.backend().quads;
    ASSERT_EQ(quads.size(), 3u);
    const struct {
        float left, top, right, bottom, u0, u1;
    } want[] = {
        {100, 50, 116, 62, 8.0f / 128, 24.0f / 128},
        {118, 50, 134, 62, 24.0f / 128, 40.0f / 128},
        {184, 93, 217, 108, 40.0f / 128, 73.0f / 128},  // centred with handle (16, 7)
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].corners[0].x, want[i].left);
        EXPECT_FLOAT_EQ(quads[i].corners[0].y, want[i].top);
        EXPECT_FLOAT_EQ(quads[i].corners[2].x, want[i].right);
        EXPECT_FLOAT_EQ(quads[i].corners[2].y, want[i].bottom);
        EXPECT_EQ(quads[i].corners[0].u, want[i].u0);
        EXPECT_EQ(quads[i].corners[2].u, want[i].u1);
        EXPECT_EQ(quads[i].texture, quads[0].texture);
    }
    EXPECT_EQ(display.backend().textures.size(), 1u);
}

// UTF-8 text on a renderer of the game's own: kerned, wrapped, a code point without a
// glyph skipped, under that renderer's colour, alpha and origin. The same vertices as
// the default renderer's DrawText under the same state, and nothing drawn there.
TEST(AtlImageDrawn, TextOnARendererOfItsOwnMatchesTheDefaultRenderersText) {
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    const auto atl = atl_test::load_description(
        "#frames: 4\n"
        "blank, 0, 0, 8, 12, 4, font, 0\n"
        "A, 8, 0, 16, 12, 9, font, 33\n"
        "V, 24, 0, 16, 12, 11, font, 54\n"
        "ya, 40, 0, 15, 12, 10, font, 1071\n"
        "#kern: font, 65, 86, -2\n",
        128, 32);
    ASSERT_TRUE(atl);
    auto font = atlas::TAtlImage::Create(atl, "font");
    font->midHandle = 0;
    ASSERT_TRUE(font->kerning);
    const std::string_view text = "AV \xD1\x8F\xE2\x80\x94" "A\nVA AV";  // U+044F, U+2014 (no glyph)

    auto own = std::make_shared<gfx::RecordingBackend>(gfx::FrameKind::opengl);
    gfx::RecordingBackend& recorded = *own;
    gfx::Renderer renderer(gfx::recording_opener(own));
    ASSERT_TRUE(renderer.open(gfx::DisplayMode{320, 200}));
    for (gfx::Renderer* r : {&renderer, &gfx::default_renderer()}) {
        r->set_colour(200, 100, 50);
        r->set_alpha(0.5f);
        r->set_origin(3, 4);
    }
    font->DrawText(renderer, text, 10, 20, 1, 0, 40);
    EXPECT_TRUE(display.backend().polygons.empty());
    font->DrawText(text, 10, 20, 1, 0, 40);
    gfx::default_renderer().reset_state();

    const auto& mine = recorded.polygons;
    const auto& reference = display.backend().polygons;
    ASSERT_EQ(mine.size(), 8u);  // lines "AV", "\u044FA", "VA", "AV": blanks at a wrap are dropped
    ASSERT_EQ(reference.size(), mine.size());
    for (std::size_t g = 0; g < mine.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(mine[g].count, reference[g].count);
        for (int i = 0; i < mine[g].count; ++i) {
            const gfx::Vertex& a = mine[g].vertices[i];
            const gfx::Vertex& b = reference[g].vertices[i];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.u, b.u);
            EXPECT_EQ(a.v, b.v);
            EXPECT_EQ((std::array{a.r, a.g, a.b, a.a}), (std::array<std::uint8_t, 4>{200, 100, 50, 128}));
        }
    }
    // Each cell is shifted left by half its spare width. "AV" closes up by the pair's 2
    // pixels: V's cell starts at 10 + 3 + (9 + 1) - 2 - 2, not 21.
    EXPECT_EQ(mine[0].vertices[0].x, 10.0f);
    EXPECT_EQ(mine[1].vertices[0].x, 19.0f);
    // The wrap starts the second line at the left, one line (12 px) lower.
    EXPECT_EQ(mine[2].vertices[0].x, 11.0f);
    EXPECT_EQ(mine[2].vertices[0].y, mine[0].vertices[0].y + 12.0f);
    EXPECT_EQ(mine[2].vertices[0].u, 40.0f / 128);
}

// Two glyph fonts that both reach U+FF01 (frame 65249): the second is as whole as the
// first, so both measure the full-width glyph and the blank.
TEST(AtlImageDrawn, FontsReachingTheTopOfTheCodeRangeMeasureEveryGlyph) {
    const auto atl = atl_test::load_description(
        "#frames: 4\n"
        "blank, 0, 0, 8, 12, 8, latin, 0\n"
        "wide!, 8, 0, 16, 12, 16, latin, 65249\n"
        "blank, 0, 0, 8, 12, 8, kana, 0\n"
        "wide!, 8, 0, 16, 12, 16, kana, 65249\n",
        32, 16);
    ASSERT_TRUE(atl);
    for (const char* font : {"latin", "kana"}) {
        SCOPED_TRACE(font);
        const auto image = atlas::TAtlImage::Create(atl, font);
        EXPECT_EQ(image->lastFrame, 65249);
        EXPECT_EQ(image->TextWidth(u"\uFF01 ", 0, 0), 24);
    }
}

}  // namespace
