// DrawListBuilder: where a renderer's polygons become the draw list its back-end runs.
//
// The renderer makes finished vertices and hands each polygon here with its texture;
// the builder tells whether it samples texel centres (ON EXACT DRAWS in quad_batch.h)
// and, for a back-end that asks, turns mirrored quads upright, then appends it to the
// QuadBatch. The renderer's draws write their vertices straight into the batch's arrays
// (slot(), then commit()), so a sprite's vertices are written once. Every run the batch
// ends goes to the back-end at once as a draw list of one command; a clear is a command
// of its own, after the run before it. The builder is the batch's sink, so the back-end
// sees lists only, never a polygon.
#pragma once

#include "atlimage/platform/backend.h"
#include "platform/quad_batch.h"

#include <cstring>
#include <vector>

namespace gfx::detail {

// A back-end that inspects what is drawn (the tests' recorder) derives from this as well
// as from Backend: the builder then hands it each polygon as it is drawn, in a list of
// its own, instead of gathering runs. Slow, and no concern of a back-end that draws.
class PolygonByPolygon {
protected:
    ~PolygonByPolygon() = default;
};

class DrawListBuilder final : private QuadSink {
public:
    // Builds lists for `backend`, which must outlive the builder.
    explicit DrawListBuilder(Backend& backend)
        : backend_(backend),
          exact_draws_(backend.capabilities().exact_pixels),
          unmirror_quads_(backend.capabilities().wants_unmirrored_quads),
          unbatched_(dynamic_cast<PolygonByPolygon*>(&backend) != nullptr),
          batch_(*this) {}
    DrawListBuilder(const DrawListBuilder&) = delete;
    DrawListBuilder& operator=(const DrawListBuilder&) = delete;

    // Where a polygon's vertices are written to be drawn without a copy: room for
    // max_polygon_vertices of them, drawn by commit() and forgotten by anything else.
    using Slot = Vertex (&)[max_polygon_vertices];
    Slot slot() { return *reinterpret_cast<Vertex(*)[max_polygon_vertices]>(batch_.next_slot()); }
    // Draws the textured convex polygon of `count` vertices (3 to max_polygon_vertices,
    // in order around it, either way round; any other count draws nothing) written at
    // `at`, the last slot(), with `texture` (not 0), as the fan of triangles from its
    // first vertex. Never allocates.
    void commit(TextureHandle texture, Vertex* at, int count) {
        if (count == 4 && unmirror_quads_ && mirrored(at)) {
            const Vertex upright[4] = {unmirror(at, 0), unmirror(at, 1), unmirror(at, 2), unmirror(at, 3)};
            std::memcpy(at, upright, sizeof upright);
        }
        batch_.commit(texture, count, [&] {
            if (!exact_draws_) return false;
            if (texture != grid_.texture) find_grid(texture);
            return grid_.filtered && samples_texel_centres(at, count, grid_.width, grid_.height);
        });
        if (unbatched_) [[unlikely]]
            batch_.flush(FlushReason::requested);
    }
    // How the polygons added after it blend, and where they are clipped; a change ends
    // the run.
    void set_blend(BlendMode mode) { batch_.set_blend(mode); }
    void set_viewport(const Viewport& viewport) { batch_.set_viewport(viewport); }
    // Ends the run being built and hands it to the back-end.
    void flush(FlushReason reason) { batch_.flush(reason); }
    // The run so far, then a fill of the whole target.
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        batch_.flush(FlushReason::requested);
        DrawCommand command;
        command.kind = DrawCommand::Kind::clear;
        command.clear_rgb[0] = r;
        command.clear_rgb[1] = g;
        command.clear_rgb[2] = b;
        backend_.submit({std::span(&command, 1)});
    }

    // Texture sizes that exact draws are judged by: the renderer records each texture it
    // makes and forgets each one it destroys.
    void record_texture(TextureHandle texture, int width, int height, bool filtered) {
        forget_texture(texture);
        grids_.push_back({texture, static_cast<float>(width), static_cast<float>(height), filtered});
    }
    // Forgets `texture`, ending the run first when it draws with it.
    void forget_texture(TextureHandle texture) {
        if (batch_.texture() == texture && batch_.pending_quads() != 0) batch_.flush(FlushReason::requested);
        std::erase_if(grids_, [texture](const TexelGrid& g) { return g.texture == texture; });
        grid_ = {};
    }
    // On for a back-end whose display pixels are output pixels: exact draws on filtered
    // textures sample the nearest texel. Off, every draw on a filtered texture samples
    // linearly; for comparisons.
    void set_nearest_for_exact_draws(bool on) { exact_draws_ = on && backend_.capabilities().exact_pixels; }

    // Polygons and triangles added and not yet handed over.
    int pending_quads() const { return batch_.pending_quads(); }
    int pending_triangles() const { return batch_.pending_triangles(); }

private:
    void draw_run(const QuadRun& run) override { backend_.submit({std::span(&run, 1)}); }

    // A quad of corners top-left, top-right, bottom-right, bottom-left turns clockwise on
    // screen (y down); a mirrored one the other way.
    static bool mirrored(const Vertex* q) {
        return (q[1].x - q[0].x) * (q[3].y - q[0].y) - (q[1].y - q[0].y) * (q[3].x - q[0].x) < 0.0f;
    }
    // Corner k of the mirrored quad `q` in upright order: the corners taken the other way
    // round, from the neighbour of corner 0 that lies nearer the top-left (corner 1 for a
    // mirror left to right, corner 3 for one top to bottom).
    static Vertex unmirror(const Vertex* q, int k) {
        const int start = q[1].x + q[1].y <= q[3].x + q[3].y ? 1 : 3;
        return q[(start - k + 4) % 4];
    }
    struct TexelGrid {
        TextureHandle texture = 0;
        float width = 1.0f, height = 1.0f;
        bool filtered = false;
    };
    void find_grid(TextureHandle texture) {
        grid_ = {};
        grid_.texture = texture;
        for (const TexelGrid& g : grids_)
            if (g.texture == texture) grid_ = g;
    }

    Backend& backend_;
    bool exact_draws_;
    bool unmirror_quads_;
    bool unbatched_;
    QuadBatch batch_;
    std::vector<TexelGrid> grids_;
    TexelGrid grid_;  // the last texture drawn with, or one not recorded (never filtered)
};

}  // namespace gfx::detail
