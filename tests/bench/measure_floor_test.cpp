// A floor measures the drawing layer only if it draws what the drawing layer's frame
// draws: the particles' whole quads at the same corners, texture coordinates and
// alpha, and the same status block. Both are checked against what the drawing layer
// sends a recording back-end.
#include "bench/measure_floor.h"

#include "bench_test_support.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bench::TPart;
using bench::dinfo;
using gfx::RecordingBackend;

class MeasureFloorTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = bench_test::open_recording_display();
        bench_test::reset_program_state();
        saved_geometry = gfx::get_geometry();
        gfx::set_geometry(gfx::Geometry::full_quads);  // a floor knows nothing of tight shapes
    }
    void TearDown() override {
        gfx::set_geometry(saved_geometry);
        gfx::set_handle(0.0f, 0.0f);
        gfx::set_origin(0.0f, 0.0f);
        gfx::set_alpha(1.0f);
        dinfo::textScale = 1.0f;
        bench_test::release_program_state();
        bench_test::reset_dinfo();
    }

    RecordingBackend* recorder = nullptr;
    gfx::Geometry saved_geometry{};
};

TEST_F(MeasureFloorTest, SpritesAreTheWholeQuadsTheAtlasPathDraws) {
    const std::shared_ptr<atlas::TAtl> atlas = bench_test::load_sprites();
    ASSERT_TRUE(atlas && atlas->image) << "the embedded atlas did not load";
    gfx::seed_random(5);
    for (int i = 0; i < 40; ++i) {
        TPart& p = TPart::Create(500, static_cast<float>(gfx::rnd(0.0, 800.0)), static_cast<float>(gfx::rnd(0.0, 600.0)),
                                 static_cast<float>(gfx::rnd(0.0, 360.0)), 0.6f, 0.5f);
        p.scale = static_cast<float>(gfx::rnd(0.2, 2.0));
        p.alpha = static_cast<float>(gfx::rnd(0.0, 1.0));
    }
    TPart::singleSurface = 1;
    recorder->quads.clear();
    TPart::DrawAll();
    const std::vector<RecordingBackend::Quad> drawn = recorder->quads;

    const bench::measure::FloorScene scene =
        bench::measure::floor_scene(bench::measure::snapshot_quads(*atlas), atlas->image->picture());
    ASSERT_EQ(scene.sprites.size(), drawn.size());
    std::vector<SDL_Vertex> floor(scene.sprites.size() * 4);
    ASSERT_EQ(bench::measure::floor_vertices(scene.sprites, floor.data()), floor.size());
    for (std::size_t i = 0; i < floor.size(); ++i) {
        const gfx::Vertex& ours = drawn[i / 4].corners[i % 4];
        const SDL_Vertex& theirs = floor[i];
        SCOPED_TRACE("sprite " + std::to_string(i / 4) + ", corner " + std::to_string(i % 4));
        // The floor turns with its own sine and cosine, so positions agree to a few
        // thousandths of a pixel, not bit for bit.
        EXPECT_NEAR(theirs.position.x, ours.x, 0.01f);
        EXPECT_NEAR(theirs.position.y, ours.y, 0.01f);
        EXPECT_EQ(theirs.tex_coord.x, ours.u);
        EXPECT_EQ(theirs.tex_coord.y, ours.v);
        EXPECT_EQ(theirs.color.a, ours.a);
        EXPECT_EQ(theirs.color.r, ours.r);
    }
    // The texture is the drawing layer's: the picture at the top-left of a power-of-two square.
    const RecordingBackend::Texture& texture = recorder->texture(drawn.front().texture);
    EXPECT_EQ(scene.texture.width, texture.width);
    EXPECT_EQ(scene.texture.height, texture.height);
    EXPECT_TRUE(scene.texture.rgba == texture.rgba) << "the floor's texture has other pixels";
}

TEST_F(MeasureFloorTest, StatusTextIsTheGlyphQuadsDrawLinesDraws) {
    gfx::set_image_font(gfx::builtin_font());
    ASSERT_NE(gfx::get_image_font(), nullptr);
    // DrawLines keeps the handle, origin and alpha it finds and sets white at its scale.
    gfx::set_handle(2.0f, 3.0f);
    gfx::set_origin(5.0f, 7.0f);
    gfx::set_alpha(0.5f);
    gfx::set_colour(255, 0, 0);
    dinfo::textScale = 1.5f;
    const bench::StatusLines lines{"FPS:  187", "PART: 500", "[S]ingle Surface: 1", "[F]ullscreen: 0",
                                   "[D]irectX: 0", "[V]wait: 0"};
    for (const std::string& line : lines) dinfo::AddLine(line);
    recorder->quads.clear();
    dinfo::DrawLines();
    const std::vector<RecordingBackend::Quad> drawn = recorder->quads;
    ASSERT_FALSE(drawn.empty());

    const bench::measure::FloorText text = bench::measure::floor_status_text(lines, 0.5f);
    EXPECT_EQ(recorder->quads.size(), drawn.size()) << "nothing was drawn on the default renderer";
    ASSERT_EQ(text.vertices.size() % 4, 0u);
    const std::size_t glyphs = text.vertices.size() / 4;

    // The memory line comes first and its figure moves with every allocation, so the six
    // lines are compared from the back, glyph for glyph and bit for bit.
    std::size_t six_lines = 0;
    for (const std::string& line : lines) six_lines += line.size();  // a quad for every character, spaces too
    ASSERT_GE(glyphs, six_lines);
    ASSERT_GE(drawn.size(), six_lines);
    for (std::size_t k = 1; k <= six_lines; ++k) {
        const RecordingBackend::Quad& ours = drawn[drawn.size() - k];
        for (int c = 0; c < 4; ++c) {
            const gfx::Vertex& v = ours.corners[c];
            const SDL_Vertex& f = text.vertices[(glyphs - k) * 4 + static_cast<std::size_t>(c)];
            SCOPED_TRACE("glyph " + std::to_string(k) + " from the end, corner " + std::to_string(c));
            EXPECT_EQ(f.position.x, v.x);
            EXPECT_EQ(f.position.y, v.y);
            EXPECT_EQ(f.tex_coord.x, v.u);
            EXPECT_EQ(f.tex_coord.y, v.v);
            EXPECT_EQ(f.color.r, 255);
            EXPECT_EQ(f.color.g, v.g);
            EXPECT_EQ(f.color.a, v.a);
            EXPECT_EQ(f.color.a, 128);
        }
    }
    // The memory line sits on the first line, one line height above the six.
    EXPECT_EQ(text.vertices.front().position.y, drawn.front().corners[0].y);

    const RecordingBackend::Texture& font = recorder->texture(drawn.front().texture);
    EXPECT_EQ(text.font.width, font.width);
    EXPECT_EQ(text.font.height, font.height);
    EXPECT_TRUE(text.font.rgba == font.rgba) << "the floor's font texture has other pixels";
}

}  // namespace
