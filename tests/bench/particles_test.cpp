/*
 * Drives TPart through creation, updating and drawing, and holds it to its motion, lifetime,
 * removal, random choices and allocations. Drawing is checked through a recording back-end: a test
 * clears the recorded shapes, draws, then compares what arrived. The particle list, its count, the
 * path switch and the sprite images are static state shared by the tests, so the fixture empties
 * the list around each test and reseeds the random source to make runs repeatable. Global operator
 * new is replaced for the whole program, but counts only while a test asks it to.
 */
#include "bench/particles.h"

#include "bench_test_support.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <vector>

// Counts heap allocations made while `counting` is on, to hold TPart to its
// allocation budget: one per created particle, none per draw.
namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// GCC pairs the replaced operators with malloc/free itself and would warn about the
// very pairing that this replacement sets up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc may return null for a size of 0, which would look like exhausted memory here, while
    // operator new must return a real pointer; hence at least one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete have to hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using bench::TPart;

// Counts the allocations from its construction until stop(). The counter is global and restarts at
// 0 with each object, so two of these must not overlap.
struct AllocationCount {
    AllocationCount() {
        allocations = 0;
        counting = true;
    }
    // Counting ends before the result is returned, so whatever the test macros allocate while
    // checking it is not included.
    long stop() {
        counting = false;
        return allocations;
    }
    // Switches counting off even if a test leaves the scope without reaching stop().
    ~AllocationCount() { counting = false; }
};

class ParticlesTest : public ::testing::Test {
protected:
    // The atlas is loaded once and shared by all the tests of the suite; each test still gets its
    // own display in SetUp.
    static void SetUpTestSuite() { atlas = bench_test::load_sprites(); }
    static void TearDownTestSuite() { atlas.reset(); }

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // atlas without checking it again.
        ASSERT_TRUE(atlas && atlas->image) << "the embedded atlas did not load";
        recorder = bench_test::open_recording_display();
        bench_test::clear_particles();
        TPart::singleSurface = 0;
        gfx::seed_random(1234);
    }
    void TearDown() override { bench_test::clear_particles(); }

    static std::shared_ptr<atlas::TAtl> atlas;
    gfx::RecordingBackend* recorder = nullptr;
};

std::shared_ptr<atlas::TAtl> ParticlesTest::atlas;

TEST_F(ParticlesTest, CreateSetsMotionFromAngleAndUpdateMovesOnce) {
    TPart& p = TPart::Create(500, 400.0f, 300.0f, 90.0f, 0.6f, 0.25f);
    // The cosine of 90 degrees is not exactly 0 in floating point, hence a tolerance here and an
    // exact comparison for dy.
    EXPECT_NEAR(p.dx, 0.0f, 1e-7f);
    EXPECT_EQ(p.dy, 0.6f);
    EXPECT_EQ(p.rotation, 90.0f);
    EXPECT_EQ(p.life, 500);
    EXPECT_EQ(p.spin, 0.25f);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.scale, 1.0f);
    EXPECT_EQ(TPart::particleCount, 1);
    ASSERT_EQ(TPart::particles.size(), 1u);
    // The link is the particle's own position in the list, so following it must lead back to the
    // same object.
    EXPECT_EQ(&*p.link, &p);

    p.Update();
    EXPECT_EQ(p.y, 300.6f);
    EXPECT_NEAR(p.x, 400.0f, 1e-4f);
    EXPECT_EQ(p.life, 499);
    EXPECT_EQ(p.rotation, 90.25f);

    // The other directions: 0 moves right, 90 down, 180 left, 270 up.
    const struct {
        float angle, dx, dy;
    } directions[] = {{0.0f, 0.6f, 0.0f}, {180.0f, -0.6f, 0.0f}, {270.0f, 0.0f, -0.6f}, {45.0f, 0.42426407f, 0.42426407f}};
    for (const auto& d : directions) {
        const TPart& q = TPart::Create(500, 0.0f, 0.0f, d.angle, 0.6f, 0.0f);
        EXPECT_NEAR(q.dx, d.dx, 1e-6f) << "angle " << d.angle;
        EXPECT_NEAR(q.dy, d.dy, 1e-6f) << "angle " << d.angle;
    }
}

