// The OpenGL back-end: an SDL window with an OpenGL context.
//
// ON THE CHOICE OF GL 2.1, A TINY SHADER AND CLIENT-SIDE ARRAYS
// The context is OpenGL 2.1 (2.0 suffices). Quads are drawn by a two-line GLSL 1.10
// program from client-side vertex attribute arrays that point straight into the
// QuadBatch, one glDrawRangeElements of GL_TRIANGLES per run. The alternatives were the
// fixed-function pipeline (glVertexPointer and friends) and a GL 3.3 core context with a
// streamed VBO. Measured on Mesa llvmpipe under Xvfb, where the benchmark is limited by
// rasterisation, not by vertex submission:
//   - The shader costs less CPU time per pixel than fixed function (5 to 25 percent in
//     our runs), which interpolates four-component texture coordinates and divides by q
//     at every pixel; on tiny quads the two are equal.
//   - How vertices reach the driver makes no measurable difference: client arrays and a
//     streamed VBO cost the same. Client arrays need no buffer to orphan or map; the
//     driver copies exactly the referenced range at the draw call (glDrawRangeElements
//     names it, so the indices are not scanned), and the batch's memory can be refilled
//     as soon as the call returns.
//   - A 2.1 context exists on every OpenGL the program may meet (any Mesa driver, old
//     Windows drivers, macOS legacy contexts), where a 3.3 core context does not, and it
//     keeps the fixed-function alpha test, which mask mode uses.
// The vertex layout is gfx::Vertex: position as two floats, colour as four unsigned
// bytes, texture coordinate as two floats, 20 bytes per vertex. GL 2.0 entry points are
// loaded through SDL for each context (Windows does not export them). A context without
// them, or in which the program does not build, is not opened.
//
// ON UNTINTED RUNS
// There are two programs. A run whose every vertex colour is white but for its alpha
// (quad_batch.h, ON UNTINTED RUNS), as most sprites and text are, is drawn by one that
// carries alpha alone to the pixels and multiplies only the texel's alpha by it; any
// other run by one that multiplies the texel by the whole colour. Multiplying by 1.0
// changes nothing, so both give the same pixels on an untinted run, and llvmpipe then
// interpolates three values fewer at every pixel: the benchmark's whole-quad frame of 500
// sprites took 88.0 M instructions instead of 96.1 M (callgrind, a hundred frames).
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
// the one place that forgets it, and it runs after every open. A filtered texture's
// filter is switched to nearest for an exact run (batching_backend.h) and back at its
// next other run; GL keeps that per texture, so nearest_now_ lists the switched ones.
//
// ON A CALLER'S CONTEXT
// attach() draws on a window and GL 2.x context the caller made (a compatibility
// context: the program uses client-side arrays). The back-end then saves the pieces of
// GL state it changes the first time it touches GL after a hand-back, and restores them
// in hand_back_target(), which runs at every flush(), present() and read_pixels(): the
// current program, the bound 2D texture and active unit, the array and element buffer
// bindings, blending (on/off and factors), the alpha test and its function, the
// scissor test and box,
// the viewport, the three vertex attribute arrays it enables, and the pixel-store
// alignments. Depth test, culling and dithering are switched off while it draws and
// restored too. The caller calls flush() before its own GL drawing.
//
// ON LONG FRAMES
// A run that ends because the batch is full (8,192 quads) is followed by glFlush, so
// that the driver starts drawing it while the program fills the next batch, instead of
// taking the whole frame at once when it is presented. Only frames of many thousand
// sprites have such runs; others flush nothing more than before. On llvmpipe, 50,000
// sprites at scale 0.1 took 0.89 of the time per frame (six interleaved pairs of runs,
// 0.79 to 0.95) and 0.93 of the CPU time.
//
// Stats: draw_calls counts glDrawRangeElements calls; texture_binds counts the binds
// done for drawing (uploads bind too, but are not drawing).
#include "atlimage/platform/backend.h"
#include "platform/batching_backend.h"
#include "platform/live_objects.h"
#include "platform/sdl_window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace gfx {
namespace {

// GL 3.2's profile query, named here for headers older than it.
constexpr GLenum context_profile_mask = 0x9126;
constexpr GLint context_core_profile_bit = 0x1;

// Attribute locations of the program's inputs.
constexpr GLuint position_attribute = 0;
constexpr GLuint colour_attribute = 1;
constexpr GLuint texcoord_attribute = 2;

// The program for any vertex colour.
constexpr const char* tinted_vertex_shader_source = R"(#version 110
uniform vec4 to_clip;  // display pixels to clip space: scale x, scale y, offset x, offset y
attribute vec2 position;
attribute vec4 colour;
attribute vec2 texcoord;
varying vec4 v_colour;
varying vec2 v_texcoord;
void main() {
    v_colour = colour;
    v_texcoord = texcoord;
    gl_Position = vec4(position * to_clip.xy + to_clip.zw, 0.0, 1.0);
}
)";
constexpr const char* tinted_fragment_shader_source = R"(#version 110
uniform sampler2D image;
varying vec4 v_colour;
varying vec2 v_texcoord;
void main() {
    gl_FragColor = texture2D(image, v_texcoord) * v_colour;
}
)";

