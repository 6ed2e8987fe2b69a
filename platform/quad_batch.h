// QuadBatch: the CPU-side vertex and index arrays that both real back-ends fill with
// quads and small convex polygons.
//
// ON RUNS AND FLUSHES
// A run is a sequence of polygons that can go to the screen in one draw call: same
// texture, same blend mode, same viewport. The batch keeps the state of
// the run being built and sends the run to its sink (one draw call) at exactly these
// moments:
//   - texture change  : add() with another texture than the run's;
//   - blend change    : set_blend() with another mode than the run's;
//   - viewport change : set_viewport() with another rectangle than the run's;
//   - buffer full     : add() when the polygon's vertices or indices would not fit;
//   - present         : the owner calls flush(FlushReason::present);
//   - requested       : the owner calls flush(FlushReason::requested) before it needs
//                       the screen up to date (clear, read-back, texture release).
// Colour, alpha, geometry and sampling never end a run. Setting the
// blend mode or viewport to the value it already has does nothing, so callers need not
// check first. An empty batch never calls its sink.
//
// ON MEMORY
// Vertex and index arrays are allocated once, by the constructor, and never grow,
// shrink or move: the data pointers a sink sees are the same at every flush. The
// vertex array has room for one polygon past its capacity, next_slot(): a caller that
// makes vertices writes them there, and commit() makes them part of the run with a
// compare and their indices, no copy (add() is a copy there and a commit). The batch
// keeps counts (offsets), never write pointers. Each polygon of n vertices becomes the
// fan of n - 2 triangles (0, k, k + 1) of its own vertices, so a quad is (0,1,2) and
// (0,2,3). The capacity counts quads: 4 vertices each; the index array has room for the
// worst case, polygons of max_polygon_vertices vertices filling the vertex array.
//
// Indices are 32-bit although a batch needs no more than 16: llvmpipe's vertex stage,
// which runs on the drawing thread before any rasteriser thread starts, takes a slower
// path for 16-bit indices. The 500-sprite frame as one 16-bit draw cost its drawing
// thread 2.30 M instructions against 1.71 M with 32-bit indices, with the same vertices
// (callgrind --separate-threads); with 15 rasteriser threads that serial part is what
// sets the frame time.
//
// ON EXACT DRAWS
// A polygon whose pixels each sample one texel at its very centre (texels shifted onto
// pixels by whole pixels: one texel per pixel, upright and unmirrored) shows the same
// pixels whether the texture is filtered or not, and nearest sampling is the cheaper of
// the two for a software rasteriser. samples_texel_centres() tells such polygons apart;
// the batch notes for each run whether all of its polygons are (as for tint, ON
// UNTINTED RUNS), without ending a run for it: a run of exact draws samples the cheap
// way, and a run that mixes them with others (sprites moving at sub-pixel speed, some on
// whole pixels and some not) samples linearly in one draw call, the same pixels either
// way. The batch asks the caller's test for a polygon only while its run is still
// exact: after the first polygon that is not, the run's answer is known, and turned or
// scaled sprites pay nothing for the test.
//
// ON UNTINTED RUNS
// Most sprites are drawn in their own colours, their vertex colour white with only the
// alpha varying. The batch notes for each run whether every vertex is so (red, green and
// blue at 255), without ending a run when one is not; a back-end may then draw the run
// with a program that reads alpha alone from the colour, which gives the same pixels
// and spares the rasteriser three values to interpolate at every pixel.
//
// The batch knows no graphics API: a sink that only counts is enough to drive it.
#pragma once

#include "atlimage/platform/backend.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace gfx {

// One run, as handed to a sink: a draw command of the front end's list (backend.h).
using QuadRun = DrawCommand;

// Whether each of the `count` vertices has red, green and blue at 255 (ON UNTINTED RUNS).
// The four colour bytes of every vertex are read as one word and the words ANDed, so the
// check is a few instructions a quad.
inline bool untinted(const Vertex* vertices, int count) {
    static_assert(offsetof(Vertex, g) == offsetof(Vertex, r) + 1 && offsetof(Vertex, a) == offsetof(Vertex, r) + 3);
    constexpr auto rgb = std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{255, 255, 255, 0});
    std::uint32_t all = rgb;
    for (int k = 0; k < count; ++k) {
        std::uint32_t word;
        std::memcpy(&word, &vertices[k].r, sizeof word);
        all &= word;
    }
    return all == rgb;
}

namespace detail {
// How far `d` lies from the nearest whole number, in a few instructions: the back-ends
// ask for every sprite, and std::nearbyint is a call into the C library on x86-64
// without SSE 4.1. Below 2^23, adding 2^23 leaves a float whose spacing is 1, so adding
// and taking it away again rounds to the nearest whole number; from 2^23 on every float
// is whole. Infinities and NaN give 0, so they pass the test below as they did with
// std::nearbyint.
inline float distance_to_whole(float d) {
    constexpr float two_to_23 = 8388608.0f;
    const float a = std::abs(d);
    if (!(a < two_to_23)) return 0.0f;
    return std::abs(a - ((a + two_to_23) - two_to_23));
}
}  // namespace detail