// A particle created with life n survives n updates and is removed in the one after: 500 gives
// draws after updates 1 to 500 and removal in update 501.
TEST_F(ParticlesTest, LivesFiveHundredDrawsThenGoesInItsOwnUpdate) {
    TPart::singleSurface = 1;
    TPart::Create(500, 400.0f, 300.0f, 90.0f, 0.6f, 0.0f);
    int drawn = 0;
    float last_y = 0.0f;
    // The limit of 600 ends the loop even if the particle is never removed; the count of draws
    // then fails.
    for (int frame = 1; frame <= 600 && !TPart::particles.empty(); ++frame) {
        const std::int32_t before = TPart::particleCount;
        TPart::UpdateAll();
        if (TPart::particles.empty()) {
            EXPECT_EQ(frame, 501) << "removed in the wrong update";
            EXPECT_EQ(TPart::particleCount, before - 1);
            break;
        }
        recorder->quads.clear();
        TPart::DrawAll();
        drawn += static_cast<int>(recorder->quads.size());
        last_y = TPart::particles.front().y;
    }
    EXPECT_EQ(drawn, 500);
    EXPECT_EQ(TPart::particleCount, 0);
    EXPECT_NEAR(last_y, 600.0f, 0.01f) << "last drawn 500 * 0.6 pixels from the start";
}

TEST_F(ParticlesTest, RotationLandsOnTheBoundInsteadOfWrapping) {
    const struct {
        float rotation, spin, want;
    } cases[] = {
        {359.8f, 0.5f, 0.0f},   // past 360: exactly 0, not 0.3
        {0.3f, -0.5f, 360.0f},  // below 0: exactly 360, not 359.8
        {359.5f, 0.5f, 360.0f}, // reaching 360 exactly stays
        {360.0f, 0.0f, 360.0f},
        {0.0f, 0.0f, 0.0f},
        {10.0f, 5.5f, 15.5f},
    };
    for (const auto& c : cases) {
        TPart& p = TPart::Create(10, 0.0f, 0.0f, 0.0f, 0.0f, c.spin);
        // Create sets the rotation from the angle, so the starting value has to be written
        // afterwards.
        p.rotation = c.rotation;
        p.Update();
        EXPECT_EQ(p.rotation, c.want) << c.rotation << " + " << c.spin;
    }
}

TEST_F(ParticlesTest, SelfRemovalDoesNotStopTheWalk) {
    // Which of three particles runs out in this update: first, middle, last.
    for (int dying = 0; dying < 3; ++dying) {
        bench_test::clear_particles();
        std::vector<TPart*> parts;
        // Life 0 runs out in the coming update, while 5 leaves the others at 4. Speed 1 at angle 0
        // moves a survivor from x 0 to exactly 1, so a neighbour that was skipped or updated twice
        // shows up.
        for (int i = 0; i < 3; ++i) parts.push_back(&TPart::Create(i == dying ? 0 : 5, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f));
        TPart::UpdateAll();
        EXPECT_EQ(TPart::particleCount, 2) << "dying " << dying;
        ASSERT_EQ(TPart::particles.size(), 2u) << "dying " << dying;
        for (const TPart& p : TPart::particles) {
            EXPECT_EQ(p.life, 4) << "dying " << dying;
            EXPECT_EQ(p.x, 1.0f) << "dying " << dying;
        }
        // The survivors keep their order.
        int k = 0;
        for (int i = 0; i < 3; ++i) {
            if (i != dying) {
                // The saved pointers are still good because removing one particle leaves the
                // others where they are in memory. With the middle one dying, parts[0] is expected
                // at position 0 and parts[2] at position 1.
                EXPECT_EQ(&*std::next(TPart::particles.begin(), k++), parts[static_cast<std::size_t>(i)]);
            }
        }
    }
}

TEST_F(ParticlesTest, DrawsSpriteThenFrameFromTheRandomSource) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        gfx::seed_random(seed);
        const int sprite = gfx::rand_int(0, 6);
        const int frame = gfx::rand_int(0, TPart::atlasImages[static_cast<std::size_t>(sprite)]->lastFrame);
        // Reseeding replays the same sequence, so Create must take the sprite first and the frame
        // second, with the same bounds, to match. An extra or reordered draw from the source would
        // change the results for a given seed.
        gfx::seed_random(seed);
        const TPart& p = TPart::Create(500, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f);
        EXPECT_EQ(p.sprite, sprite) << "seed " << seed;
        EXPECT_EQ(p.frame, frame) << "seed " << seed;
    }
}

