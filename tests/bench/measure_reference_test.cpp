// The reference frame is a floor for the atlas path only if it draws what that path
// draws: on a recording back-end of either frame kind and for every geometry setting,
// its polygons are the atlas path's, in order, followed by the status lines.
#include "bench/measure_reference.h"

#include "bench_test_support.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::TPart;
using gfx::RecordingBackend;

// Recording back-end of `kind`, a display, and the sprites loaded for it (frames of
// that kind), with the program's state reset.
std::shared_ptr<atlas::TAtl> open_and_load(gfx::FrameKind kind, RecordingBackend*& recorder) {
    auto backend = std::make_unique<RecordingBackend>(kind, true);
    recorder = backend.get();
    gfx::select_backend(gfx::recording_opener(std::move(backend)));
    gfx::open_display(800, 600);
    bench_test::reset_program_state();
    return bench_test::load_sprites();
}

bool same_polygon(const RecordingBackend::Polygon& a, const RecordingBackend::Polygon& b) {
    if (a.texture != b.texture || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const gfx::Vertex& u = a.vertices[i];
        const gfx::Vertex& v = b.vertices[i];
        if (u.x != v.x || u.y != v.y || u.u != v.u || u.v != v.v || u.r != v.r || u.g != v.g || u.b != v.b ||
            u.a != v.a)
            return false;
    }
    return true;
}

TEST(MeasureReferenceTest, DrawsTheAtlasPathsPolygonsThenTheStatusLines) {
    const struct {
        gfx::FrameKind kind;
        const char* name;
    } kinds[] = {{gfx::FrameKind::opengl, "opengl frames"}, {gfx::FrameKind::sdl_renderer, "sdl_renderer frames"}};
    const struct {
        gfx::Geometry geometry;
        const char* name;
    } geometries[] = {{gfx::Geometry::measured, "measured"},
                      {gfx::Geometry::full_quads, "full_quads"},
                      {gfx::Geometry::polygons, "polygons"},
                      {gfx::Geometry::trimmed, "trimmed"}};
    const gfx::Geometry saved_geometry = gfx::get_geometry();
    for (const auto& kind : kinds) {
        RecordingBackend* recorder = nullptr;
        const std::shared_ptr<atlas::TAtl> atlas = open_and_load(kind.kind, recorder);
        ASSERT_TRUE(atlas && atlas->image) << "the embedded atlas did not load";

        // Particles of every sprite and many frames, turned, scaled and faded.
        gfx::seed_random(11);
        for (int i = 0; i < 60; ++i) {
            TPart& p = TPart::Create(500, static_cast<float>(gfx::rnd(0.0, 800.0)),
                                     static_cast<float>(gfx::rnd(0.0, 600.0)),
                                     static_cast<float>(gfx::rnd(0.0, 360.0)), 0.6f, 0.5f);
            p.scale = static_cast<float>(gfx::rnd(0.2, 2.0));
            p.alpha = static_cast<float>(gfx::rnd(0.1, 1.0));
        }
        TPart::singleSurface = 1;
        const std::vector<bench::measure::ReferenceQuad> quads = bench::measure::snapshot_quads(*atlas);
        ASSERT_EQ(quads.size(), TPart::particles.size()) << "every sprite has its frames in the atlas";

        for (const auto& geometry : geometries) {
            SCOPED_TRACE(std::string(kind.name) + ", geometry " + geometry.name);
            gfx::set_geometry(geometry.geometry);
            recorder->polygons.clear();
            gfx::clear_screen();
            TPart::DrawAll();
            gfx::present(false);
            const std::vector<RecordingBackend::Polygon> atlas_path = recorder->polygons;
            ASSERT_GE(atlas_path.size(), quads.size());

            recorder->polygons.clear();
            const int presents = recorder->presents;
            bench::measure::reference_frame(*atlas->image, quads, bench::DisplaySwitches{});
            const std::vector<RecordingBackend::Polygon>& reference = recorder->polygons;
            EXPECT_EQ(recorder->presents, presents + 1);
            ASSERT_GT(reference.size(), atlas_path.size()) << "the status lines follow the particles";
            for (std::size_t i = 0; i < atlas_path.size(); ++i)
                ASSERT_TRUE(same_polygon(reference[i], atlas_path[i])) << "polygon " << i << " differs";
        }
        bench_test::release_program_state();
    }
    gfx::set_geometry(saved_geometry);
}

}  // namespace
