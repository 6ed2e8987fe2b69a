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