TEST_F(ParticlesTest, EveryFrameOfEverySpriteOccurs) {
    std::vector<std::set<int>> seen(TPart::sprite_count);
    // About 430 particles fall to each of the seven sprites, so even the one with 8 frames gets
    // each frame some 50 times; the fixed seed keeps the outcome the same on each run.
    for (int i = 0; i < 3000; ++i) {
        const TPart& p = TPart::Create(500, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f);
        seen[static_cast<std::size_t>(p.sprite)].insert(p.frame);
    }
    // Frames per sprite, in sprite order; this has to change together with the atlas's sprites.
    const int cells[] = {3, 8, 1, 3, 1, 4, 1};
    for (std::size_t s = 0; s < TPart::sprite_count; ++s) {
        std::set<int> all;
        for (int f = 0; f < cells[s]; ++f) all.insert(f);
        // Comparing whole sets catches a frame that never occurs as well as one beyond the last.
        EXPECT_EQ(seen[s], all) << "sprite " << s;
    }
}

TEST_F(ParticlesTest, SpriteWithoutFramesGetsFrameZeroAndDrawsNothingOnTheAtlasPath) {
    // The images are static and are used by the later tests, so they are put back at the end.
    const auto saved = TPart::atlasImages;
    for (auto& image : TPart::atlasImages) image = atlas::TAtlImage::Create(atlas, "no such group");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(TPart::Create(500, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f).frame, 0);
    TPart::singleSurface = 1;
    TPart::DrawAll();
    EXPECT_TRUE(recorder->quads.empty());
    TPart::atlasImages = saved;
}

