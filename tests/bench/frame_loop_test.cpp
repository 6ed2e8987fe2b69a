// End to end on the real back-ends (run under Xvfb): start-up, then the real frame
// loop with scripted keys and a frame limit, observed through its per-frame callback.
#include "bench/frame_loop.h"

#include "bench/dinfo.h"
#include "bench/display.h"
#include "bench_test_support.h"
#include "atlimage/platform/keyboard.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using bench::TPart;

bool no_keys(int) { return false; }

gfx::BackendKind kind_for(std::int32_t directX) {
    return directX == 1 ? gfx::BackendKind::sdl_renderer : gfx::BackendKind::opengl;
}

class FrameLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bench::StartUp(switches); }

    void SetUp() override {
        if (!gfx::display_is_open()) GTEST_SKIP() << "no window can be opened here (run under xvfb-run -a)";
        if (switches.directX != 0 || switches.fullScreen != 0 || gfx::current_backend()->capabilities().kind != gfx::BackendKind::opengl) {
            switches = bench::DisplaySwitches{};
            bench::SelectDriver(0, 0);
        }
        if (gfx::current_backend()->capabilities().kind != gfx::BackendKind::opengl) GTEST_SKIP() << "no OpenGL window here";
        switches.vWait = 0;
        bench_test::reset_program_state();
    }
    void TearDown() override { bench_test::release_program_state(); }

    // Switches to back-end `directX` in a window; false when it is not available here.
    static bool use_backend(std::int32_t directX) {
        switches = bench::DisplaySwitches{0, directX, 0};
        bench::SelectDriver(directX, 0);
        return gfx::display_is_open() && gfx::current_backend()->capabilities().kind == kind_for(directX);
    }

    static bench::DisplaySwitches switches;
};

bench::DisplaySwitches FrameLoopTest::switches;

// Frame n shows min(n, 500) particles; the frame rate reads 0 until the first
// window of over 1001 ms closes. The clock advances 100 ms per frame, so the window
// that begins in frame 1 closes in frame 12 with 12 frames.
TEST_F(FrameLoopTest, PartLineCountsUpToFiveHundredAndFpsWaitsForTheFirstWindow) {
    bench_test::fake_now = 1000;
    bench::LoopOptions options;
    options.keyHit = no_keys;
    options.frameLimit = 510;
    std::int64_t frames_seen = 0;
    options.onFrame = [&](std::int64_t n, const bench::StatusLines& lines) {
        frames_seen = n;
        EXPECT_EQ(lines[1], "PART: " + std::to_string(std::min<std::int64_t>(n, 500))) << "frame " << n;
        if (n < 12) {
            EXPECT_EQ(lines[0], "FPS:  0") << "frame " << n;
        } else if (n == 12) {
            EXPECT_EQ(lines[0], "FPS:  12");
        }
        EXPECT_EQ(lines[2], "[S]ingle Surface: 0");
        EXPECT_EQ(lines[3], "[F]ullscreen: 0");
        EXPECT_EQ(lines[4], "[D]irectX: 0");
        EXPECT_EQ(lines[5], "[V]wait: 0");
        bench_test::fake_now += 100;
    };
    EXPECT_EQ(bench::RunFrameLoop(switches, options), 510);
    EXPECT_EQ(frames_seen, 510);
    EXPECT_EQ(TPart::particleCount, 500);

    // Escape ends the loop before the frame emits anything.
    options.keyHit = [](int vk) { return vk == bench::key_escape; };
    EXPECT_EQ(bench::RunFrameLoop(switches, options), 0);
    EXPECT_EQ(TPart::particleCount, 500);
}

struct Snapshot {
    float x, y, dx, dy, rotation, spin;
    std::int32_t life, sprite, frame;
};

std::vector<Snapshot> snapshot() {
    std::vector<Snapshot> s;
    for (const TPart& p : TPart::particles) s.push_back({p.x, p.y, p.dx, p.dy, p.rotation, p.spin, p.life, p.sprite, p.frame});
    return s;
}

