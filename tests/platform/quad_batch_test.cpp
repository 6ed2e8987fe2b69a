// QuadBatch without any graphics API: a sink that records the runs it receives.
#include "platform/quad_batch.h"

#include <gtest/gtest.h>

#include <array>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

// Counts heap allocations made by this test program, so that tests can show that a
// stretch of code allocates nothing.
namespace {
// Initialised at compile time, so it is ready even if another static object allocates before main.
// Atomic because operator new may be called from several threads.
std::atomic<long> allocations{0};
}

// Not inlined, so that the compiler pairs no call site's delete with the malloc inside.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, which would look like a failure here, whereas operator new must
    // return a usable pointer; hence at least one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using gfx::BlendMode;
using gfx::FlushReason;
using gfx::QuadBatch;
using gfx::QuadRun;
using gfx::TextureHandle;
using gfx::Vertex;
using gfx::Viewport;

// A copy of a run that outlives draw_run. The two pointers still refer to the batch's own arrays,
// so they may be followed only while the batch lives, and the vertices behind them can be
// overwritten by later quads; that is why the x values are copied out.
struct RecordedRun {
    TextureHandle texture;
    BlendMode blend;
    Viewport viewport;
    int quads;
    FlushReason reason;
    const Vertex* vertices;
    const gfx::BatchIndex* indices;
    std::vector<float> xs;  // x of each quad's first corner, in order
};

class RecordingSink final : public gfx::QuadSink {
public:
    void draw_run(const QuadRun& run) override {
        RecordedRun r{run.texture, run.blend, run.viewport, run.quads, run.reason, run.vertices, run.indices, {}};
        // Four vertices make a quad, so quad q starts at vertex q * 4; for q = 2 that is vertex 8.
        for (int q = 0; q < run.quads; ++q) r.xs.push_back(run.vertices[q * 4].x);
        runs.push_back(std::move(r));
    }
    std::vector<RecordedRun> runs;
};

// Keeps totals instead of a list. It allocates nothing itself, which the allocation test needs,
// since the vector of RecordingSink would add to the count.
class CountingSink final : public gfx::QuadSink {
public:
    void draw_run(const QuadRun& run) override {
        ++runs;
        quads += run.quads;
        // The first run's vertex address is the reference; a later run at another address means
        // that the array was moved.
        if (first_vertices == nullptr) first_vertices = run.vertices;
        if (run.vertices != first_vertices) moved = true;
    }
    long runs = 0;
    long quads = 0;
    const Vertex* first_vertices = nullptr;
    bool moved = false;
};

// A quad whose corners all carry `x`, so runs show which quads they hold and in what order.
void add(QuadBatch& batch, TextureHandle texture, float x) {
    Vertex corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = Vertex{x, static_cast<float>(i), 255, 255, 255, 255, 0.0f, 0.0f};
    batch.add(texture, corners);
}

// ---- flush triggers ------------------------------------------------------------------------

// One step of a script: add a quad of a texture, change blend or viewport, or flush.
struct Step {
    enum Kind { quad, blend, viewport, present, flush } kind;
    int value = 0;  // texture handle, blend mode, or viewport width
};

struct ExpectedRun {
    TextureHandle texture;
    int quads;
    FlushReason reason;
};

struct TriggerCase {
    std::string name;
    int capacity;
    std::vector<Step> steps;
    std::vector<ExpectedRun> runs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

// Plays the steps in order. The x of a quad is its number in the script, counted from 0 and
// unaffected by the steps between quads, so the test can tell lost, doubled or reordered quads
// apart.
void run_script(QuadBatch& batch, const std::vector<Step>& steps) {
    float x = 0.0f;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::quad: add(batch, static_cast<TextureHandle>(s.value), x++); break;
            case Step::blend: batch.set_blend(static_cast<BlendMode>(s.value)); break;
            // Only the width varies, so a step with width 100 would equal the viewport that the
            // test sets before the script.
            case Step::viewport: batch.set_viewport({0, 0, s.value, 100}); break;
            case Step::present: batch.flush(FlushReason::present); break;
            case Step::flush: batch.flush(FlushReason::requested); break;
        }
    }
}

class FlushTriggers : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(FlushTriggers, RunsEndExactlyWhereTheStateChanges) {
    const TriggerCase& c = GetParam();
    RecordingSink sink;
    QuadBatch batch(sink, c.capacity);
    // Sets a known starting viewport before any quad exists, so this call ends no run and the
    // script's first change to width 50 is a real change.
    batch.set_viewport({0, 0, 100, 100});
    run_script(batch, c.steps);