// The program for untinted runs (ON UNTINTED RUNS): the colour's red, green and blue are
// 1.0, so only its alpha is carried to the pixels.
constexpr const char* untinted_vertex_shader_source = R"(#version 110
uniform vec4 to_clip;
attribute vec2 position;
attribute vec4 colour;
attribute vec2 texcoord;
varying float v_alpha;
varying vec2 v_texcoord;
void main() {
    v_alpha = colour.a;
    v_texcoord = texcoord;
    gl_Position = vec4(position * to_clip.xy + to_clip.zw, 0.0, 1.0);
}
)";
constexpr const char* untinted_fragment_shader_source = R"(#version 110
uniform sampler2D image;
varying float v_alpha;
varying vec2 v_texcoord;
void main() {
    vec4 texel = texture2D(image, v_texcoord);
    gl_FragColor = vec4(texel.rgb, texel.a * v_alpha);
}
)";

// Entry points beyond OpenGL 1.1, loaded once per context.
struct GlFunctions {
    PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    // For a caller's context: what the back-end saves and restores around its drawing.
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLGETVERTEXATTRIBIVPROC GetVertexAttribiv = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;

    // False when the context lacks any of them.
    bool load() {
        bool all = true;
        const auto get = [&all](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            all = all && function != nullptr;
        };
        get(DrawRangeElements, "glDrawRangeElements");
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(DeleteShader, "glDeleteShader");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(DeleteProgram, "glDeleteProgram");
        get(UseProgram, "glUseProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform4f, "glUniform4f");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(ActiveTexture, "glActiveTexture");
        get(BindBuffer, "glBindBuffer");
        get(BlendFuncSeparate, "glBlendFuncSeparate");
        get(GetVertexAttribiv, "glGetVertexAttribiv");
        get(DisableVertexAttribArray, "glDisableVertexAttribArray");
        return all;
    }
};

class GlBackend final : public BatchingBackend {
public:
    GlBackend() = default;
    ~GlBackend() override { close(); }

    BackendKind kind() const override { return BackendKind::opengl; }
    const char* name() const override { return "OpenGL"; }
    FrameKind frame_kind() const override { return FrameKind::opengl; }

    bool open(const DisplayMode& mode, Error* error) override;
    bool attach(SDL_Window* window, void* gl_context, Error* error) override;
    void close() override;
    bool is_open() const override { return context_ != nullptr; }

    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error) override;
    void destroy_texture(TextureHandle texture) override;

    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;

    void present(bool vsync) override;
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) override;

