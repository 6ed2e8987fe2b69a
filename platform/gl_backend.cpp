// The OpenGL back-end: an SDL window with an OpenGL context, or a caller's context.
//
// ON CONTEXTS
// One back-end draws on OpenGL 2.x, on a 3.x/4.x core profile and on OpenGL ES 3.0: it
// uses only what all three share (vertex buffers, shaders, glDrawRangeElements with
// 32-bit indices), a vertex array object where the context has one, and shaders of one
// source whose version line is chosen when the context starts (gl_loader.h,
// gl_programs.h). Mask mode discards in the shader instead of using the alpha test,
// which core and ES contexts lack. A window of the back-end's own asks for the context
// kind its DisplayMode names (backend.h).
//
// ON STREAMING VERTICES
// Each run's vertices and indices are handed to one vertex buffer and one index buffer
// with glBufferData: the driver gives the buffer fresh storage (orphaning) rather than
// waiting for earlier draws that still read the old one, and copies exactly the run.
// The vertex layout is gfx::Vertex: position as two floats, colour as four unsigned
// bytes, texture coordinate as two floats, 20 bytes per vertex; the attribute pointers
// are set once per context (in the vertex array object where there is one).
//
// ON COORDINATES
// The projection is orthographic over the display, y down, one unit per display pixel.
// The viewport is a clip rectangle (glScissor); it never moves drawing coordinates.
// clear() fills the whole back buffer whatever the viewport. When full screen could
// only be had at the desktop's resolution, the display is scaled up, aspect kept and
// centred, and read_pixels() samples the scaled picture back at display size.
//
// ON STATE
// Requested state (texture, sampling, blend mode, viewport of the run being built) lives
// in the QuadBatch; what GL has now lives in the state cache `gl_`, which draw_run()
// consults so that no GL call is made that would change nothing. reset_state_cache() is
// the one place that forgets it. A filtered texture's filter is switched to nearest for
// an exact run (DrawCommand::nearest) and back at its next other run; GL keeps that per
// texture, so nearest_now_ lists the switched ones.
//
// ON A CALLER'S CONTEXT
// make_gl_attached_backend() draws on a window and context the caller made. The back-end saves the GL
// state it changes the first time it touches GL after a hand-back, and restores it in
// hand_back_target(), which runs at every flush(), present() and read_pixels()
// (gl_state.h; the list is in renderer.h, GL STATE ON THE CALLER'S CONTEXT).
//
// ON LONG FRAMES
// A run that ends because the batch is full (8,192 quads) is followed by glFlush, so
// that the driver starts drawing it while the program fills the next batch, instead of
// taking the whole frame at once when it is presented.
//
// Stats: draw_calls counts glDrawRangeElements calls; texture_binds counts the binds
// done for drawing (uploads bind too, but are not drawing).
#include "atlimage/platform/backend.h"
#include "platform/sdl_target_backend.h"
#include "platform/gl_loader.h"
#include "platform/gl_programs.h"
#include "platform/gl_state.h"
#include "platform/live_objects.h"
#include "platform/sdl_window.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace gfx {
namespace {

using detail::GlContextInfo;

// The context kind ATLAS_GL_CONTEXT names: 2.1 when it is not set, nothing when it
// names no kind.
std::optional<GlContextKind> context_from_environment() {
    const char* chosen = SDL_getenv("ATLAS_GL_CONTEXT");
    if (chosen == nullptr) return GlContextKind::gl21;
    const std::string name = chosen;
    if (name == "2.1") return GlContextKind::gl21;
    if (name == "3.3core") return GlContextKind::core33;
    if (name == "es3.0") return GlContextKind::es30;
    return std::nullopt;
}

// The context kind a window of our own asks for (GlContextKind::automatic resolved;
// open() has refused a setting that names no kind).
GlContextKind wanted_context(GlContextKind kind) {
    if (kind != GlContextKind::automatic) return kind;
    return context_from_environment().value_or(GlContextKind::gl21);
}

void ask_for_context(GlContextKind kind) {
    SDL_GL_ResetAttributes();
    const auto ask = [](int major, int minor, int profile) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    };
    switch (wanted_context(kind)) {
        case GlContextKind::core33: ask(3, 3, SDL_GL_CONTEXT_PROFILE_CORE); break;
        case GlContextKind::es30: ask(3, 0, SDL_GL_CONTEXT_PROFILE_ES); break;
        default: ask(2, 1, 0); break;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

class GlBackend final : public SdlTargetBackend {
public:
    GlBackend() {
        capabilities_.name = "OpenGL";
        capabilities_.kind = BackendKind::opengl;
        capabilities_.frames = FrameKind::opengl;
        capabilities_.blend_modes = all_blend_modes;
    }
    ~GlBackend() override { close(); }

    // Starts on a window of its own, or on the caller's; false, with `error` saying why,
    // when the target cannot be had.
    bool open(const DisplayMode& mode, Error* error);
    bool attach(SDL_Window* window, void* gl_context, Error* error);

    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error) override;
    void destroy_texture(TextureHandle texture) override;

    void present(bool vsync) override;
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) override;

private:
    void draw_run(const DrawCommand& run) override;
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void close();
    bool is_open() const { return context_ != nullptr; }