    // Must stop the test on a mismatch, because the loop below indexes the recorded runs by the
    // expected count.
    ASSERT_EQ(sink.runs.size(), c.runs.size());
    // Carries on across runs. With capacity 3 and seven quads the runs must hold 0 1 2, then 3 4
    // 5, then 6.
    float next_x = 0.0f;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(sink.runs[i].texture, c.runs[i].texture);
        EXPECT_EQ(sink.runs[i].quads, c.runs[i].quads);
        EXPECT_EQ(sink.runs[i].reason, c.runs[i].reason);
        // Every quad arrives once, in the order it was added.
        for (const float x : sink.runs[i].xs) EXPECT_EQ(x, next_x++);
    }
    EXPECT_EQ(batch.pending_quads(), 0);
}

// The blend modes as ints, the type in which a Step carries its value. A new batch starts in
// alpha, which is what makes the step to alpha in the "same blend again" case a change to nothing
// new.
constexpr int alpha = static_cast<int>(BlendMode::alpha);
constexpr int light = static_cast<int>(BlendMode::light);
constexpr int shade = static_cast<int>(BlendMode::shade);

// The reason belongs to the run that ends, not to the one that follows. In the viewport case the
// first step to 50 ends a run of 1 and the second changes nothing, so 2 quads reach present. In
// the capacity 2 case the third quad meets a full buffer and also brings a new texture; the
// texture is the reason expected. GoogleTest accepts only letters, digits and underscores in test
// names, hence the style of the case names.
INSTANTIATE_TEST_SUITE_P(
    QuadBatch, FlushTriggers,
    ::testing::Values(
        TriggerCase{"one_texture_is_one_run", 64,
                    {{Step::quad, 1}, {Step::quad, 1}, {Step::quad, 1}, {Step::present}},
                    {{1, 3, FlushReason::present}}},
        TriggerCase{"alternating_textures_end_every_run", 64,
                    {{Step::quad, 1}, {Step::quad, 2}, {Step::quad, 1}, {Step::quad, 1}, {Step::present}},
                    {{1, 1, FlushReason::texture_change},
                     {2, 1, FlushReason::texture_change},
                     {1, 2, FlushReason::present}}},
        TriggerCase{"blend_change_splits", 64,
                    {{Step::quad, 1}, {Step::blend, light}, {Step::quad, 1}, {Step::present}},
                    {{1, 1, FlushReason::blend_change}, {1, 1, FlushReason::present}}},
        TriggerCase{"same_blend_again_does_not_split", 64,
                    {{Step::quad, 1}, {Step::blend, alpha}, {Step::quad, 1}, {Step::present}},
                    {{1, 2, FlushReason::present}}},
        TriggerCase{"viewport_change_splits", 64,
                    {{Step::quad, 1}, {Step::viewport, 50}, {Step::quad, 1}, {Step::viewport, 50}, {Step::quad, 1},
                     {Step::present}},
                    {{1, 1, FlushReason::viewport_change}, {1, 2, FlushReason::present}}},
        TriggerCase{"state_changes_without_quads_draw_nothing", 64,
                    {{Step::blend, light}, {Step::blend, shade}, {Step::viewport, 10}, {Step::flush}, {Step::present}},
                    {}},
        TriggerCase{"full_buffer_flushes_and_goes_on", 3,
                    {{Step::quad, 1}, {Step::quad, 1}, {Step::quad, 1}, {Step::quad, 1}, {Step::quad, 1},
                     {Step::quad, 1}, {Step::quad, 1}, {Step::present}},
                    {{1, 3, FlushReason::buffer_full}, {1, 3, FlushReason::buffer_full}, {1, 1, FlushReason::present}}},
        TriggerCase{"texture_change_on_a_full_buffer_counts_as_texture_change", 2,
                    {{Step::quad, 1}, {Step::quad, 1}, {Step::quad, 2}, {Step::present}},
                    {{1, 2, FlushReason::texture_change}, {2, 1, FlushReason::present}}},
        TriggerCase{"requested_flush_then_same_texture", 64,
                    {{Step::quad, 1}, {Step::flush}, {Step::quad, 1}, {Step::present}},
                    {{1, 1, FlushReason::requested}, {1, 1, FlushReason::present}}}),
    [](const ::testing::TestParamInfo<TriggerCase>& row) { return row.param.name; });