// Both paths draw each particle as the same quad (same size, centred on the particle,
// turned by its rotation, scaled, with its alpha); the atlas path from one texture
// for all, the separate path from the texture of the particle's sprite. Whole quads
// show the placement; with tight geometry both paths send the same shapes.
TEST_F(ParticlesTest, BothPathsDrawTheSameQuadsFromDifferentTextures) {
    gfx::set_geometry(gfx::Geometry::full_quads);
    for (int i = 0; i < 60; ++i) {
        // Angles run from 0 to 354. After ten updates at spin 1 the last particle has passed the
        // bound: it reaches 360, drops to 0 in the seventh update and ends at 3.
        TPart& p = TPart::Create(500, 400.0f, 300.0f, static_cast<float>(i * 6), 0.6f, 1.0f);
        if (i % 3 == 0) p.scale = 0.5f;
        if (i % 4 == 0) p.alpha = 0.5f;
    }
    for (int i = 0; i < 10; ++i) TPart::UpdateAll();

    TPart::singleSurface = 1;
    TPart::DrawAll();
    // A copy, because the recorder's list is cleared before the second path draws.
    const auto atlas_quads = recorder->quads;
    recorder->quads.clear();
    TPart::singleSurface = 0;
    TPart::DrawAll();
    const auto separate_quads = recorder->quads;
    ASSERT_EQ(atlas_quads.size(), TPart::particles.size());
    ASSERT_EQ(separate_quads.size(), TPart::particles.size());

    const gfx::TextureHandle atlas_texture = atlas->image->frame(0)->texture;
    std::size_t i = 0;
    for (const TPart& p : TPart::particles) {
        const auto& a = atlas_quads[i];
        const auto& s = separate_quads[i];
        const auto sprite = static_cast<std::size_t>(p.sprite);
        EXPECT_EQ(a.texture, atlas_texture) << "particle " << i;
        EXPECT_EQ(s.texture, TPart::images[sprite]->frame(p.frame)->texture) << "particle " << i;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.corners[c].x, s.corners[c].x, 1e-3f) << "particle " << i << " corner " << c;
            EXPECT_NEAR(a.corners[c].y, s.corners[c].y, 1e-3f) << "particle " << i << " corner " << c;
            // Half alpha is 127.5 of 255 and is sent as 128.
            EXPECT_EQ(a.corners[c].a, p.alpha == 1.0f ? 255 : 128) << "particle " << i;
            EXPECT_EQ(s.corners[c].a, a.corners[c].a) << "particle " << i;
        }
        // Centred on the particle; the top edge is the cell width times the scale,
        // turned by the rotation.
        const float cx = (a.corners[0].x + a.corners[2].x) / 2.0f;
        // Corners 0 and 2 are opposite each other, so their midpoint is the quad's centre at any
        // rotation and scale.
        const float cy = (a.corners[0].y + a.corners[2].y) / 2.0f;
        EXPECT_NEAR(cx, p.x, 1e-3f) << "particle " << i;
        EXPECT_NEAR(cy, p.y, 1e-3f) << "particle " << i;
        const double ex = a.corners[1].x - a.corners[0].x;
        const double ey = a.corners[1].y - a.corners[0].y;
        EXPECT_NEAR(std::hypot(ex, ey), static_cast<float>(TPart::images[sprite]->width()) * p.scale, 1e-3) << "particle " << i;
        // The factor is 180 / pi, from radians to degrees.
        const double turned = std::atan2(ey, ex) * 57.29577951308232;
        // atan2 gives -180 to 180 but rotation runs from 0 to 360, so the difference is taken
        // modulo a full turn: at rotation 270 the edge measures -90, and the difference of -360
        // becomes 0.
        EXPECT_NEAR(std::remainder(turned - p.rotation, 360.0), 0.0, 1e-3) << "particle " << i;
        ++i;
    }

    for (const auto geometry : {gfx::Geometry::trimmed, gfx::Geometry::polygons}) {
        gfx::set_geometry(geometry);
        std::vector<gfx::RecordingBackend::Polygon> sent[2];
        // The path number is both the switch value and the index into sent: 0 for separate
        // textures, 1 for the atlas.
        for (const std::int32_t path : {0, 1}) {
            recorder->polygons.clear();
            TPart::singleSurface = path;
            TPart::DrawAll();
            sent[path] = recorder->polygons;
        }
        ASSERT_EQ(sent[0].size(), sent[1].size());
        for (std::size_t k = 0; k < sent[0].size(); ++k) {
            // The counts must agree before the corners are compared, or the loop below could read
            // vertices that the other path did not send.
            ASSERT_EQ(sent[0][k].count, sent[1][k].count) << "particle " << k;
            for (int c = 0; c < sent[0][k].count; ++c) {
                EXPECT_NEAR(sent[0][k].vertices[c].x, sent[1][k].vertices[c].x, 1e-3f) << "particle " << k;
                EXPECT_NEAR(sent[0][k].vertices[c].y, sent[1][k].vertices[c].y, 1e-3f) << "particle " << k;
            }
        }
    }
    // Geometry is a global setting that the fixture does not reset, so the test sets it itself.
    gfx::set_geometry(gfx::Geometry::measured);
}

TEST_F(ParticlesTest, OneAllocationPerParticleAndNoneToWalkOrDraw) {
    // Recording quads would grow the recorder's own list during drawing, and those allocations
    // would be counted against TPart.
    bench_test::open_recording_display(800, 600, /*record_quads=*/false);
    // This one has life 500 and outlasts the five updates, so there is still something to draw
    // after the others are gone, and the final count is 1.
    TPart::Create(500, 400.0f, 300.0f, 0.0f, 0.6f, 0.0f);
    // Textures are made on an image's first draw on a display: make them all now.
    for (const auto& image : TPart::images) gfx::draw_image(*image, 0.0f, 0.0f);
    gfx::draw_image(*atlas->image, 0.0f, 0.0f);

    AllocationCount creating;
    for (int i = 0; i < 100; ++i) TPart::Create(3, 400.0f, 300.0f, static_cast<float>(i), 0.6f, 0.5f);
    EXPECT_EQ(creating.stop(), 100);

    AllocationCount walking;
    // With life 3 the 100 are drawn after three updates, so the count covers updating, both
    // drawing paths and removal.
    for (int frame = 0; frame < 5; ++frame) {  // the fourth update removes the 100
        TPart::UpdateAll();
        for (const std::int32_t path : {0, 1}) {
            TPart::singleSurface = path;
            TPart::DrawAll();
        }
    }
    EXPECT_EQ(walking.stop(), 0);
    EXPECT_EQ(TPart::particleCount, 1);
}

}  // namespace