// Whether every pixel that the polygon of `count` vertices covers samples a texture of
// `texture_width` by `texture_height` texels at a texel's centre: the polygon maps
// texels onto pixels by a shift of whole pixels alone (one texel per pixel, upright,
// unmirrored), so every vertex lies the same whole number of pixels away from its
// texel position. Differences within 1/1024 of a whole number count as whole (float
// rounding of a trimmed rectangle's edges); that far off a centre, linear sampling gives
// the texel's own value.
inline bool samples_texel_centres(const Vertex* vertices, int count, float texture_width, float texture_height) {
    constexpr float tolerance = 1.0f / 1024.0f;
    if (count < 3) return false;
    const float dx = vertices[0].x - vertices[0].u * texture_width;
    const float dy = vertices[0].y - vertices[0].v * texture_height;
    if (detail::distance_to_whole(dx) > tolerance || detail::distance_to_whole(dy) > tolerance) return false;
    for (int i = 1; i < count; ++i) {
        const Vertex& v = vertices[i];
        if (std::abs(v.x - v.u * texture_width - dx) > tolerance || std::abs(v.y - v.v * texture_height - dy) > tolerance)
            return false;
    }
    return true;
}

class QuadSink {
public:
    virtual void draw_run(const QuadRun& run) = 0;

protected:
    ~QuadSink() = default;
};

class QuadBatch {
public:
    static constexpr int max_capacity = 16384;  // 65536 vertices
    static constexpr int default_capacity = 8192;

    // A batch of `capacity` quads (clamped to 1..max_capacity) that flushes into `sink`.
    // The sink must outlive the batch.
    explicit QuadBatch(QuadSink& sink, int capacity = default_capacity);
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Where the next polygon's vertices go: the end of the batch's own vertex array, which
    // always has room for max_polygon_vertices more, so that a caller writes them there
    // instead of copying them in. Writing there adds nothing until commit().
    Vertex* next_slot() { return vertices_.get() + vertex_count_; }
    // Adds the polygon of `count` vertices written at next_slot() (3 to
    // max_polygon_vertices, in order around it; any other count adds nothing), ending the
    // current run first if the texture differs or the arrays are full (the polygon then
    // moves to the start of the emptied arrays). `exact()` says whether it samples texel
    // centres (ON EXACT DRAWS); it is asked only while the run may still be exact, so a
    // run of sprites that are not costs nothing for it. Never allocates.
    template <class Exact>
    void commit(TextureHandle texture, int count, Exact&& exact) {
        if (count != 4 || texture != texture_ || vertex_count_ + 4 > vertex_capacity_) [[unlikely]] {
            commit_other(texture, count, exact());
            return;
        }
        const auto first = static_cast<BatchIndex>(vertex_count_);
        BatchIndex* i = indices_.get() + index_count_;
        i[0] = first;
        i[1] = static_cast<BatchIndex>(first + 1);
        i[2] = static_cast<BatchIndex>(first + 2);
        i[3] = first;
        i[4] = static_cast<BatchIndex>(first + 2);
        i[5] = static_cast<BatchIndex>(first + 3);
        untinted_ = untinted_ && untinted(vertices_.get() + vertex_count_, 4);
        if (exact_) exact_ = exact();
        vertex_count_ += 4;
        index_count_ += 6;
        ++quads_;
    }
    void commit(TextureHandle texture, int count, bool exact = false) {
        commit(texture, count, [exact] { return exact; });
    }
    // Appends a copy of the convex polygon of `count` vertices, likewise.
    void add(TextureHandle texture, const Vertex* vertices, int count, bool exact = false) {
        if (count < 3 || count > max_polygon_vertices) return;
        std::memcpy(next_slot(), vertices, sizeof(Vertex) * static_cast<std::size_t>(count));
        commit(texture, count, exact);
    }
    void add(TextureHandle texture, const Vertex (&corners)[4], bool exact = false) { add(texture, corners, 4, exact); }

    void set_blend(BlendMode mode) {
        if (mode == blend_) return;
        flush(FlushReason::blend_change);
        blend_ = mode;
    }
    void set_viewport(const Viewport& viewport) {
        if (viewport == viewport_) return;
        flush(FlushReason::viewport_change);
        viewport_ = viewport;
    }

    // Sends the pending run, if any, to the sink.
    void flush(FlushReason reason);

    // Drops pending quads without drawing them and forgets the run's texture; blend
    // mode and viewport are kept. For a display that closes.
    void discard() {
        quads_ = 0;
        vertex_count_ = 0;
        index_count_ = 0;
        untinted_ = true;
        exact_ = true;
        texture_ = 0;
    }

    int pending_quads() const { return quads_; }
    int pending_triangles() const { return index_count_ / 3; }
    int capacity() const { return capacity_; }
    TextureHandle texture() const { return texture_; }
    BlendMode blend() const { return blend_; }
    const Viewport& viewport() const { return viewport_; }

private:
    void start_run(TextureHandle texture);
    void commit_other(TextureHandle texture, int count, bool exact);
    // Whether a polygon of `count` vertices fits in the arrays after the run's.
    bool fits(int count) const {
        return vertex_count_ + count <= vertex_capacity_ && index_count_ + 3 * (count - 2) <= index_capacity_;
    }

    QuadSink& sink_;
    int capacity_;
    int vertex_capacity_;
    int index_capacity_;
    int quads_ = 0;
    int vertex_count_ = 0;
    int index_count_ = 0;
    TextureHandle texture_ = 0;
    bool untinted_ = true;  // of the run being built
    bool exact_ = true;     // of the run being built: every polygon samples texel centres
    BlendMode blend_ = BlendMode::alpha;
    Viewport viewport_;
    std::unique_ptr<Vertex[]> vertices_;
    std::unique_ptr<BatchIndex[]> indices_;
};

}  // namespace gfx
