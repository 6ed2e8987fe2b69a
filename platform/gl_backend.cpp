// The OpenGL back-end: an SDL window with an OpenGL context.
//
// ON THE CHOICE OF GL 2.1 WITH CLIENT-SIDE ARRAYS
// Quads are drawn with the fixed-function pipeline from client-side vertex arrays
// (glVertexPointer / glColorPointer / glTexCoordPointer straight into the QuadBatch),
// one glDrawRangeElements of GL_TRIANGLES per run, rather than a GL 3.3 core context
// with a shader and a streamed VBO:
//   - It runs on every OpenGL the program may meet: any Mesa driver including
//     llvmpipe under Xvfb (where there is no GPU), old Windows ICDs, macOS legacy
//     contexts. Nothing is compiled at start-up and nothing can fail to link.
//   - With client arrays the driver copies exactly the referenced vertex range once,
//     at the draw call; there is no buffer to orphan or map, and the batch's memory can
//     be refilled the moment the call returns. glDrawRangeElements tells the driver that
//     range up front, so it does not scan the indices to find it.
//   - Mesa turns the fixed-function state into a shader of its own and caches it; the
//     few state combinations used here (five blend modes) cost nothing after the first
//     frame. Mask mode uses the fixed-function alpha test.
//   - Speed is the same either way on llvmpipe: a GLSL shader fed from a streamed VBO,
//     or from client-side attribute arrays, costs the same CPU time per quad as this path
//     to within measurement noise, because llvmpipe spends its time rasterising
//     triangles, not fetching vertices. So robustness decides.
// The vertex layout is gfx::Vertex: position as two floats, colour as four unsigned
// bytes, texture coordinate as two floats, 20 bytes per vertex.
//
// ON COORDINATES
// The projection is orthographic over the display, y down, one unit per display pixel.
// The viewport is a clip rectangle (glScissor); it never moves drawing coordinates.
// clear() fills the whole back buffer whatever the viewport. When full screen could
// only be had at the desktop's resolution, the display is scaled up, aspect kept and
// centred, and read_pixels() samples the scaled picture back at display size.
//
// ON STATE
// Requested state (texture, blend mode, viewport of the run being built) lives in the
// QuadBatch; what GL has now lives in the state cache `gl_`, which draw_run() consults
// so that no GL call is made that would change nothing. reset_state_cache() is the one
// place that forgets it, and it runs after every open.
//
// Stats: draw_calls counts glDrawRangeElements calls; texture_binds counts the binds
// done for drawing (uploads bind too, but are not drawing).
#include "platform/backend.h"
#include "platform/quad_batch.h"
#include "platform/sdl_window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gfx {
namespace {

class GlBackend final : public Backend, private QuadSink {
public:
    GlBackend() : batch_(*this) {}
    ~GlBackend() override { close(); }
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    BackendKind kind() const override { return BackendKind::opengl; }
    const char* name() const override { return "OpenGL"; }
    FrameKind frame_kind() const override { return FrameKind::opengl; }

    bool open(const DisplayMode& mode) override;
    void close() override;
    bool is_open() const override { return context_ != nullptr; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool is_full_screen() const override { return is_open() && screen_ != detail::ScreenMode::window; }

    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered) override;
    void destroy_texture(TextureHandle texture) override;

    void set_blend(BlendMode mode) override { batch_.set_blend(mode); }
    void set_viewport(int x, int y, int width, int height) override { batch_.set_viewport({x, y, width, height}); }
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;

    void draw_quad(TextureHandle texture, const Vertex (&corners)[4]) override {
        if (texture != 0 && is_open()) batch_.add(texture, corners);
    }

    void flush() override { batch_.flush(FlushReason::requested); }
    void present(bool vsync) override;
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) override;

    FrameStats current_stats() const override {
        FrameStats stats = current_;
        stats.quads += batch_.pending_quads();
        return stats;
    }
    FrameStats last_frame_stats() const override { return last_; }

private:
    void draw_run(const QuadRun& run) override;

