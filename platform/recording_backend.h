// A back-end that draws nothing and remembers everything it was asked to do.
//
// Tests use it to check exact geometry (positions, texture coordinates, textures) and
// texture creation without a window; the micro-benchmarks use it with recording off
// to measure the CPU cost of the drawing code alone. It makes frames of either kind,
// so code that tells OpenGL frames from SDL-renderer frames can be tested both ways.
#pragma once

#include "atlimage/platform/backend.h"

#include <vector>

namespace gfx {

class RecordingBackend final : public Backend {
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

    BackendKind kind() const override { return BackendKind::recording; }
    const char* name() const override { return "recording"; }
    FrameKind frame_kind() const override { return frame_kind_; }

    bool open(const DisplayMode& mode, Error* error) override;
    void close() override;
    bool is_open() const override { return open_; }
    int width() const override { return mode_.width; }
    int height() const override { return mode_.height; }
    bool is_full_screen() const override { return open_ && mode_.depth != 0; }

    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error) override;
    void destroy_texture(TextureHandle texture) override;
    void set_blend(BlendMode mode) override { blend = mode; }
    void set_viewport(int x, int y, int w, int h) override { viewport = {x, y, w, h}; }
    void clear(std::uint8_t, std::uint8_t, std::uint8_t) override { ++clears; }
    void draw_polygon(TextureHandle texture, const Vertex* vertices, int count) override;
    void draw_quads(TextureHandle texture, const Vertex* vertices, int count) override {
        for (int i = 0; i < count; ++i) draw_polygon(texture, vertices + 4 * i, 4);
    }
    void flush() override {}
    void present(bool vsync) override;
    std::vector<std::uint8_t> read_pixels(int, int, int, int) override { return {}; }
    FrameStats current_stats() const override { return current_; }
    FrameStats last_frame_stats() const override { return last_; }

    // What was asked; tests may clear `quads` and `polygons` between steps. Every
    // polygon goes into `polygons`; those of four vertices (quads and trimmed
    // rectangles) go into `quads` too.
    std::vector<Quad> quads;
    std::vector<Polygon> polygons;
    std::vector<Texture> textures;  // every texture ever made, in order
    // The texture made with `handle`; throws std::out_of_range for a handle never made.
    const Texture& texture(TextureHandle handle) const { return textures.at(handle - 1); }
    BlendMode blend = BlendMode::alpha;
    struct { int x, y, w, h; } viewport{0, 0, 0, 0};
    int clears = 0;
    int presents = 0;
    bool last_vsync = false;
    DisplayMode mode_;

private:
    FrameKind frame_kind_;
    bool record_quads_;
    bool open_ = false;
    TextureHandle last_texture_ = 0;
    FrameStats current_;
    FrameStats last_;
};

}  // namespace gfx