// S, F and D hit several times between frames, F and D also together: each flips
// once, the display is replaced in the middle of the frame, and every particle goes
// on exactly as one more update would take it, drawn on the new display.
TEST_F(FrameLoopTest, SwitchesFlipOnceAndParticlesCarryOverDisplayChanges) {
    // Hits pressed after frame k, seen by frame k + 1.
    const std::map<std::int64_t, std::vector<int>> hits{
        {5, {bench::key_s, bench::key_s, bench::key_s}},
        {10, {bench::key_f, bench::key_f}},
        {15, {bench::key_d, bench::key_d, bench::key_s}},
        {20, {bench::key_f, bench::key_d}},
        {25, {bench::key_d}},
    };
    // Switch values from frame 6, 11, 16, 21, 26 on: {S, F, D}.
    const auto want = [](std::int64_t n) -> std::array<int, 3> {
        if (n <= 5) return {0, 0, 0};
        if (n <= 10) return {1, 0, 0};
        if (n <= 15) return {1, 1, 0};
        if (n <= 20) return {0, 1, 1};
        if (n <= 25) return {0, 0, 0};
        return {0, 0, 1};
    };
    std::vector<Snapshot> previous;
    bench::LoopOptions options;
    options.keyHit = gfx::key_hit;
    options.frameLimit = 30;
    options.onFrame = [&](std::int64_t n, const bench::StatusLines& lines) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const auto w = want(n);
        EXPECT_EQ(lines[2], "[S]ingle Surface: " + std::to_string(w[0]));
        EXPECT_EQ(lines[3], "[F]ullscreen: " + std::to_string(w[1]));
        EXPECT_EQ(lines[4], "[D]irectX: " + std::to_string(w[2]));
        EXPECT_EQ(TPart::singleSurface, w[0]);
        ASSERT_TRUE(gfx::display_is_open());
        EXPECT_EQ(gfx::current_backend()->capabilities().kind, kind_for(w[2]));
        EXPECT_EQ(gfx::current_backend()->is_full_screen(), w[1] == 1);

        // Every particle of the previous frame, moved by one update and nothing else.
        const std::vector<Snapshot> now = snapshot();
        ASSERT_EQ(now.size(), previous.size() + 1);
        for (std::size_t i = 0; i < previous.size(); ++i) {
            const Snapshot& a = previous[i];
            const Snapshot& b = now[i];
            EXPECT_EQ(b.x, a.x + a.dx) << "particle " << i;
            EXPECT_EQ(b.y, a.y + a.dy) << "particle " << i;
            float rotation = a.rotation + a.spin;
            if (!(rotation >= 0.0f)) rotation = 360.0f;
            if (!(rotation <= 360.0f)) rotation = 0.0f;
            EXPECT_EQ(b.rotation, rotation) << "particle " << i;
            EXPECT_EQ(b.life, a.life - 1) << "particle " << i;
            EXPECT_EQ(b.sprite, a.sprite) << "particle " << i;
            EXPECT_EQ(b.frame, a.frame) << "particle " << i;
        }
        previous = now;

        // Drawn on the display this frame ends on: one quad per particle at least,
        // and the sprites cover the display centre.
        EXPECT_GE(gfx::default_renderer().current_stats().quads, TPart::particleCount);
        const int cx = gfx::display_width() / 2;
        const int cy = gfx::display_height() / 2;
        const auto block = gfx::read_pixels(cx - 16, cy - 16, 32, 32);
        ASSERT_EQ(block.size(), 32u * 32u * 4u);
        EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](std::uint8_t v) { return v > 40; }))
            << "nothing drawn at the centre";

        const auto it = hits.find(n);
        if (it != hits.end())
            for (const int vk : it->second) gfx::press_key(vk);
    };
    EXPECT_EQ(bench::RunFrameLoop(switches, options), 30);
}

