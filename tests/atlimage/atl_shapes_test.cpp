// Entry shapes from the atlas image's pixels, as TAtl::Load computes them and
// DrawEntry draws them.
#include "atlimage/atl_shapes.h"

#include "atl_fixtures.h"
#include "atlimage/atl.h"
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 32 by 16 picture, transparent but for one opaque texel at (20, 5).
std::shared_ptr<atlas::TAtl> load_one_texel_atlas(const std::string& rows) {
    std::vector<std::uint8_t> rgba(32 * 16 * 4, 0);
    rgba[(5 * 32 + 20) * 4 + 0] = 255;
    rgba[(5 * 32 + 20) * 4 + 3] = 255;
    const std::string name = "shapes" + std::to_string(rows.size());
    atl_test::register_block(name + ".png", atl_test::rgba_png(32, 16, rgba));
    atl_test::register_block(name + ".atl", rows);
    return atlas::TAtl::Load("incbin::" + name + ".atl", -1);
}

// Entry 0 shows nothing; entry 1 the texel (filtered: grown by one texel each way);
// entry 2 reaches outside the picture and stays whole; entry 3 has no row.
TEST(AtlEntryShapes, ComeFromTheEntrysOwnTexelsAndDrawThatWay) {
    const auto atl = load_one_texel_atlas(
        "#frames: 4\n"
        "a, 0, 0, 16, 16, 16, g, 0\n"
        "b, 16, 0, 16, 10, 16, g, 1\n"
        "c, 24, 0, 16, 16, 16, g, 2\n");
    ASSERT_TRUE(atl);
    ASSERT_EQ(atl->shapes.size(), 3u);
    EXPECT_TRUE(atl->shapes[0].empty);
    const gfx::FrameShape& b = atl->shapes[1];
    ASSERT_FALSE(b.full || b.empty);
    EXPECT_FLOAT_EQ(b.x0, 3.0f / 16.0f);  // texel 20 - 1 - 16
    EXPECT_FLOAT_EQ(b.x1, 6.0f / 16.0f);
    EXPECT_FLOAT_EQ(b.y0, 4.0f / 10.0f);
    EXPECT_FLOAT_EQ(b.y1, 7.0f / 10.0f);
    EXPECT_TRUE(atl->shapes[2].full);

    for (const auto kind : {gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer}) {
        SCOPED_TRACE(atl_test::frame_kind_name(kind));
        atl_test::RecordingDisplay display(kind);
        auto& drawn = display.backend().polygons;
        atl->DrawEntry(100, 100, 0, 0, 0);
        EXPECT_TRUE(drawn.empty());
        atl->DrawEntry(100, 100, 1, 0, 0);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(drawn[0].vertices[0].x, 103.0f);
        EXPECT_FLOAT_EQ(drawn[0].vertices[0].y, 104.0f);
        EXPECT_FLOAT_EQ(drawn[0].vertices[2].x, 106.0f);
        EXPECT_FLOAT_EQ(drawn[0].vertices[2].y, 107.0f);
        EXPECT_FLOAT_EQ(drawn[0].vertices[0].u, 19.0f / 32.0f);
        EXPECT_FLOAT_EQ(drawn[0].vertices[2].v, 7.0f / 16.0f);
        atl->DrawEntry(100, 100, 2, 0, 0);
        atl->DrawEntry(100, 100, 3, 0, 0);  // no shape: whole (and of size 0)
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_FLOAT_EQ(drawn[1].vertices[2].x, 116.0f);
        EXPECT_FLOAT_EQ(drawn[1].vertices[2].u, 40.0f / 32.0f);
        // With tight geometry off, every entry draws whole.
        gfx::set_geometry(gfx::Geometry::full_quads);
        drawn.clear();
        atl->DrawEntry(100, 100, 0, 0, 0);
        atl->DrawEntry(100, 100, 1, 0, 0);
        gfx::set_geometry(gfx::Geometry::measured);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_FLOAT_EQ(drawn[1].vertices[2].y, 110.0f);
    }
}

// Rows that all cover the whole picture stop being scanned once four pictures' worth
// plus a million texels are read; the rest keep their whole rectangles.
TEST(AtlEntryShapes, ScanningIsBoundedWhateverTheRowsClaim) {
    std::string rows = "#frames: 300\n";
    for (int i = 0; i < 300; ++i) rows += "e, 0, 0, 32, 16, 1, g, " + std::to_string(i) + "\n";
    const auto atl = load_one_texel_atlas(rows);
    ASSERT_TRUE(atl);
    ASSERT_EQ(atl->shapes.size(), 300u);
    // Each row counts its 32 x 16 texels and the border of one texel around them.
    const std::size_t scanned = (4 * 32 * 16 + (1 << 20)) / (34 * 18);  // 1716: every row here
    ASSERT_GT(scanned, 300u);
    EXPECT_FALSE(atl->shapes[299].full);

    std::string many = "#frames: 3000\n";
    for (int i = 0; i < 3000; ++i) many += "e, 0, 0, 32, 16, 1, g, 0\n";
    const auto big = load_one_texel_atlas(many);
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->shapes[scanned - 1].full);
    EXPECT_TRUE(big->shapes[scanned].full);
    EXPECT_TRUE(big->shapes[2999].full);
}

}  // namespace
