// Display switching, compressed hours of use on the real back-ends (run under Xvfb):
// 1,000 alternating F and D switches with 500 live particles, on the atlas path and
// again on the separate path. Afterwards every image, the atlas image included, draws
// the pixels it drew before; the back-ends hold no window, context, renderer, program
// or texture beyond the open display's (none once it closes); and the memory figure is
// back within 1 MB of where it stood. Prints its figures for the record.
#include "bench/frame_loop.h"

#include "bench/display.h"
#include "bench_test_support.h"
#include "platform/memory_stat.h"
#include "platform/live_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::TPart;
using gfx::detail::LiveObject;

constexpr std::int64_t mib = 1 << 20;

bool no_keys(int) { return false; }

struct Objects {
    std::array<std::int64_t, gfx::detail::live_object_kinds> live{};
    static Objects now() {
        Objects o;
        for (int k = 0; k < gfx::detail::live_object_kinds; ++k) o.live[k] = gfx::detail::live_objects(LiveObject(k));
        return o;
    }
    std::int64_t operator[](LiveObject kind) const { return live[static_cast<std::size_t>(kind)]; }
    std::int64_t textures() const { return (*this)[LiveObject::gl_texture] + (*this)[LiveObject::sdl_texture]; }
};

std::ostream& operator<<(std::ostream& out, const Objects& o) {
    return out << "windows " << o[LiveObject::window] << ", GL contexts " << o[LiveObject::gl_context]
               << ", GL programs " << o[LiveObject::gl_program] << ", GL textures " << o[LiveObject::gl_texture]
               << ", SDL renderers " << o[LiveObject::sdl_renderer] << ", SDL textures " << o[LiveObject::sdl_texture];
}

// The most textures one display can hold for the benchmark: a frame per cell of the
// seven separate images, the atlas image's frame 0, and the status lines' font.
std::int64_t most_textures() {
    std::int64_t cells = 2;
    for (const auto& sprite : bench::sprite_table) cells += sprite.cells;
    return cells;
}

// The objects of exactly one open display of the back-end `directX` selects.
void expect_one_display(const Objects& o, std::int32_t directX) {
    EXPECT_EQ(o[LiveObject::window], 1);
    EXPECT_EQ(o[LiveObject::gl_context], directX == 0 ? 1 : 0);
    EXPECT_EQ(o[LiveObject::gl_program], directX == 0 ? 1 : 0);
    EXPECT_EQ(o[LiveObject::sdl_renderer], directX == 1 ? 1 : 0);
    EXPECT_EQ(directX == 0 ? o[LiveObject::sdl_texture] : o[LiveObject::gl_texture], 0);
    EXPECT_LE(o.textures(), most_textures());
}

class DisplayStress : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bench::StartUp(switches); }

    void SetUp() override {
        if (!gfx::display_is_open()) GTEST_SKIP() << "no window can be opened here (run under xvfb-run -a)";
        switches = bench::DisplaySwitches{};
        bench::SelectDriver(0, 0);
        if (gfx::current_backend()->capabilities().kind != gfx::BackendKind::opengl) GTEST_SKIP() << "no OpenGL window here";
        bench_test::reset_program_state();
    }
    void TearDown() override { bench_test::release_program_state(); }

    // Every image both ways, frame 0 of each separate image and of each atlas image,
    // side by side without rotation, read back. Ends with an empty frame presented.
    static std::vector<std::uint8_t> draw_every_image() {
        gfx::reset_drawing_state();
        gfx::set_blend(3);
        gfx::clear_screen();
        for (std::size_t i = 0; i < bench::sprite_table.size(); ++i) {
            const float x = 60.0f + 100.0f * static_cast<float>(i);
            gfx::draw_image(*TPart::images[i], x, 100.0f, 0);
            TPart::atlasImages[i]->Draw(x, 300.0f, 0);
        }
        auto pixels = gfx::read_pixels(0, 0, bench::display_width_px, bench::display_height_px);
        gfx::present(false);
        return pixels;
    }

    static std::array<std::vector<std::uint8_t>, 2> pictures_on_both_backends() {
        std::array<std::vector<std::uint8_t>, 2> pictures;
        for (const std::int32_t directX : {0, 1}) {
            bench::SelectDriver(directX, 0);
            pictures[static_cast<std::size_t>(directX)] = draw_every_image();
        }
        bench::SelectDriver(0, 0);
        return pictures;
    }

    static bench::DisplaySwitches switches;
};

bench::DisplaySwitches DisplayStress::switches;

