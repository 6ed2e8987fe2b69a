// Drawing through an atlas allocates nothing: this executable links a counting global
// operator new (counting_new.cpp) and counts around Draw, DrawText, the measures and
// DrawEntry, after a warm-up that lets the platform make the texture and frame 0.
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "counting_new.h"
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using atl_test::count_allocations;

class DrawAllocations : public ::testing::TestWithParam<gfx::FrameKind> {};

TEST_P(DrawAllocations, DrawingAndMeasuringAllocateNothing) {
    atl_test::RecordingDisplay display(GetParam(), /*record_quads=*/false);
    const auto atl = atl_test::load_description(
        "#frames: 6\n"
        "blank, 0, 0, 8, 12, 4, font, 0\n"
        "A, 8, 0, 16, 12, 9, font, 33\n"
        "B, 24, 0, 16, 12, 9, font, 34\n"
        "s0, 0, 16, 33, 15, 0, ship, 0\n"
        "s1, 40, 16, 20, 10, 0, ship, 1\n"
        "s2, 64, 0, 64, 32, 0, ship, 2\n",
        128, 32);
    ASSERT_TRUE(atl);
    const auto ship = atlas::TAtlImage::Create(atl, "ship");
    const auto font = atlas::TAtlImage::Create(atl, "font");
    const std::u16string text = u"AB A\nBA\r!\n";
    long sink = 0;
    const auto frame_of_drawing = [&] {
        for (int f = 0; f <= ship->lastFrame + 1; ++f) ship->Draw(100, 100, f);
        font->DrawText(text, 10, 10, 1.5f, 0);
        font->DrawText(text, 10, 40, 0, 1);
        sink += font->TextWidth(text, 0.5f, 0) + font->TextHeight(text);
        atl->DrawEntry(5, 5, 4, 0, 0);
        atl->DrawEntry(5, 5, 99, 0, 0);
    };

    frame_of_drawing();  // makes the texture and frame 0 on this display
    const auto quads_per_frame = gfx::default_renderer().current_stats().quads;
    ASSERT_GT(quads_per_frame, 0);

    // The counter sees an allocation when there is one.
    ASSERT_EQ(count_allocations([] { ::operator delete(::operator new(16)); }), 1);

    const long counted = count_allocations([&] {
        for (int i = 0; i < 100; ++i) frame_of_drawing();
    });
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(gfx::default_renderer().current_stats().quads, 101 * quads_per_frame);  // the draws did happen
    EXPECT_GT(sink, 0);
}

INSTANTIATE_TEST_SUITE_P(BothFrameKinds, DrawAllocations, ::testing::Values(gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer),
                         [](const auto& param_info) { return atl_test::frame_kind_name(param_info.param); });

}  // namespace