    void reset_state_cache();
    void apply_blend(BlendMode mode);
    void apply_scissor(const Viewport& viewport);
    void bind_for_drawing(GLuint texture);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    detail::ScreenMode screen_ = detail::ScreenMode::window;
    int width_ = 0;
    int height_ = 0;

    // Where the display lands in the window's drawable: all of it, unscaled, except at
    // desktop full screen.
    int drawable_height_ = 0;
    detail::Placement placement_;

    PFNGLDRAWRANGEELEMENTSPROC draw_range_elements_ = nullptr;
    GLint max_texture_size_ = 0;
    std::vector<GLuint> textures_;

    QuadBatch batch_;

    // What GL has now. Flags say whether a value is known at all.
    struct StateCache {
        bool texture_known = false;
        GLuint texture = 0;
        bool blend_known = false;
        BlendMode blend = BlendMode::alpha;
        bool scissor_known = false;
        Viewport scissor;
        const Vertex* vertex_arrays = nullptr;  // base the three array pointers point into
        int swap_interval = -1;                 // -1: unknown
    } gl_;

    FrameStats current_;
    FrameStats last_;
};

// ---- display -------------------------------------------------------------------------------

bool GlBackend::open(const DisplayMode& mode) {
    close();
    if (!detail::init_sdl_video()) return false;

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    const detail::SdlWindow window = detail::create_sdl_window(mode, SDL_WINDOW_OPENGL);
    if (window.window == nullptr) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window.window);
    if (context == nullptr || SDL_GL_MakeCurrent(window.window, context) != 0) {
        if (context != nullptr) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window.window);
        return false;
    }
    window_ = window.window;
    context_ = context;
    screen_ = window.screen;
    width_ = mode.width;
    height_ = mode.height;

    // glDrawRangeElements is GL 1.2; plain glDrawElements does the same job on 1.1.
    int major = 1, minor = 0;
    if (const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
        std::sscanf(version, "%d.%d", &major, &minor);
    draw_range_elements_ = major > 1 || (major == 1 && minor >= 2)
                               ? reinterpret_cast<PFNGLDRAWRANGEELEMENTSPROC>(SDL_GL_GetProcAddress("glDrawRangeElements"))
                               : nullptr;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);

    int drawable_width = 0;
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height_);
    placement_ = detail::place_display(width_, height_, drawable_width, drawable_height_);
    reset_state_cache();
    batch_.discard();
    batch_.set_blend(BlendMode::alpha);
    batch_.set_viewport({0, 0, width_, height_});
    current_ = {};
    last_ = {};
    return true;
}

void GlBackend::close() {
    if (context_ == nullptr) return;
    batch_.discard();
    SDL_GL_MakeCurrent(window_, context_);
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    width_ = 0;
    height_ = 0;
}