    bool start_context(Error* error);
    void make_buffers();
    void release_buffers();
    void bind_buffers();
    void reset_state_cache();
    void make_current();
    void take_target();
    void hand_back_target() override;
    void apply_blend(BlendMode mode);
    void apply_scissor(const Viewport& viewport);
    void bind_for_drawing(GLuint texture);
    void apply_sampling(GLuint texture, bool nearest);

    SDL_GLContext context_ = nullptr;
    // The drawable's height; the display lands in it as placement_ says (all of it,
    // unscaled, except at desktop full screen).
    int drawable_height_ = 0;

    GlContextInfo info_;
    detail::GlFunctions gl2_;
    detail::GlPrograms programs_;
    GLuint vertex_array_ = 0;  // 0 where the context has none
    GLuint vertex_buffer_ = 0;
    GLuint index_buffer_ = 0;
    GLint max_texture_size_ = 0;
    std::vector<GLuint> textures_;
    // Filtered textures whose filter is switched to nearest for the exact runs drawn
    // with them now (batching_backend.h); a texture's filter is its own state in GL.
    std::vector<GLuint> nearest_now_;

    // What GL has now. Flags say whether a value is known at all.
    struct StateCache {
        GLuint program = 0;  // 0: unknown
        bool texture_known = false;
        GLuint texture = 0;
        bool blend_known = false;
        BlendMode blend = BlendMode::alpha;
        bool scissor_known = false;
        Viewport scissor;
        bool scissor_test = false;  // on only while the viewport is smaller than the display
        int swap_interval = -1;     // -1: unknown
    } gl_;

    detail::GlCallerState caller_;  // while the back-end draws on an attached context
    bool holding_target_ = false;   // caller_ holds the caller's state, ours is set
};

// ---- display -------------------------------------------------------------------------------

bool GlBackend::open(const DisplayMode& mode, Error* error) {
    close();
    if (mode.gl_context == GlContextKind::automatic && !context_from_environment())
        return open_failed(error, std::string("ATLAS_GL_CONTEXT=") + SDL_getenv("ATLAS_GL_CONTEXT") +
                                      " names no OpenGL context kind (2.1, 3.3core or es3.0)");
    ask_for_context(mode.gl_context);
    if (!make_window(mode, SDL_WINDOW_OPENGL, "an OpenGL window", error)) return false;

    SDL_GLContext context = SDL_GL_CreateContext(window_);
    if (context == nullptr || SDL_GL_MakeCurrent(window_, context) != 0) {
        const std::string reason = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        if (context != nullptr) SDL_GL_DeleteContext(context);
        release_window();
        return open_failed(error, reason);
    }
    context_ = context;
    detail::count_made(detail::LiveObject::gl_context);
    return start_context(error);
}