// The texture stays 7 throughout, so only the blend and viewport changes can end runs. Each setter
// has to flush the waiting quads under the old state before it stores the new one; otherwise the
// first run would come out as shade.
TEST(QuadBatch, RunCarriesTheStateItsQuadsWereAddedUnder) {
    RecordingSink sink;
    QuadBatch batch(sink);
    batch.set_viewport({1, 2, 3, 4});
    add(batch, 7, 0.0f);
    batch.set_blend(BlendMode::shade);
    add(batch, 7, 1.0f);
    batch.set_viewport({5, 6, 7, 8});
    add(batch, 7, 2.0f);
    batch.flush(FlushReason::present);

    ASSERT_EQ(sink.runs.size(), 3u);
    EXPECT_EQ(sink.runs[0].blend, BlendMode::alpha);
    EXPECT_EQ(sink.runs[0].viewport, (Viewport{1, 2, 3, 4}));
    EXPECT_EQ(sink.runs[1].blend, BlendMode::shade);
    EXPECT_EQ(sink.runs[1].viewport, (Viewport{1, 2, 3, 4}));
    // The blend outlives the viewport change: it was set once, before the second quad, and still
    // holds for the third.
    EXPECT_EQ(sink.runs[2].blend, BlendMode::shade);
    EXPECT_EQ(sink.runs[2].viewport, (Viewport{5, 6, 7, 8}));
}

// Whether a polygon samples texel centres never ends a run: the run is exact only while
// every polygon in it is, and the next run starts exact again. 2,000 sprites alternating
// whole and half pixels are one draw, not 2,000.
TEST(QuadBatch, ExactDrawsAreNotedWithoutEndingTheRun) {
    struct ExactSink final : gfx::QuadSink {
        void draw_run(const QuadRun& run) override { runs.push_back({run.quads, run.nearest}); }
        struct Run {
            int quads;
            bool nearest;
            // Lets EXPECT_EQ compare whole vectors of runs.
            bool operator==(const Run&) const = default;
        };
        std::vector<Run> runs;
    } sink;
    // The corners can all be zero because the caller passes the exact flag with each add; the
    // positions play no part here.
    const Vertex corners[4] = {};
    // A run's nearest is the logical AND of its polygons' flags, so the place of the inexact
    // polygon does not matter: true, true, false and false, true both give false. In the last row
    // texture 6 starts a new run, whose flag starts at true again.
    const struct {
        const char* name;
        std::vector<std::pair<TextureHandle, bool>> adds;  // texture, exact
        std::vector<ExactSink::Run> want;
    } rows[] = {
        {"all exact", {{5, true}, {5, true}}, {{2, true}}},
        {"none exact", {{5, false}, {5, false}, {5, false}}, {{3, false}}},
        {"exact then not", {{5, true}, {5, true}, {5, false}}, {{3, false}}},
        {"not then exact", {{5, false}, {5, true}}, {{2, false}}},
        {"a texture change starts exact again", {{5, false}, {6, true}, {6, true}}, {{1, false}, {2, true}}},
    };
    for (const auto& row : rows) {
        sink.runs.clear();
        // A new batch for each row, so that no texture or flag is carried over from the row
        // before.
        QuadBatch batch(sink);
        for (const auto& [texture, exact] : row.adds) batch.add(texture, corners, exact);
        batch.flush(FlushReason::present);
        EXPECT_EQ(sink.runs, row.want) << row.name;
    }
    sink.runs.clear();
    QuadBatch batch(sink);
    // Even numbers are exact and odd ones are not. One run of 2,000 also requires the default
    // capacity to hold that many quads, or a full buffer would split it.
    for (int k = 0; k < 2000; ++k) batch.add(5, corners, k % 2 == 0);
    batch.flush(FlushReason::present);
    EXPECT_EQ(sink.runs, (std::vector<ExactSink::Run>{{2000, false}}));
}

