// The benchmark frame on a recording back-end: the particle it emits, the keys it
// asks about, its status lines, and how it is presented. Display switching (F, D) on
// real back-ends is tested in frame_loop_test.cpp.
#include "bench/benchmark_frame.h"

#include "bench/frame_loop.h"
#include "bench_test_support.h"
#include "atlimage/platform/keyboard.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using bench::TPart;

bool no_keys(int) { return false; }

class BenchmarkFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { atlas = bench_test::load_sprites(); }
    static void TearDownTestSuite() { atlas.reset(); }

    void SetUp() override {
        ASSERT_TRUE(atlas && atlas->image) << "the embedded atlas did not load";
        recorder = bench_test::open_recording_display();
        bench_test::reset_program_state();
    }
    void TearDown() override { bench_test::release_program_state(); }

    static std::shared_ptr<atlas::TAtl> atlas;
    gfx::RecordingBackend* recorder = nullptr;
    bench::DisplaySwitches switches;
    bench::StatusLines lines;
};

std::shared_ptr<atlas::TAtl> BenchmarkFrameTest::atlas;

// The particle starts at the centre of whatever display is open (integer halves),
// with spin and angle drawn before Create's sprite and frame.
TEST_F(BenchmarkFrameTest, EmitsOneParticleAtTheDisplayCentreWithDrawsInOrder) {
    const struct {
        int width, height;
        float x, y;
    } displays[] = {{800, 600, 400.0f, 300.0f}, {640, 480, 320.0f, 240.0f}, {801, 599, 400.0f, 299.0f}};
    std::uint32_t seed = 100;
    for (const auto& d : displays) {
        bench_test::open_recording_display(d.width, d.height);
        for (int i = 0; i < 5; ++i, ++seed) {
            bench_test::clear_particles();
            gfx::seed_random(seed);
            const auto spin = static_cast<float>(gfx::rnd(-1.0, 1.0));
            const auto angle = static_cast<float>(gfx::rnd(0.0, 360.0));
            const int sprite = gfx::rand_int(0, 6);
            const int frame = gfx::rand_int(0, TPart::atlasImages[static_cast<std::size_t>(sprite)]->lastFrame);

            gfx::seed_random(seed);
            ASSERT_TRUE(bench::DrawBenchmarkFrame(switches, no_keys, lines));
            ASSERT_EQ(TPart::particles.size(), 1u);
            const TPart& p = TPart::particles.front();
            SCOPED_TRACE("display " + std::to_string(d.width) + "x" + std::to_string(d.height) + " seed " +
                         std::to_string(seed));
            EXPECT_EQ(p.spin, spin);
            EXPECT_EQ(p.sprite, sprite);
            EXPECT_EQ(p.frame, frame);
            EXPECT_EQ(p.life, 499) << "updated once in its own frame";
            // One update from the start point: centre plus one step, turned by angle + spin.
            EXPECT_EQ(p.x, d.x + p.dx);
            EXPECT_EQ(p.y, d.y + p.dy);
            EXPECT_NEAR(std::hypot(p.dx, p.dy), 0.6, 1e-6);
            EXPECT_EQ(p.rotation, angle + spin);
        }
    }
}

TEST_F(BenchmarkFrameTest, StatusLinesOfTheFirstFrames) {
    bench_test::fake_now = 5000;
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(bench::DrawBenchmarkFrame(switches, no_keys, lines));
        const bench::StatusLines want{"FPS:  0", "PART: " + std::to_string(frame), "[S]ingle Surface: 0",
                                      "[F]ullscreen: 0", "[D]irectX: 0", "[V]wait: 0"};
        EXPECT_EQ(lines, want) << "frame " << frame;
        EXPECT_TRUE(bench::dinfo::infoLines.empty()) << "the lines were queued and drawn";
    }
}

// A key hit any number of times since the last frame flips its switch once, and the
// same frame already shows and uses the new value.
TEST_F(BenchmarkFrameTest, SAndVFlipOncePerFrameHoweverOftenHit) {
    const gfx::TextureHandle atlas_texture = [&] {
        gfx::draw_image(*atlas->image, 0.0f, 0.0f);  // makes the atlas texture
        return atlas->image->frame(0)->texture;
    }();
    bench::LoopOptions options;
    options.frameLimit = 6;
    std::vector<bench::StatusLines> seen;
    std::vector<std::set<gfx::TextureHandle>> textures;
    options.onFrame = [&](std::int64_t frame, const bench::StatusLines& frame_lines) {
        seen.push_back(frame_lines);
        std::set<gfx::TextureHandle> used;
        for (std::size_t i = 0; i < recorder->quads.size(); ++i)
            if (recorder->quads[i].texture != gfx::builtin_font()->glyphs().frame(0)->texture)
                used.insert(recorder->quads[i].texture);
        textures.push_back(used);
        recorder->quads.clear();
        // Hits for the next frame: S three times before frame 2, V twice before 3,
        // S once and V once before 5.
        const int s_hits[] = {3, 0, 0, 1, 0, 0};
        const int v_hits[] = {0, 2, 0, 1, 0, 0};
        for (int i = 0; i < s_hits[frame - 1]; ++i) gfx::press_key(bench::key_s);
        for (int i = 0; i < v_hits[frame - 1]; ++i) gfx::press_key(bench::key_v);
    };
    recorder->quads.clear();
    const int presents_before = recorder->presents;
    EXPECT_EQ(bench::RunFrameLoop(switches, options), 6);
    EXPECT_EQ(recorder->presents - presents_before, 6);

    const int want_s[] = {0, 1, 1, 1, 0, 0};
    const int want_v[] = {0, 0, 1, 1, 0, 0};
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(seen[f][2], "[S]ingle Surface: " + std::to_string(want_s[f])) << "frame " << f + 1;
        EXPECT_EQ(seen[f][5], "[V]wait: " + std::to_string(want_v[f])) << "frame " << f + 1;
        if (want_s[f] == 1)
            EXPECT_EQ(textures[f], std::set<gfx::TextureHandle>{atlas_texture}) << "frame " << f + 1;
        else
            EXPECT_FALSE(textures[f].contains(atlas_texture)) << "frame " << f + 1;
    }
    EXPECT_FALSE(recorder->last_vsync);
    EXPECT_EQ(switches.vWait, 0);
}

TEST_F(BenchmarkFrameTest, EscapeFrameClearsEmitsAndPresentsNothing) {
    int frame = 0;
    bench::LoopOptions options;
    options.keyHit = [&](int vk) {
        if (vk == bench::key_escape) ++frame;  // asked first, once per frame
        return vk == bench::key_escape && frame == 4;
    };
    const int clears = recorder->clears;
    const int presents = recorder->presents;
    EXPECT_EQ(bench::RunFrameLoop(switches, options), 3);
    EXPECT_EQ(recorder->clears - clears, 3);
    EXPECT_EQ(recorder->presents - presents, 3);
    EXPECT_EQ(TPart::particleCount, 3);
}

TEST_F(BenchmarkFrameTest, VWaitDecidesHowTheFrameIsPresented) {
    for (const std::int32_t v : {1, 0}) {
        switches.vWait = v;
        bench::PresentFrame(switches);
        EXPECT_EQ(recorder->last_vsync, v == 1);
    }
}

}  // namespace