bool GlBackend::attach(SDL_Window* window, void* gl_context, Error* error) {
    close();
    if (window == nullptr || gl_context == nullptr) return open_failed(error, "no window or no OpenGL context given");
    if (SDL_GetWindowID(window) == 0)
        return open_failed(error, "the given window is not a live SDL window (destroyed?)");
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0)
        return open_failed(error, "the given window was made without SDL_WINDOW_OPENGL");
    if (SDL_GL_MakeCurrent(window, gl_context) != 0)
        return open_failed(error, std::string("cannot make the given OpenGL context current: ") + SDL_GetError());
    int drawable_width = 0, drawable_height = 0;
    SDL_GL_GetDrawableSize(window, &drawable_width, &drawable_height);
    if (drawable_width <= 0 || drawable_height <= 0) return open_failed(error, "the given window has no drawable area");
    take_callers_window(window, drawable_width, drawable_height);
    context_ = gl_context;
    return start_context(error);
}

// The context is current: checks it, builds the programs and buffers and sets the state.
bool GlBackend::start_context(Error* error) {
    info_ = detail::query_context();
    std::string unusable = detail::load_functions(info_, gl2_);
    if (unusable.empty() && attached_) {
        // Building the programs and buffers changes the caller's bindings: give them back.
        caller_.save(info_, gl2_);
        holding_target_ = true;
    }
    if (unusable.empty() && !programs_.build(info_, gl2_))
        unusable = "the " + info_.describe() + " driver cannot build the drawing shaders";
    if (!unusable.empty()) {
        close();
        return open_failed(error, unusable);
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    capabilities_.max_texture_size = max_texture_size_;
    make_buffers();

    int drawable_width = 0;
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height_);
    place_in_output(drawable_width, drawable_height_);
    if (attached_) {
        hand_back_target();  // the first draw takes the target
    } else {
        reset_state_cache();
    }
    current_ = {};
    last_ = {};
    succeed(error);
    return true;
}

// The vertex and index buffers, and where the context has one, the vertex array object
// that records the attribute layout in them.
void GlBackend::make_buffers() {
    if (info_.vertex_arrays) {
        gl2_.GenVertexArrays(1, &vertex_array_);
        gl2_.BindVertexArray(vertex_array_);
    }
    gl2_.GenBuffers(1, &vertex_buffer_);
    gl2_.GenBuffers(1, &index_buffer_);
    if (info_.vertex_arrays) bind_buffers();
}

void GlBackend::release_buffers() {
    if (vertex_array_ != 0) gl2_.DeleteVertexArrays(1, &vertex_array_);
    const GLuint buffers[] = {vertex_buffer_, index_buffer_};
    if (vertex_buffer_ != 0) gl2_.DeleteBuffers(2, buffers);
    vertex_array_ = vertex_buffer_ = index_buffer_ = 0;
}

// Binds our buffers and points the attributes into the vertex buffer (in our vertex
// array object where there is one, whose binding comes first).
void GlBackend::bind_buffers() {
    if (vertex_array_ != 0) gl2_.BindVertexArray(vertex_array_);
    gl2_.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    gl2_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    gl2_.VertexAttribPointer(detail::gl_position_attribute, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, x)));
    gl2_.VertexAttribPointer(detail::gl_colour_attribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             offset(offsetof(Vertex, r)));
    gl2_.VertexAttribPointer(detail::gl_texcoord_attribute, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, u)));
    gl2_.EnableVertexAttribArray(detail::gl_position_attribute);
    gl2_.EnableVertexAttribArray(detail::gl_colour_attribute);
    gl2_.EnableVertexAttribArray(detail::gl_texcoord_attribute);
}

void GlBackend::close() {
    if (context_ == nullptr) return;
    SDL_GL_MakeCurrent(window_, context_);
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    detail::count_released(detail::LiveObject::gl_texture, static_cast<std::int64_t>(textures_.size()));
    textures_.clear();
    nearest_now_.clear();
    hand_back_target();  // before the program goes, so that it is not left in use
    programs_.release(gl2_);
    release_buffers();
    holding_target_ = false;
    if (!attached_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        detail::count_released(detail::LiveObject::gl_context);
    }
    context_ = nullptr;
    release_window();
}

