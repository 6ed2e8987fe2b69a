/*
 * Keeps records in place of a display: textures are copied into a list, and polygons run through
 * counters and, with recording on, into lists of their own. Counts gather in current_ until
 * present() moves them to last_. close() marks the textures destroyed but leaves them listed, so
 * handles go on counting up after a reopening and old ones can still be looked up.
 */
#include "platform/recording_backend.h"

namespace gfx {

bool RecordingBackend::open(const DisplayMode& mode, Error* error) {
    mode_ = mode;
    open_ = true;
    succeed(error);
    return true;
}

void RecordingBackend::close() {
    for (auto& texture : textures) texture.destroyed = true;
    open_ = false;
    last_texture_ = 0;
}

TextureHandle RecordingBackend::create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                              Error* error) {
    if (!open_) return fail(error, ErrorCode::no_display, "recorded texture"), 0;
    succeed(error);
    const auto handle = static_cast<TextureHandle>(textures.size() + 1);  // texture() undoes the + 1
    textures.push_back({handle, width, height, filtered,
                        std::vector<std::uint8_t>(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)});
    return handle;
}

void RecordingBackend::destroy_texture(TextureHandle texture) {
    if (texture >= 1 && texture <= textures.size()) textures[texture - 1].destroyed = true;
}

// Counts as a batching back-end would: a new draw call and bind at every texture change.
void RecordingBackend::draw_polygon(TextureHandle texture, const Vertex* vertices, int count) {
    // The upper bound protects the copy below: a Polygon has room for max_polygon_vertices and no
    // more.
    if (count < 3 || count > max_polygon_vertices) return;
    if (texture != last_texture_) {
        ++current_.draw_calls;
        ++current_.texture_binds;
        last_texture_ = texture;
    }
    ++current_.quads;
    // A polygon of n vertices splits into n - 2 triangles: 2 for a quad, 4 for six vertices.
    current_.triangles += count - 2;
    if (record_quads_) {
        Polygon polygon{texture, count, {}};
        for (int i = 0; i < count; ++i) polygon.vertices[i] = vertices[i];
        polygons.push_back(polygon);
        if (count == 4) {
            Quad quad{texture, {}};
            for (int i = 0; i < 4; ++i) quad.corners[i] = vertices[i];
            quads.push_back(quad);
        }
    }
}

void RecordingBackend::present(bool vsync) {
    ++presents;
    last_vsync = vsync;
    last_ = current_;
    current_ = {};
    // Forgotten here so that a texture carried over into the next frame counts a draw call and a
    // bind there again.
    last_texture_ = 0;
}

}  // namespace gfx