// A run is untinted while every vertex of it is white but for its alpha; a tinted vertex
// (any of red, green, blue below 255, in a quad or a polygon, at any corner) marks its
// run without ending it, and the next run starts untinted again.
TEST(QuadBatch, MarksRunsWhoseVerticesAreWhiteButForAlpha) {
    struct TintSink final : gfx::QuadSink {
        void draw_run(const QuadRun& run) override { runs.push_back({run.quads, run.untinted}); }
        struct Run {
            int quads;
            bool untinted;
        };
        std::vector<Run> runs;
    } sink;
    // One batch serves all the rows, so the order of the table matters: "white polygons" follows a
    // tinted row and passes only if the flush reset the mark.
    QuadBatch batch(sink);
    const auto quad = [](std::uint8_t r, std::uint8_t g, std::uint8_t b, int tinted_corner) {
        std::array<Vertex, 4> q{};
        // The corners get alpha 0, 40, 80 and 120, none of them full, so an untinted result shows
        // that alpha is left out of the test.
        for (int k = 0; k < 4; ++k) q[k] = {0, 0, 255, 255, 255, static_cast<std::uint8_t>(40 * k), 0, 0};
        // Only one corner takes the given colour; passing 255 three times leaves the quad white.
        q[tinted_corner].r = r;
        q[tinted_corner].g = g;
        q[tinted_corner].b = b;
        return q;
    };
    const struct {
        const char* name;
        std::vector<std::array<Vertex, 4>> quads;
        bool as_polygons;
        bool untinted;
    } rows[] = {
        {"white, any alpha", {quad(255, 255, 255, 0), quad(255, 255, 255, 3)}, false, true},
        {"one red corner", {quad(255, 255, 255, 0), quad(255, 0, 0, 2), quad(255, 255, 255, 0)}, false, false},
        {"green just below full", {quad(255, 254, 255, 1)}, false, false},
        {"blue just below full", {quad(255, 255, 254, 3)}, false, false},
        {"white polygons", {quad(255, 255, 255, 0)}, true, true},
        {"a grey polygon", {quad(255, 255, 255, 0), quad(128, 128, 128, 1)}, true, false},
    };
    for (const auto& row : rows) {
        sink.runs.clear();
        for (const auto& q : row.quads) {
            // The polygon path reads corners 0 to 2, so a tint must sit on one of those to count;
            // the grey row uses corner 1. The other overload takes a reference to an array of
            // exactly four vertices, hence the cast from the std::array's data.
            if (row.as_polygons)
                batch.add(7, q.data(), 3);  // a triangle: the polygon path
            else
                batch.add(7, *reinterpret_cast<const Vertex(*)[4]>(q.data()));
        }
        batch.flush(FlushReason::present);
        ASSERT_EQ(sink.runs.size(), 1u) << row.name;  // colour never ends a run
        // A triangle counts as one quad, the same as a four-cornered one.
        EXPECT_EQ(sink.runs[0].quads, static_cast<int>(row.quads.size())) << row.name;
        EXPECT_EQ(sink.runs[0].untinted, row.untinted) << row.name;
    }
}