// Sets every piece of GL state the back-end relies on and forgets the cached values.
void GlBackend::reset_state_cache() {
    gl_ = StateCache{};
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    if (info_.has_fixed_function()) glDisable(GL_ALPHA_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl2_.ActiveTexture(GL_TEXTURE0);

    const detail::Placement& p = placement_;
    glViewport(p.x, drawable_height_ - p.y - p.height, p.width, p.height);
    programs_.set_projection(gl2_, width_, height_);
    bind_buffers();
}

// Another renderer, SDL's own renderer or the caller may have made another context
// current since the last call; GL state is per context, so the cache stays valid.
void GlBackend::make_current() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

// On a caller's context: saves the caller's state and sets ours, once per hand-back.
void GlBackend::take_target() {
    make_current();
    if (!attached_ || holding_target_) return;
    holding_target_ = true;
    caller_.save(info_, gl2_);
    reset_state_cache();
}

void GlBackend::hand_back_target() {
    if (!attached_ || !holding_target_) return;
    holding_target_ = false;
    caller_.restore(info_, gl2_);
}

// ---- textures ------------------------------------------------------------------------------

TextureHandle GlBackend::create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                        Error* error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!is_open()) return fail(error, ErrorCode::no_display, "OpenGL texture of " + size), 0;
    if (rgba == nullptr || width <= 0 || height <= 0)
        return fail(error, ErrorCode::bad_argument, "OpenGL texture of " + size, "no pixels"), 0;
    if (width > max_texture_size_ || height > max_texture_size_)
        return fail(error, ErrorCode::texture_failed, "OpenGL texture of " + size,
                    "over the driver's largest texture side of " + std::to_string(max_texture_size_)),
               0;
    take_target();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return fail(error, ErrorCode::texture_failed, "OpenGL texture of " + size, "no texture name"), 0;
    glBindTexture(GL_TEXTURE_2D, name);
    gl_.texture_known = true;
    gl_.texture = name;

    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    for (int stale = 0; stale < 16 && glGetError() != GL_NO_ERROR; ++stale) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (const GLenum failed = glGetError(); failed != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        gl_.texture_known = false;
        return fail(error, ErrorCode::texture_failed, "OpenGL texture of " + size,
                    failed == GL_OUT_OF_MEMORY ? "out of video memory" : "the driver refused it"),
               0;
    }
    textures_.push_back(name);
    detail::count_made(detail::LiveObject::gl_texture);
    succeed(error);
    return name;
}

void GlBackend::destroy_texture(TextureHandle texture) {
    if (!is_open()) return;
    const auto it = std::find(textures_.begin(), textures_.end(), static_cast<GLuint>(texture));
    if (it == textures_.end()) return;
    make_current();
    const GLuint name = *it;
    *it = textures_.back();
    textures_.pop_back();
    glDeleteTextures(1, &name);
    detail::count_released(detail::LiveObject::gl_texture);
    std::erase(nearest_now_, name);
    if (gl_.texture == name) gl_.texture_known = false;  // GL fell back to texture 0
}

// ---- drawing -------------------------------------------------------------------------------

// Mask and solid draw without blending (mask discards in its program).
void GlBackend::apply_blend(BlendMode mode) {
    if (gl_.blend_known && gl_.blend == mode) return;
    const bool was_blending = gl_.blend_known && gl_.blend != BlendMode::mask && gl_.blend != BlendMode::solid;
    const bool blending = mode != BlendMode::mask && mode != BlendMode::solid;
    if (!gl_.blend_known || was_blending != blending) blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    gl_.blend_known = true;
    gl_.blend = mode;
    switch (mode) {
        case BlendMode::mask:
        case BlendMode::solid: return;
        case BlendMode::alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); return;
        case BlendMode::light: glBlendFunc(GL_SRC_ALPHA, GL_ONE); return;
        case BlendMode::shade: glBlendFunc(GL_DST_COLOR, GL_ZERO); return;
        case BlendMode::alpha_premultiplied: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); return;
        case BlendMode::light_premultiplied: glBlendFunc(GL_ONE, GL_ONE); return;
    }
}

