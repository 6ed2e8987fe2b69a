// A record of what back-ends that draw nothing were asked to do, for the tests.
//
// Tests check exact geometry (positions, texture coordinates, textures) and texture
// creation without a window; the micro-benchmarks record nothing, to measure the CPU
// cost of the drawing code alone. recording_opener() makes back-ends that write here,
// one at every opening; they make frames of either kind, so code that tells OpenGL
// frames from SDL-renderer frames can be tested both ways. With quads recorded, the
// renderer hands each polygon over as it is drawn (detail::PolygonByPolygon), so a test
// sees it at once.
#pragma once

#include "atlimage/platform/backend.h"

#include <memory>
#include <vector>

namespace gfx {

class RecordingBackend {
public:
    struct Quad {
        TextureHandle texture;
        Vertex corners[4];
    };
    struct Polygon {
        TextureHandle texture;
        int count;
        Vertex vertices[max_polygon_vertices];
    };
    struct Texture {
        TextureHandle handle;
        int width, height;
        bool filtered;
        std::vector<std::uint8_t> rgba;
        bool destroyed = false;
    };

    explicit RecordingBackend(FrameKind frames = FrameKind::opengl, bool record_quads = true)
        : frame_kind_(frames), record_quads_(record_quads) {}

    // What was asked; tests may clear `quads` and `polygons` between steps. Every
    // polygon goes into `polygons`; those of four vertices (quads and trimmed
    // rectangles) go into `quads` too.
    std::vector<Quad> quads;
    std::vector<Polygon> polygons;
    std::vector<Texture> textures;  // every texture ever made, in order
    // The texture made with `handle`; throws std::out_of_range for a handle never made.
    const Texture& texture(TextureHandle handle) const { return textures.at(handle - 1); }
    BlendMode blend = BlendMode::alpha;  // of the last run drawn
    struct { int x, y, w, h; } viewport{0, 0, 0, 0};  // of the last run drawn
    int clears = 0;
    int presents = 0;
    bool last_vsync = false;
    DisplayMode mode_;  // of the last opening
    bool open = false;  // while a back-end records here
    FrameStats current;  // counted as a batching back-end would (a draw call per texture change)
    FrameStats last;     // of the last presented frame
    FrameStats current_stats() const { return current; }
    FrameStats last_frame_stats() const { return last; }

    FrameKind frame_kind() const { return frame_kind_; }
    bool records_quads() const { return record_quads_; }
    // Records one command of a list (what a recording back-end's submit does).
    void record(const DrawCommand& command);

private:
    FrameKind frame_kind_;
    bool record_quads_;
    TextureHandle last_texture_ = 0;
    void record_polygon(TextureHandle texture, const Vertex* vertices, int count);
    friend class RecordingTarget;
};

// An opener whose back-ends record into `record`, which lives as long as the opener.
BackendOpener recording_opener(std::shared_ptr<RecordingBackend> record);

}  // namespace gfx
