/*
 * Exercises the saved-state stack and the status text drawn from it, against a back-end that
 * records quads instead of showing them. State is compared through the getters, while text is
 * checked by turning recorded glyph quads back into strings. The stack, line queue, memory peak
 * and text scale are static and outlive a test, so the fixture puts them back. A text test must
 * install its known font and apply any state before DrawLines, then decode the quads with that
 * same font.
 */
#include "bench/dinfo.h"

#include "bench_test_support.h"
#include "atlimage/platform/image_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bench::dinfo;
using bench_test::State;
using bench_test::apply_state;
using bench_test::read_state;

// A font of 95 glyph cells (codes 32 to 126) of 8 by `line_height` pixels, each
// advancing 8 pixels, so that glyph quads can be told apart by texture position.
std::shared_ptr<gfx::ImageFont> test_font(int line_height) {
    // The sheet is a grid of 16 by 6 cells, 96 in all, of which 95 are used. Every pixel is opaque
    // white, so only a glyph's place in the sheet identifies it.
    gfx::Pixmap sheet;
    sheet.width = 8 * 16;
    sheet.height = line_height * 6;
    sheet.has_alpha = true;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 4, 255);
    auto glyphs = std::make_shared<gfx::TImage>(std::move(sheet), 8, line_height, 0, 95, 0);
    // Code 32 maps to frame 0, so "A" (65) is frame 33.
    return std::make_shared<gfx::ImageFont>(glyphs, std::vector<int>(95, 8), 32, line_height);
}

// Values follow State's field order. The font is null here, so a test that draws text under this
// state has to put a real one in first.
const State unusual{0.5f, 4, {1, 2, 3}, {10, 20, 30}, {3.0f, 4.0f}, nullptr, 2.5f, {7, 8, 9},
                    {5.0f, 6.0f}, 33.0f, {2.0f, 0.5f}, {10, 20, 300, 200}};

class DinfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = bench_test::open_recording_display();
        bench_test::reset_dinfo();
    }
    void TearDown() override {
        bench_test::reset_dinfo();
        // reset_dinfo leaves the text scale alone. Without this line a scale of 1.5 would carry
        // over into tests that expect 8-pixel steps.
        dinfo::textScale = 1.0f;
    }

    // The text drawn by the recorded glyph quads of `font`, one string per distinct
    // top edge; checks that every line starts at x = 20 and glyphs follow each other
    // at the advance times the scale.
    std::map<float, std::string> drawn_lines(const gfx::ImageFont& font, float scale) const {
        std::map<float, std::string> lines;
        std::map<float, float> next_x;
        for (const auto& q : recorder->quads) {
            // A quad that matches no cell stays "?", which none of the expected strings contain,
            // so it shows up as a mismatch.
            char c = '?';
            for (int code = 32; code <= 126; ++code) {
                const auto* f = static_cast<const gfx::TGLImageFrame*>(font.glyphs().frame(code - 32));
                if (f->left == q.corners[0].u && f->top == q.corners[0].v) c = static_cast<char>(code);
            }
            const float y = q.corners[0].y;
            const float x = q.corners[0].x;
            if (!next_x.contains(y)) next_x[y] = 20.0f;
            EXPECT_FLOAT_EQ(x, next_x[y]) << "glyph " << lines[y].size() << " of the line at y " << y;
            // Advancing from the actual x keeps one misplaced glyph from failing all those after
            // it. At scale 1.5 the expected positions run 20, 32, 44. Spaces need quads too, or
            // the next glyph would seem to jump.
            next_x[y] = x + 8.0f * scale;
            lines[y] += c;
        }
        return lines;
    }

    // Borrowed from the drawing layer, which owns the back-end until another is selected, hence
    // fetched anew in SetUp.
    gfx::RecordingBackend* recorder = nullptr;
};

TEST_F(DinfoTest, NestedPushAndPopRestoreInnerThenOuter) {
    const State outer = read_state();
    dinfo::PushState();
    apply_state(unusual);
    const State inner = read_state();
    dinfo::PushState();
    gfx::set_rotation(80.0f);
    gfx::set_colour(1, 1, 1);
    gfx::set_origin(-4.0f, -4.0f);
    gfx::set_viewport(0, 0, 10, 10);
    EXPECT_EQ(dinfo::stateStack.size(), 2u);

    dinfo::PopState();
    EXPECT_EQ(read_state(), inner);
    dinfo::PopState();
    EXPECT_EQ(read_state(), outer);
    EXPECT_TRUE(dinfo::stateStack.empty());

    dinfo::PopState();  // nothing saved: nothing changes
    EXPECT_EQ(read_state(), outer);
}