// The viewport in display pixels becomes a scissor box in drawable pixels, y up. A
// viewport covering the display needs none: the view volume clips to the display, and
// llvmpipe rasterises measurably faster with the scissor test off.
void GlBackend::apply_scissor(const Viewport& viewport) {
    if (gl_.scissor_known && gl_.scissor == viewport) return;
    gl_.scissor_known = true;
    gl_.scissor = viewport;
    const bool whole_display = viewport.x <= 0 && viewport.y <= 0 && viewport.x + viewport.width >= width_ &&
                               viewport.y + viewport.height >= height_;
    if (whole_display) {
        if (gl_.scissor_test) glDisable(GL_SCISSOR_TEST);
        gl_.scissor_test = false;
        return;
    }
    if (!gl_.scissor_test) glEnable(GL_SCISSOR_TEST);
    gl_.scissor_test = true;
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

// Only filtered textures have exact runs, so a texture in nearest_now_ goes back to
// linear at its first run that is not exact.
void GlBackend::apply_sampling(GLuint texture, bool nearest) {
    const auto it = std::find(nearest_now_.begin(), nearest_now_.end(), texture);
    if (nearest == (it != nearest_now_.end())) return;
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (nearest)
        nearest_now_.push_back(texture);
    else
        nearest_now_.erase(it);
}

void GlBackend::draw_run(const DrawCommand& run) {
    take_target();
    apply_scissor(run.viewport);
    apply_blend(run.blend);
    bind_for_drawing(static_cast<GLuint>(run.texture));
    apply_sampling(static_cast<GLuint>(run.texture), run.nearest);
    const detail::GlProgram& program = programs_.pick(run.untinted, run.blend == BlendMode::mask);
    if (gl_.program != program.name) {
        gl2_.UseProgram(program.name);
        gl_.program = program.name;
    }
    gl2_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex)) * run.vertex_count, run.vertices,
                    GL_STREAM_DRAW);
    gl2_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(BatchIndex)) * run.index_count,
                    run.indices, GL_STREAM_DRAW);
    gl2_.DrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(run.vertex_count - 1), run.index_count,
                           GL_UNSIGNED_INT, nullptr);
    // A run that filled the batch is part of a long frame: the driver starts on it now
    // (ON LONG FRAMES).
    if (run.reason == FlushReason::buffer_full) glFlush();
    ++current_.draw_calls;
    current_.quads += run.quads;
    current_.triangles += run.index_count / 3;
}

void GlBackend::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    take_target();
    if (gl_.scissor_test) glDisable(GL_SCISSOR_TEST);
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gl_.scissor_test) glEnable(GL_SCISSOR_TEST);
}

void GlBackend::present(bool vsync) {
    make_current();
    const int interval = vsync ? 1 : 0;
    if (gl_.swap_interval != interval) {
        SDL_GL_SetSwapInterval(interval);
        gl_.swap_interval = interval;
    }
    hand_back_target();
    SDL_GL_SwapWindow(window_);
    end_frame();
}

// ---- read-back -----------------------------------------------------------------------------

std::vector<std::uint8_t> GlBackend::read_pixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    take_target();
    glReadBuffer(GL_BACK);

    const detail::OutputRect r = detail::output_rect(placement_, x, y, width, height);
    const auto row = static_cast<std::size_t>(r.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(r.height), 0);
    glReadPixels(r.x, drawable_height_ - r.y - r.height, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());

    std::vector<std::uint8_t> top_down(bottom_up.size());
    for (int j = 0; j < r.height; ++j)
        std::memcpy(top_down.data() + static_cast<std::size_t>(j) * row,
                    bottom_up.data() + static_cast<std::size_t>(r.height - 1 - j) * row, row);
    hand_back_target();
    return to_display_pixels(std::move(top_down), r, width, height);
}

}  // namespace

std::unique_ptr<Backend> make_gl_window_backend(const DisplayMode& mode, Error* error) {
    auto backend = std::make_unique<GlBackend>();
    if (!backend->open(mode, error)) return nullptr;
    return backend;
}

std::unique_ptr<Backend> make_gl_attached_backend(SDL_Window* window, void* gl_context, Error* error) {
    auto backend = std::make_unique<GlBackend>();
    if (!backend->attach(window, gl_context, error)) return nullptr;
    return backend;
}

}  // namespace gfx