// Both paths draw the same picture on each back-end. They sample different textures
// with linear filtering, so pixels along sprite edges, where the filter reaches past a
// cell into its neighbour (the next cell of a sprite sheet, or a gap of the atlas),
// may differ; everything inside the sprites must match. Tolerance: at most 1% of the
// lit pixels off by more than 24 levels in a channel, and a mean worst-channel
// difference below 1 level per pixel. Measured with 150 sprites: about 0.4% of lit
// pixels, all on sprite edges, mean 0.12; a wrong frame or sprite would differ inside
// whole sprites and exceed both.
TEST_F(FrameLoopTest, AtlasAndSeparatePathsDrawTheSamePicture) {
    for (const std::int32_t directX : {0, 1}) {
        SCOPED_TRACE(directX == 1 ? "sdl_renderer" : "opengl");
        if (!use_backend(directX)) {
            ADD_FAILURE() << "back-end not available";
            continue;
        }
        bench_test::clear_particles();
        gfx::seed_random(77);
        const int w = gfx::display_width();
        const int h = gfx::display_height();
        for (int i = 0; i < 150; ++i) {
            const auto x = static_cast<float>(gfx::rnd(40.0, w - 40.0));
            const auto y = static_cast<float>(gfx::rnd(40.0, h - 40.0));
            TPart::Create(500, x, y, static_cast<float>(gfx::rnd(0.0, 360.0)), 0.6f, 1.0f);
        }
        TPart::UpdateAll();

        std::vector<std::uint8_t> pictures[2];
        for (const std::int32_t path : {1, 0}) {
            TPart::singleSurface = path;
            gfx::clear_screen();
            TPart::DrawAll();
            pictures[path] = gfx::read_pixels(0, 0, w, h);
            gfx::present(false);
        }
        ASSERT_EQ(pictures[0].size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        ASSERT_EQ(pictures[1].size(), pictures[0].size());

        std::size_t lit = 0, differing = 0;
        long long total_difference = 0;
        for (std::size_t i = 0; i < pictures[0].size(); i += 4) {
            int worst = 0;
            for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pictures[0][i + c] - pictures[1][i + c]));
            total_difference += worst;
            if (pictures[1][i] + pictures[1][i + 1] + pictures[1][i + 2] > 0) ++lit;
            if (worst > 24) ++differing;
        }
        const double pixels = static_cast<double>(pictures[0].size() / 4);
        EXPECT_GT(static_cast<double>(lit), pixels * 0.2) << "too little drawn to compare";
        EXPECT_LT(static_cast<double>(differing), static_cast<double>(lit) * 0.01) << "pixels off by more than 24";
        EXPECT_LT(static_cast<double>(total_difference) / pixels, 1.0) << "mean difference per pixel";
    }
}