private:
    void draw_run(const QuadRun& run) override;

    // A linked program and where its uniforms are.
    struct Program {
        GLuint name = 0;
        GLint to_clip = -1;
        GLint image = -1;
    };

    bool start_context(Error* error);
    bool build_programs();
    Program build_program(const char* vertex_source, const char* fragment_source);
    void release_programs();
    void use_program(const Program& program);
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

    GlFunctions gl2_;
    Program tinted_program_;
    Program untinted_program_;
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
        const Vertex* vertex_arrays = nullptr;  // base the three attribute pointers point into
        int swap_interval = -1;                 // -1: unknown
    } gl_;

    // The caller's GL state while the back-end draws on an attached context.
    struct CallerState {
        GLint program, texture, active_texture, array_buffer, element_buffer, viewport[4], scissor_box[4];
        GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha, unpack_alignment, pack_alignment;
        GLboolean blend, alpha_test, scissor_test, depth_test, cull_face, dither;
        GLint attribute_enabled[3];
        GLfloat clear_colour[4];
        GLint alpha_func;
        GLfloat alpha_ref;
    } caller_{};
    bool holding_target_ = false;  // caller_ holds the caller's state, ours is set
};

// ---- display -------------------------------------------------------------------------------

bool GlBackend::open(const DisplayMode& mode, Error* error) {
    close();
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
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

// The context is current: checks it, builds the program and sets the state.
bool GlBackend::start_context(Error* error) {
    // A context of a version below 2.0 may still hand out the entry points; it cannot run them.
    int major = 0, minor = 0;
    if (const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
        std::sscanf(version, "%d.%d", &major, &minor);
    // Client-side vertex arrays do not exist in a core profile (3.2 and later).
    GLint profile = 0;
    if (major >= 3) {
        for (int stale = 0; stale < 16 && glGetError() != GL_NO_ERROR; ++stale) {
        }
        glGetIntegerv(context_profile_mask, &profile);
        if (glGetError() != GL_NO_ERROR) profile = 0;
    }
    std::string unusable;
    if ((profile & context_core_profile_bit) != 0)
        unusable = "a core-profile OpenGL context cannot be drawn on; give a compatibility (or 2.x) context";
    else if (major < 2)
        unusable = "OpenGL 2.0 or later is needed; the context offers " + std::to_string(major) + "." +
                   std::to_string(minor);
    else if (!gl2_.load())
        unusable = "the OpenGL driver lacks OpenGL 2.0 entry points";
    else if (!build_programs())
        unusable = "the OpenGL driver cannot build the drawing shaders";
    if (!unusable.empty()) {
        close();
        return open_failed(error, unusable);
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);

    int drawable_width = 0;
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height_);
    place_in_output(drawable_width, drawable_height_);
    if (attached_) {
        hand_back_target();  // nothing taken yet; the first draw takes the target
    } else {
        reset_state_cache();
    }
    start_display();
    succeed(error);
    return true;
}

void GlBackend::close() {
    if (context_ == nullptr) return;
    batch_.discard();
    SDL_GL_MakeCurrent(window_, context_);
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    detail::count_released(detail::LiveObject::gl_texture, static_cast<std::int64_t>(textures_.size()));
    textures_.clear();
    forget_textures();
    nearest_now_.clear();
    hand_back_target();  // before the program goes, so that it is not left in use
    release_programs();
    holding_target_ = false;
    if (!attached_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        detail::count_released(detail::LiveObject::gl_context);
    }
    context_ = nullptr;
    release_window();
}

// Builds both programs; false when the driver refuses either.
bool GlBackend::build_programs() {
    tinted_program_ = build_program(tinted_vertex_shader_source, tinted_fragment_shader_source);
    untinted_program_ = build_program(untinted_vertex_shader_source, untinted_fragment_shader_source);
    return tinted_program_.name != 0 && untinted_program_.name != 0;
}

// Compiles and links one program; its name is 0 when the driver refuses it.
GlBackend::Program GlBackend::build_program(const char* vertex_source, const char* fragment_source) {
    const auto compile = [this](GLenum type, const char* source) {
        const GLuint shader = gl2_.CreateShader(type);
        gl2_.ShaderSource(shader, 1, &source, nullptr);
        gl2_.CompileShader(shader);
        GLint compiled = GL_FALSE;
        gl2_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE) return shader;
        gl2_.DeleteShader(shader);
        return GLuint{0};
    };
    const GLuint vertex_shader = compile(GL_VERTEX_SHADER, vertex_source);
    const GLuint fragment_shader = compile(GL_FRAGMENT_SHADER, fragment_source);
    Program program;
    if (vertex_shader != 0 && fragment_shader != 0) {
        program.name = gl2_.CreateProgram();
        gl2_.AttachShader(program.name, vertex_shader);
        gl2_.AttachShader(program.name, fragment_shader);
        gl2_.BindAttribLocation(program.name, position_attribute, "position");
        gl2_.BindAttribLocation(program.name, colour_attribute, "colour");
        gl2_.BindAttribLocation(program.name, texcoord_attribute, "texcoord");
        gl2_.LinkProgram(program.name);
        GLint linked = GL_FALSE;
        gl2_.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            gl2_.DeleteProgram(program.name);
            program.name = 0;
        }
    }
    // Attached shaders live on with the program; the names are no longer needed.
    if (vertex_shader != 0) gl2_.DeleteShader(vertex_shader);
    if (fragment_shader != 0) gl2_.DeleteShader(fragment_shader);
    if (program.name == 0) return {};
    detail::count_made(detail::LiveObject::gl_program);
    program.to_clip = gl2_.GetUniformLocation(program.name, "to_clip");
    program.image = gl2_.GetUniformLocation(program.name, "image");
    return program;
}