// Which polygons sample texel centres of a 64 x 32 texture: the 8 x 4 texel block at
// texel (16, 8) drawn over pixels, moved, stretched, turned and rounded, and a cut
// corner of it.
TEST(QuadBatch, SamplesTexelCentresOnlyForWholePixelsOneTexelEach) {
    // The corners go round from (x0, y0) by (x1, y0) and (x1, y1) to (x0, y1), with u and v
    // following in step.
    const auto quad = [](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        return std::array<Vertex, 4>{{{x0, y0, 255, 255, 255, 255, u0, v0},
                                      {x1, y0, 255, 255, 255, 255, u1, v0},
                                      {x1, y1, 255, 255, 255, 255, u1, v1},
                                      {x0, y1, 255, 255, 255, 255, u0, v1}}};
    };
    // These are 0.25, 0.25, 0.375 and 0.375, which a float holds exactly, so the texture
    // coordinates add no rounding of their own to the cases.
    const float u0 = 16.0f / 64, v0 = 8.0f / 32, u1 = 24.0f / 64, v1 = 12.0f / 32;
    // An exact polygon keeps one whole-number offset between pixel and texel at every corner: in
    // the first row x is 10 where the texel is 16 and 18 where it is 24, so -6 both times.
    // Stretching gives 10 - 16 = -6 but 26 - 24 = 2. Mirroring keeps whole pixels but runs x down
    // while u goes up. Half a texel makes the offset a fraction. Floats near 3,000,010 can hold a
    // quarter exactly, so there .25 is a real offset and not rounding noise.
    const struct {
        const char* name;
        std::array<Vertex, 4> q;
        bool exact;
    } rows[] = {
        {"whole pixels", quad(10, 20, 18, 24, u0, v0, u1, v1), true},
        {"negative whole pixels", quad(-3, -2, 5, 2, u0, v0, u1, v1), true},
        {"off by float rounding", quad(10.0001f, 20, 18.0001f, 24, u0, v0, u1, v1), true},
        {"half a pixel off", quad(10.5f, 20, 18.5f, 24, u0, v0, u1, v1), false},
        {"a tenth off in y", quad(10, 20.1f, 18, 24.1f, u0, v0, u1, v1), false},
        {"stretched", quad(10, 20, 26, 24, u0, v0, u1, v1), false},
        {"squeezed in y", quad(10, 20, 18, 22, u0, v0, u1, v1), false},
        {"mirrored", quad(18, 20, 10, 24, u0, v0, u1, v1), false},
        {"texels between edges", quad(10, 20, 18, 24, u0 + 0.5f / 64, v0, u1 + 0.5f / 64, v1), false},
        // Far out, where a float's spacing is a quarter, then a whole pixel.
        {"far out, whole", quad(3000010, 20, 3000018, 24, u0, v0, u1, v1), true},
        {"far out, a quarter off", quad(3000010.25f, 20, 3000018.25f, 24, u0, v0, u1, v1), false},
        {"far out, negative, a quarter off", quad(-3000010.25f, 20, -3000002.25f, 24, u0, v0, u1, v1), false},
        {"above 2^22, where the spacing is a half, half off", quad(5000010.5f, 20, 5000018.5f, 24, u0, v0, u1, v1),
         false},
        {"beyond 2^23, every float whole", quad(9000010, 20, 9000018, 24, u0, v0, u1, v1), true},
    };
    for (const auto& row : rows) EXPECT_EQ(gfx::samples_texel_centres(row.q.data(), 4, 64.0f, 32.0f), row.exact) << row.name;

    // The four positions remain whole pixels, but u now advances down the screen instead of
    // across, so whole coordinates alone are not enough.
    auto turned = quad(10, 20, 18, 24, u0, v0, u1, v1);
    std::swap(turned[1].x, turned[3].x);  // a quarter turn's corner order
    std::swap(turned[1].y, turned[3].y);
    EXPECT_FALSE(gfx::samples_texel_centres(turned.data(), 4, 64.0f, 32.0f)) << "turned";
    // Each corner but the first half a pixel off on its own, either way.
    for (int k = 1; k < 4; ++k)
        for (float Vertex::*axis : {&Vertex::x, &Vertex::y}) {
            // Starts from a good quad on each pass, so exactly one coordinate of one corner is
            // wrong: three corners by two axes, six cases. A check that looked at the first corner
            // alone would miss them.
            auto off = quad(10, 20, 18, 24, u0, v0, u1, v1);
            off[k].*axis += 0.5f;
            EXPECT_FALSE(gfx::samples_texel_centres(off.data(), 4, 64.0f, 32.0f)) << "corner " << k << " off";
        }

    // A triangle of the block at whole pixels, and the same with one corner half off.
    auto corner = quad(10, 20, 18, 24, u0, v0, u1, v1);
    EXPECT_TRUE(gfx::samples_texel_centres(corner.data(), 3, 64.0f, 32.0f)) << "triangle";
    // Moves the last of the three corners that a count of 3 covers.
    corner[2].x += 0.5f;
    EXPECT_FALSE(gfx::samples_texel_centres(corner.data(), 3, 64.0f, 32.0f)) << "triangle, one corner off";
    // Corners 0 and 1 are still at whole pixels, so the count alone must cause the refusal.
    EXPECT_FALSE(gfx::samples_texel_centres(corner.data(), 2, 64.0f, 32.0f)) << "two vertices are no polygon";
}

TEST(QuadBatch, DiscardDropsPendingQuadsAndForgetsTheTexture) {
    RecordingSink sink;
    QuadBatch batch(sink);
    add(batch, 3, 0.0f);
    batch.discard();
    EXPECT_EQ(batch.pending_quads(), 0);
    EXPECT_EQ(batch.texture(), 0u);
    // With nothing pending a flush must not reach the sink, so this also shows that discard left
    // no quad behind.
    batch.flush(FlushReason::present);
    EXPECT_TRUE(sink.runs.empty());
}