// Sets every piece of GL state the back-end relies on and forgets the cached values.
void GlBackend::reset_state_cache() {
    gl_ = StateCache{};

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const detail::Placement& p = placement_;
    glViewport(p.x, drawable_height_ - p.y - p.height, p.width, p.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width_, height_, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// ---- textures ------------------------------------------------------------------------------

TextureHandle GlBackend::create_texture(const std::uint8_t* rgba, int width, int height, bool filtered) {
    if (!is_open() || rgba == nullptr || width <= 0 || height <= 0 || width > max_texture_size_ ||
        height > max_texture_size_)
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    gl_.texture_known = true;
    gl_.texture = name;

    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        gl_.texture_known = false;
        return 0;
    }
    textures_.push_back(name);
    return name;
}

void GlBackend::destroy_texture(TextureHandle texture) {
    if (!is_open()) return;
    const auto it = std::find(textures_.begin(), textures_.end(), static_cast<GLuint>(texture));
    if (it == textures_.end()) return;
    if (batch_.texture() == texture) batch_.flush(FlushReason::requested);
    const GLuint name = *it;
    *it = textures_.back();
    textures_.pop_back();
    glDeleteTextures(1, &name);
    if (gl_.texture == name) gl_.texture_known = false;  // GL fell back to texture 0
}

// ---- drawing -------------------------------------------------------------------------------

void GlBackend::apply_blend(BlendMode mode) {
    if (gl_.blend_known && gl_.blend == mode) return;
    gl_.blend_known = true;
    gl_.blend = mode;
    switch (mode) {
        case BlendMode::mask:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            return;
        case BlendMode::solid:
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            return;
        case BlendMode::alpha:
            glEnable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            return;
        case BlendMode::light:
            glEnable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            return;
        case BlendMode::shade:
            glEnable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            return;
    }
}

// The viewport in display pixels becomes a scissor box in drawable pixels, y up.
void GlBackend::apply_scissor(const Viewport& viewport) {
    if (gl_.scissor_known && gl_.scissor == viewport) return;
    gl_.scissor_known = true;
    gl_.scissor = viewport;
    const detail::Placement& p = placement_;
    const int x0 = p.x + p.to_output(viewport.x);
    const int y0 = p.y + p.to_output(viewport.y);
    const int x1 = p.x + p.to_output(viewport.x + std::max(viewport.width, 0));
    const int y1 = p.y + p.to_output(viewport.y + std::max(viewport.height, 0));
    glScissor(x0, drawable_height_ - y1, x1 - x0, y1 - y0);
}

void GlBackend::bind_for_drawing(GLuint texture) {
    if (gl_.texture_known && gl_.texture == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    gl_.texture_known = true;
    gl_.texture = texture;
    ++current_.texture_binds;
}

void GlBackend::draw_run(const QuadRun& run) {
    apply_scissor(run.viewport);
    apply_blend(run.blend);
    bind_for_drawing(static_cast<GLuint>(run.texture));
    if (gl_.vertex_arrays != run.vertices) {
        gl_.vertex_arrays = run.vertices;
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &run.vertices->x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &run.vertices->r);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &run.vertices->u);
    }
    const GLsizei index_count = run.quads * 6;
    if (draw_range_elements_ != nullptr)
        draw_range_elements_(GL_TRIANGLES, 0, static_cast<GLuint>(run.quads * 4 - 1), index_count, GL_UNSIGNED_SHORT,
                             run.indices);
    else
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_SHORT, run.indices);
    ++current_.draw_calls;
    current_.quads += run.quads;
}

void GlBackend::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!is_open()) return;
    batch_.flush(FlushReason::requested);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

void GlBackend::present(bool vsync) {
    if (!is_open()) return;
    batch_.flush(FlushReason::present);
    const int interval = vsync ? 1 : 0;
    if (gl_.swap_interval != interval) {
        SDL_GL_SetSwapInterval(interval);
        gl_.swap_interval = interval;
    }
    SDL_GL_SwapWindow(window_);
    last_ = current_;
    current_ = {};
}

// ---- read-back -----------------------------------------------------------------------------

std::vector<std::uint8_t> GlBackend::read_pixels(int x, int y, int width, int height) {
    if (!is_open() || width <= 0 || height <= 0) return {};
    batch_.flush(FlushReason::requested);
    glReadBuffer(GL_BACK);

    const detail::OutputRect r = detail::output_rect(placement_, x, y, width, height);
    const auto row = static_cast<std::size_t>(r.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(r.height), 0);
    glReadPixels(r.x, drawable_height_ - r.y - r.height, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());

    std::vector<std::uint8_t> top_down(bottom_up.size());
    for (int j = 0; j < r.height; ++j)
        std::memcpy(top_down.data() + static_cast<std::size_t>(j) * row,
                    bottom_up.data() + static_cast<std::size_t>(r.height - 1 - j) * row, row);
    if (placement_.scale == 1.0f) return top_down;
    return detail::sample_display_rect(top_down, r, placement_, width, height);
}

}  // namespace

std::unique_ptr<Backend> make_gl_backend() { return std::make_unique<GlBackend>(); }

}  // namespace gfx