void GlBackend::release_programs() {
    for (Program* program : {&tinted_program_, &untinted_program_}) {
        if (program->name == 0) continue;
        gl2_.DeleteProgram(program->name);
        detail::count_released(detail::LiveObject::gl_program);
        *program = {};
    }
}

void GlBackend::use_program(const Program& program) {
    if (gl_.program == program.name) return;
    gl2_.UseProgram(program.name);
    gl_.program = program.name;
}

// Sets every piece of GL state the back-end relies on and forgets the cached values.
void GlBackend::reset_state_cache() {
    gl_ = StateCache{};

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // Orthographic over the display, y down: x' = 2x / w - 1, y' = 1 - 2y / h.
    const detail::Placement& p = placement_;
    glViewport(p.x, drawable_height_ - p.y - p.height, p.width, p.height);
    for (const Program* program : {&tinted_program_, &untinted_program_}) {
        use_program(*program);
        gl2_.Uniform4f(program->to_clip, 2.0f / static_cast<float>(width_), -2.0f / static_cast<float>(height_), -1.0f,
                       1.0f);
        gl2_.Uniform1i(program->image, 0);
    }
    gl2_.EnableVertexAttribArray(position_attribute);
    gl2_.EnableVertexAttribArray(colour_attribute);
    gl2_.EnableVertexAttribArray(texcoord_attribute);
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
    CallerState& c = caller_;
    glGetIntegerv(GL_CURRENT_PROGRAM, &c.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &c.active_texture);
    gl2_.ActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &c.texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &c.array_buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &c.element_buffer);
    glGetIntegerv(GL_VIEWPORT, c.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, c.scissor_box);
    glGetIntegerv(GL_BLEND_SRC_RGB, &c.blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &c.blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &c.blend_src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &c.blend_dst_alpha);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &c.unpack_alignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &c.pack_alignment);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c.clear_colour);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &c.alpha_func);
    glGetFloatv(GL_ALPHA_TEST_REF, &c.alpha_ref);
    c.blend = glIsEnabled(GL_BLEND);
    c.alpha_test = glIsEnabled(GL_ALPHA_TEST);
    c.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    c.depth_test = glIsEnabled(GL_DEPTH_TEST);
    c.cull_face = glIsEnabled(GL_CULL_FACE);
    c.dither = glIsEnabled(GL_DITHER);
    for (GLuint i = 0; i < 3; ++i) gl2_.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &c.attribute_enabled[i]);
    gl2_.BindBuffer(GL_ARRAY_BUFFER, 0);  // client-side arrays need no buffer bound
    gl2_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    reset_state_cache();
}