// Tight geometry only leaves out fragments that cannot change the picture: the scene of
// the benchmark frame (500 particles of every sprite, frame, turn, scale and alpha, and
// six status lines where DrawLines puts them; not its memory line, whose figures
// differ from draw to draw) reads back the same with every geometry setting as with
// whole quads, on both paths and both back-ends.
TEST_F(FrameLoopTest, TightGeometryDrawsTheSamePictureAsWholeQuads) {
    const gfx::Geometry settings[] = {gfx::Geometry::full_quads, gfx::Geometry::trimmed, gfx::Geometry::polygons,
                                      gfx::Geometry::measured};
    const char* const names[] = {"full_quads", "trimmed", "polygons", "measured"};
    for (const std::int32_t directX : {0, 1}) {
        if (!use_backend(directX)) {
            ADD_FAILURE() << "back-end " << directX << " not available";
            continue;
        }
        bench_test::clear_particles();
        gfx::seed_random(91);
        const int w = gfx::display_width();
        const int h = gfx::display_height();
        for (int i = 0; i < 500; ++i) {
            const auto x = static_cast<float>(gfx::rnd(0.0, w));
            const auto y = static_cast<float>(gfx::rnd(0.0, h));
            TPart& p = TPart::Create(500, x, y, static_cast<float>(gfx::rnd(0.0, 360.0)), 0.6f, 1.0f);
            p.scale = static_cast<float>(gfx::rnd(0.3, 2.5));
        }
        for (int i = 0; i < 30; ++i) TPart::UpdateAll();  // turned, and fading at different rates

        for (const std::int32_t path : {1, 0}) {
            TPart::singleSurface = path;
            std::vector<std::uint8_t> pictures[4];
            for (int g = 0; g < 4; ++g) {
                gfx::set_geometry(settings[g]);
                gfx::clear_screen();
                TPart::DrawAll();
                gfx::set_transform(0.0f, bench::dinfo::textScale, bench::dinfo::textScale);
                for (int line = 1; line <= 6; ++line)
                    gfx::draw_text("FPS:  123 [S]ingle Surface: 1 [V]wait: 0", static_cast<float>(bench::dinfo::textX),
                                   static_cast<float>(bench::dinfo::textY + line * gfx::text_height("O")));
                gfx::set_transform(0.0f, 1.0f, 1.0f);
                pictures[g] = gfx::read_pixels(0, 0, w, h);
                gfx::present(false);
            }
            gfx::set_geometry(gfx::Geometry::measured);
            ASSERT_EQ(pictures[0].size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            std::size_t lit = 0;
            for (std::size_t i = 0; i < pictures[0].size(); i += 4)
                lit += pictures[0][i] + pictures[0][i + 1] + pictures[0][i + 2] > 0 ? 1 : 0;
            EXPECT_GT(lit, pictures[0].size() / 4 / 5) << "too little drawn to compare";
            for (int g = 1; g < 4; ++g) {
                ASSERT_EQ(pictures[g].size(), pictures[0].size());
                std::size_t off_by_one_or_two = 0, off_by_more = 0;
                for (std::size_t i = 0; i < pictures[0].size(); i += 4) {
                    int d = 0;
                    for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(pictures[0][i + c] - pictures[g][i + c]));
                    off_by_one_or_two += d > 0 && d <= 2 ? 1 : 0;
                    off_by_more += d > 2 ? 1 : 0;
                }
                // Not bit-identical, for two reasons of the rasteriser's: texture
                // coordinates interpolated from other vertices round differently (a level
                // or two in about 0.2% of pixels), and a pixel centre within the sub-pixel
                // snap of an edge that a shape shares with its frame's quad may fall on
                // the other side of it (a few dozen pixels). A texel drawn where it should
                // not be, or left out, would differ in whole runs of pixels.
                const std::size_t pixels = pictures[0].size() / 4;
                std::printf("%s %s %s: %zu pixels off by 1-2 levels, %zu by more, of %zu\n",
                            directX == 1 ? "sdl_renderer" : "opengl", path == 1 ? "atlas" : "separate", names[g],
                            off_by_one_or_two, off_by_more, pixels);
                EXPECT_LT(off_by_one_or_two, pixels / 200) << names[g];
                EXPECT_LT(off_by_more, pixels / 2000) << names[g];
            }
        }
    }
}

TEST_F(FrameLoopTest, DrawLinesLeavesTheStateAsItFoundItOnBothBackEnds) {
    for (const std::int32_t directX : {0, 1}) {
        SCOPED_TRACE(directX == 1 ? "sdl_renderer" : "opengl");
        if (!use_backend(directX)) {
            ADD_FAILURE() << "back-end not available";
            continue;
        }
        bench_test::State state{0.75f, 4, {1, 2, 3}, {10, 20, 30}, {3.0f, 4.0f}, nullptr, 2.5f, {7, 8, 9},
                                {5.0f, 6.0f}, 33.0f, {2.0f, 0.5f}, {10, 20, 300, 200}};
        state.font = gfx::builtin_font();
        bench_test::apply_state(state);
        const bench_test::State before = bench_test::read_state();
        bench::dinfo::AddLine("PART: 1");
        bench::dinfo::DrawLines();
        EXPECT_EQ(bench_test::read_state(), before);
        EXPECT_GT(gfx::default_renderer().current_stats().quads, 0);
        gfx::present(false);
    }
}

}  // namespace