TEST_F(DinfoTest, PopRestoresRotationColourAndTheTransformTheyMake) {
    gfx::TImage image(gfx::Pixmap{16, 8, true, std::vector<std::uint8_t>(16 * 8 * 4, 255)}, 16, 8, 0, 1, 3);
    gfx::set_rotation(30.0f);
    gfx::set_scale(1.5f, 0.5f);
    gfx::set_colour(0, 0, 255);
    gfx::draw_image(image, 100.0f, 100.0f);
    // A copy, because the second draw adds to the same list.
    const auto before = recorder->quads.back();

    dinfo::PushState();
    gfx::set_transform(-45.0f, 3.0f, 3.0f);
    gfx::set_colour(255, 0, 0);
    dinfo::PopState();

    EXPECT_EQ(gfx::get_rotation(), 30.0f);
    int r, g, b;
    gfx::get_colour(r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
    // The getters could report restored values while drawing still used the -45 degree,
    // triple-scale transform. Drawing again exposes that.
    gfx::draw_image(image, 100.0f, 100.0f);
    const auto after = recorder->quads.back();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(after.corners[i].x, before.corners[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(after.corners[i].y, before.corners[i].y) << "corner " << i;
        EXPECT_EQ(after.corners[i].b, 255);
        EXPECT_EQ(after.corners[i].r, 0);
    }
}

TEST_F(DinfoTest, DrawLinesPutsMemoryLineThenQueuedLinesOneLineHeightApart) {
    const struct {
        int font_height;
        float text_scale;
        float line_height;  // font height times scale, truncated
    } cases[] = {{10, 1.0f, 10.0f}, {11, 1.5f, 16.0f}};
    const std::vector<std::string> queued = {"FPS:  0", "PART: 1", "[S]ingle Surface: 0",
                                             "[F]ullscreen: 0", "[D]irectX: 1", "[V]wait: 0"};
    for (const auto& c : cases) {
        SCOPED_TRACE("font height " + std::to_string(c.font_height));
        // Both cases draw their memory line at y 20, so leftover quads would run into the new
        // text.
        recorder->quads.clear();
        // A peak left from the previous case could exceed the current figure, and the two numbers
        // would then differ.
        dinfo::peakMemory = 0;
        dinfo::textScale = c.text_scale;
        const auto font = test_font(c.font_height);
        gfx::set_image_font(font);
        for (const auto& line : queued) dinfo::AddLine(line);

        dinfo::DrawLines();
        EXPECT_TRUE(dinfo::infoLines.empty());
        EXPECT_TRUE(dinfo::stateStack.empty());
        ASSERT_GT(dinfo::peakMemory, 0);
        // The figure was folded into the peak before the text was made: "m -> m".
        const std::string peak = std::to_string(dinfo::peakMemory);
        std::map<float, std::string> want{{20.0f, peak + " -> " + peak}};
        // Height 11 at scale 1.5 gives 16.5, cut to 16, so the queued lines sit at 36, 52 and so
        // on down to 116.
        for (std::size_t k = 1; k <= queued.size(); ++k) want[20.0f + static_cast<float>(k) * c.line_height] = queued[k - 1];
        EXPECT_EQ(drawn_lines(*font, c.text_scale), want);
    }
}

TEST_F(DinfoTest, QueueIsDrawnOnceAndPeakNeverFalls) {
    const auto font = test_font(10);
    gfx::set_image_font(font);
    dinfo::AddLine("only once");
    dinfo::DrawLines();
    recorder->quads.clear();

    dinfo::peakMemory = INT_MAX;  // above any figure: stays, and shows after the arrow
    dinfo::DrawLines();
    EXPECT_EQ(dinfo::peakMemory, INT_MAX);
    const auto lines = drawn_lines(*font, 1.0f);
    // A single line means the text queued for the first draw did not come back.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& memory = lines.at(20.0f);
    const std::string suffix = " -> " + std::to_string(INT_MAX);
    // Guards the subtractions below, which would wrap around on a shorter text, and leaves at
    // least one character for stoll.
    ASSERT_GT(memory.size(), suffix.size());
    EXPECT_EQ(memory.substr(memory.size() - suffix.size()), suffix);
    const std::string figure = memory.substr(0, memory.size() - suffix.size());
    EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
    EXPECT_LT(std::stoll(figure), INT_MAX);

    // A line queued after DrawLines waits for the next one.
    dinfo::AddLine("next frame");
    EXPECT_EQ(dinfo::infoLines.size(), 1u);
}

TEST_F(DinfoTest, DrawLinesLeavesEveryStateItemAsItFoundIt) {
    State state = unusual;
    state.font = test_font(12);
    apply_state(state);
    const State before = read_state();
    dinfo::AddLine("a line");
    dinfo::DrawLines();
    EXPECT_EQ(read_state(), before);
    // With no quads the loop below would pass without checking anything.
    EXPECT_FALSE(recorder->quads.empty());

    // The text itself was drawn white, upright and unscaled, at the state's alpha.
    for (const auto& q : recorder->quads) {
        EXPECT_EQ(q.corners[0].r, 255);
        EXPECT_EQ(q.corners[0].g, 255);
        // Alpha 0.5 of 255 is 127.5, which arrives as 128.
        EXPECT_EQ(q.corners[0].a, 128);
        // Corners 0 and 1 span the glyph's top edge. The state's 33 degree rotation would tilt it,
        // and its horizontal scale of 2 would make it 16 wide.
        EXPECT_FLOAT_EQ(q.corners[1].y, q.corners[0].y);
        EXPECT_FLOAT_EQ(q.corners[1].x - q.corners[0].x, 8.0f);
    }
}

}  // namespace