void GlBackend::hand_back_target() {
    if (!attached_ || !holding_target_) return;
    holding_target_ = false;
    const CallerState& c = caller_;
    gl2_.UseProgram(static_cast<GLuint>(c.program));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.texture));
    gl2_.ActiveTexture(static_cast<GLenum>(c.active_texture));
    gl2_.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(c.array_buffer));
    gl2_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(c.element_buffer));
    glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    glScissor(c.scissor_box[0], c.scissor_box[1], c.scissor_box[2], c.scissor_box[3]);
    gl2_.BlendFuncSeparate(static_cast<GLenum>(c.blend_src_rgb), static_cast<GLenum>(c.blend_dst_rgb),
                           static_cast<GLenum>(c.blend_src_alpha), static_cast<GLenum>(c.blend_dst_alpha));
    glClearColor(c.clear_colour[0], c.clear_colour[1], c.clear_colour[2], c.clear_colour[3]);
    glAlphaFunc(static_cast<GLenum>(c.alpha_func), c.alpha_ref);
    glPixelStorei(GL_UNPACK_ALIGNMENT, c.unpack_alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, c.pack_alignment);
    const auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, c.blend);
    set(GL_ALPHA_TEST, c.alpha_test);
    set(GL_SCISSOR_TEST, c.scissor_test);
    set(GL_DEPTH_TEST, c.depth_test);
    set(GL_CULL_FACE, c.cull_face);
    set(GL_DITHER, c.dither);
    for (GLuint i = 0; i < 3; ++i)
        if (c.attribute_enabled[i] == 0) gl2_.DisableVertexAttribArray(i);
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
    record_texture(name, width, height, filtered);
    detail::count_made(detail::LiveObject::gl_texture);
    succeed(error);
    return name;
}

void GlBackend::destroy_texture(TextureHandle texture) {
    if (!is_open()) return;
    const auto it = std::find(textures_.begin(), textures_.end(), static_cast<GLuint>(texture));
    if (it == textures_.end()) return;
    if (batch_.texture() == texture) batch_.flush(FlushReason::requested);
    make_current();
    const GLuint name = *it;
    *it = textures_.back();
    textures_.pop_back();
    glDeleteTextures(1, &name);
    detail::count_released(detail::LiveObject::gl_texture);
    forget_texture(name);
    std::erase(nearest_now_, name);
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
        case BlendMode::alpha_premultiplied:
            glEnable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            return;
        case BlendMode::light_premultiplied:
            glEnable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glBlendFunc(GL_ONE, GL_ONE);
            return;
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

void GlBackend::draw_run(const QuadRun& run) {
    take_target();
    apply_scissor(run.viewport);
    apply_blend(run.blend);
    bind_for_drawing(static_cast<GLuint>(run.texture));
    apply_sampling(static_cast<GLuint>(run.texture), run.nearest);
    use_program(run.untinted ? untinted_program_ : tinted_program_);
    if (gl_.vertex_arrays != run.vertices) {
        gl_.vertex_arrays = run.vertices;
        constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
        gl2_.VertexAttribPointer(position_attribute, 2, GL_FLOAT, GL_FALSE, stride, &run.vertices->x);
        gl2_.VertexAttribPointer(colour_attribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &run.vertices->r);
        gl2_.VertexAttribPointer(texcoord_attribute, 2, GL_FLOAT, GL_FALSE, stride, &run.vertices->u);
    }
    gl2_.DrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(run.vertex_count - 1), run.index_count,
                           GL_UNSIGNED_INT, run.indices);
    // A run that filled the batch is part of a long frame: the driver starts on it now
    // (ON LONG FRAMES).
    if (run.reason == FlushReason::buffer_full) glFlush();
    ++current_.draw_calls;
    current_.quads += run.quads;
    current_.triangles += run.index_count / 3;
}

void GlBackend::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!is_open()) return;
    batch_.flush(FlushReason::requested);
    take_target();
    if (gl_.scissor_test) glDisable(GL_SCISSOR_TEST);
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gl_.scissor_test) glEnable(GL_SCISSOR_TEST);
}

void GlBackend::present(bool vsync) {
    if (!is_open()) return;
    batch_.flush(FlushReason::present);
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
    if (!is_open() || width <= 0 || height <= 0) return {};
    batch_.flush(FlushReason::requested);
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

std::unique_ptr<Backend> make_gl_backend() { return std::make_unique<GlBackend>(); }

}  // namespace gfx