TEST_F(DisplayStress, ThousandSwitchesOnEachPathLeaveImagesObjectsAndMemoryAsTheyWere) {
    const auto before_pictures = pictures_on_both_backends();
    for (const auto& picture : before_pictures) {
        ASSERT_EQ(picture.size(), std::size_t{bench::display_width_px} * bench::display_height_px * 4);
        ASSERT_GT(std::count_if(picture.begin(), picture.end(), [](std::uint8_t v) { return v > 40; }), 10000)
            << "the images must draw something to compare";
    }

    // 500 live particles, then one F and one D each way, so that every back-end and
    // mode has been opened once before the figures are taken.
    bench::LoopOptions options;
    options.keyHit = no_keys;
    options.frameLimit = 500;
    ASSERT_EQ(bench::RunFrameLoop(switches, options), 500);
    ASSERT_EQ(TPart::particleCount, 500);
    options.keyHit = gfx::key_hit;
    options.frameLimit = 4;
    const std::array<int, 4> warm_up = {bench::key_f, bench::key_d, bench::key_f, bench::key_d};
    options.onFrame = [&](std::int64_t n, const bench::StatusLines&) { gfx::press_key(warm_up[static_cast<std::size_t>(n - 1)]); };
    ASSERT_EQ(bench::RunFrameLoop(switches, options), 4);
    ASSERT_EQ(bench::RunFrameLoop(switches, {gfx::key_hit, 1, {}}), 1);  // the frame that sees the last key
    ASSERT_EQ(switches.fullScreen, 0);
    ASSERT_EQ(switches.directX, 0);

    const std::int64_t memory_before = gfx::allocated_bytes();
    const Objects objects_before = Objects::now();
    std::printf("before: memory %lld bytes; %s\n", static_cast<long long>(memory_before),
                testing::PrintToString(objects_before).c_str());
    expect_one_display(objects_before, 0);

    const auto started = std::chrono::steady_clock::now();
    constexpr std::int64_t switches_per_path = 1000;
    for (const std::int32_t path : {1, 0}) {
        SCOPED_TRACE(path == 1 ? "atlas path" : "separate path");
        TPart::singleSurface = path;
        std::int64_t wrong_count = 0, wrong_objects = 0;
        options.frameLimit = switches_per_path + 1;
        options.onFrame = [&](std::int64_t n, const bench::StatusLines&) {
            if (TPart::particleCount != 500) ++wrong_count;
            const Objects o = Objects::now();
            const bool gl = switches.directX == 0;
            if (o[LiveObject::window] != 1 || o[LiveObject::gl_context] != (gl ? 1 : 0) ||
                o[LiveObject::sdl_renderer] != (gl ? 0 : 1) || o.textures() > most_textures())
                ++wrong_objects;
            if (n <= switches_per_path) gfx::press_key(n % 2 == 1 ? bench::key_f : bench::key_d);
        };
        ASSERT_EQ(bench::RunFrameLoop(switches, options), switches_per_path + 1);
        EXPECT_EQ(wrong_count, 0) << "frames without 500 particles";
        EXPECT_EQ(wrong_objects, 0) << "frames with objects of more than one display";
        EXPECT_EQ(switches.fullScreen, 0);
        EXPECT_EQ(switches.directX, 0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::int64_t memory_after = gfx::allocated_bytes();
    const Objects objects_after = Objects::now();
    std::printf("after %lld switches in %.1f s: memory %lld bytes (%+lld); %s\n",
                static_cast<long long>(2 * switches_per_path), seconds, static_cast<long long>(memory_after),
                static_cast<long long>(memory_after - memory_before), testing::PrintToString(objects_after).c_str());
    EXPECT_LT(std::llabs(memory_after - memory_before), mib) << "memory figure not back within 1 MB";
    expect_one_display(objects_after, 0);

    // Closing the display releases all of it.
    gfx::close_display();
    const Objects closed = Objects::now();
    for (int k = 0; k < gfx::detail::live_object_kinds; ++k)
        EXPECT_EQ(closed.live[static_cast<std::size_t>(k)], 0) << "kind " << k << " left after closing: " << closed;

    // Every image, the atlas image included, draws what it drew before.
    const auto after_pictures = pictures_on_both_backends();
    for (const std::size_t b : {0u, 1u}) {
        SCOPED_TRACE(b == 1 ? "sdl_renderer" : "opengl");
        ASSERT_EQ(after_pictures[b].size(), before_pictures[b].size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < before_pictures[b].size(); ++i)
            if (after_pictures[b][i] != before_pictures[b][i]) ++differing;
        EXPECT_EQ(differing, 0u) << "bytes that differ from the picture before the switches";
    }
}

}  // namespace