TEST(QuadBatch, VerticesArriveAsGiven) {
    // Copies the vertices inside draw_run, while the run is certain to be valid, at four vertices
    // per quad.
    struct Capture final : gfx::QuadSink {
        std::vector<Vertex> seen;
        void draw_run(const QuadRun& run) override { seen.assign(run.vertices, run.vertices + run.quads * 4); }
    } sink;
    QuadBatch batch(sink);
    // Within each corner all eight values differ, so two swapped fields cannot go unnoticed.
    const Vertex corners[4] = {{1.5f, 2.5f, 10, 20, 30, 40, 0.25f, 0.5f},
                               {3.5f, 4.5f, 50, 60, 70, 80, 0.75f, 0.5f},
                               {5.5f, 6.5f, 90, 100, 110, 120, 0.75f, 1.0f},
                               {7.5f, 8.5f, 130, 140, 150, 160, 0.25f, 1.0f}};
    batch.add(9, corners);
    batch.flush(FlushReason::present);
    // Guards the indexing in the loop below.
    ASSERT_EQ(sink.seen.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Vertex& v = sink.seen[static_cast<std::size_t>(i)];
        EXPECT_EQ(v.x, corners[i].x);
        EXPECT_EQ(v.y, corners[i].y);
        EXPECT_EQ(v.r, corners[i].r);
        EXPECT_EQ(v.g, corners[i].g);
        EXPECT_EQ(v.b, corners[i].b);
        EXPECT_EQ(v.a, corners[i].a);
        EXPECT_EQ(v.u, corners[i].u);
        EXPECT_EQ(v.v, corners[i].v);
    }
}

// ---- index buffer --------------------------------------------------------------------------

TEST(QuadBatch, IndicesMakeTwoTrianglesPerQuadUpToTheLargestBatch) {
    RecordingSink sink;
    QuadBatch batch(sink, QuadBatch::max_capacity);
    // Fills the batch exactly to its capacity with one texture, so nothing but the explicit flush
    // can end the run.
    for (int q = 0; q < QuadBatch::max_capacity; ++q) add(batch, 1, 0.0f);
    ASSERT_EQ(sink.runs.size(), 0u);  // a full buffer flushes on the next quad, not before
    batch.flush(FlushReason::present);
    ASSERT_EQ(sink.runs.size(), 1u);
    ASSERT_EQ(sink.runs[0].quads, QuadBatch::max_capacity);
    // Read after draw_run has returned, which works because the batch that owns the array is still
    // alive.
    const gfx::BatchIndex* idx = sink.runs[0].indices;
    for (int q = 0; q < QuadBatch::max_capacity; ++q) {
        const int b = q * 4;
        // Both triangles share corner 0 and the diagonal to corner 2. Quad 2 starts at vertex 8
        // and gives 8, 9, 10 and 8, 10, 11. Checking up to the largest batch also shows that the
        // index type can hold the highest vertex number.
        const int expected[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(idx[q * 6 + k], expected[k]) << "quad " << q << " index " << k;
    }
}

TEST(QuadBatch, CapacityIsClampedToOneToTheLargestBatch) {
    RecordingSink sink;
    EXPECT_EQ(QuadBatch(sink, 0).capacity(), 1);
    EXPECT_EQ(QuadBatch(sink, -5).capacity(), 1);
    // 1 << 20 is 1,048,576, far above the limit, and must come down to it rather than be refused.
    EXPECT_EQ(QuadBatch(sink, 1 << 20).capacity(), QuadBatch::max_capacity);
}

// ---- memory --------------------------------------------------------------------------------

TEST(QuadBatch, ArraysNeitherMoveNorAllocateAfterConstruction) {
    CountingSink sink;
    QuadBatch batch(sink, 256);
    // Taken after the sink and batch exist, so what their construction allocates is not counted.
    const long before = allocations.load();
    // Many frames of mixed triggers: full buffers, texture runs, blend and viewport changes.
    for (int frame = 0; frame < 50; ++frame) {
        // Textures change every 300 quads: 1, 2, 1, then 2 for the last 100. As 300 exceeds the
        // capacity of 256, the longer stretches also meet a full buffer and go on with 44 quads
        // after it.
        for (int i = 0; i < 1000; ++i) add(batch, 1 + static_cast<TextureHandle>((i / 300) % 2), 0.0f);
        // The batch starts in alpha and frame 0 asks for light, so the mode really changes in each
        // frame and flushes what is waiting.
        batch.set_blend(frame % 2 == 0 ? BlendMode::light : BlendMode::alpha);
        // The size differs from frame to frame, but the blend change has just emptied the batch,
        // so this is a viewport change with no quads pending.
        batch.set_viewport({0, 0, frame, frame});
        for (int i = 0; i < 10; ++i) add(batch, 3, 0.0f);
        batch.flush(FlushReason::present);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_FALSE(sink.moved);
    // 1,000 and 10 quads a frame over 50 frames make 50,500; the total shows that no trigger
    // dropped or repeated a quad.
    EXPECT_EQ(sink.quads, 50L * 1010);
}

}  // namespace
