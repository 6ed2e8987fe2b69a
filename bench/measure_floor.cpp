/*
 * Draws a snapshot of sprites and status text with as little code as possible, through plain
 * OpenGL or SDL's renderer, as a lower bound to compare frame times with. floor_scene and
 * floor_status_text gather the pixels, quads and text vertices; open_gl_floor or open_sdl_floor
 * then builds a window and textures from them. Each frame turns the sprites into corners with
 * floor_vertices and issues one draw for the sprites and one for the text, both using the same
 * index list. startup_floor stands apart: it times a bare window up to its first swapped frame.
 */
#include "bench/measure_floor.h"

#include "bench/dinfo.h"
#include "bench/measure_process.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/renderer.h"
#include "platform/memory_stat.h"

// A plain Linux program links the GL 2.0 entry points straight from libGL.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace bench::measure {
namespace {

// Doubles from 1, so 300 gives 512, 256 stays 256, and 0 or less gives 1. The bound at 2^30 keeps
// the shift from overflowing an int.
int pow2_at_least(int n) {
    int r = 1;
    while (r < n && r < (1 << 30)) r <<= 1;
    return r;
}

// Two triangles for each of `quads` quads of 4 corners, first corner first.
template <class Index>
std::vector<Index> quad_indices(std::size_t quads) {
    std::vector<Index> indices(quads * 6);
    for (std::size_t i = 0; i < quads; ++i) {
        const auto first = static_cast<Index>(i * 4);
        // The corners run round the quad, so both triangles share the diagonal from the first to
        // the third. The second quad gets 4, 5, 6 and 4, 6, 7.
        const Index quad[6] = {first, static_cast<Index>(first + 1), static_cast<Index>(first + 2),
                               first, static_cast<Index>(first + 2), static_cast<Index>(first + 3)};
        std::memcpy(&indices[i * 6], quad, sizeof(quad));
    }
    return indices;
}

// What a floor's frame draws: one call and bind for each non-empty run of quads.
gfx::FrameStats floor_stats(std::size_t sprites, std::size_t text_vertices) {
    // Worked out from the counts, not observed while drawing: 1000 sprites and 80 text vertices
    // give 2 calls, 2 binds, 1020 quads and 2040 triangles. The skipped empty run matches the
    // early return in both floors' draw().
    gfx::FrameStats stats;
    for (const std::size_t quads : {sprites, text_vertices / 4}) {
        if (quads == 0) continue;
        ++stats.draw_calls;
        ++stats.texture_binds;
        stats.quads += static_cast<std::int64_t>(quads);
        stats.triangles += static_cast<std::int64_t>(quads) * 2;
    }
    return stats;
}

// The kind of context the drawing layer's own window asks for (ATLAS_GL_CONTEXT), which
// the floor takes too.
enum class GlKind { gl21, core33, es30 };
GlKind floor_context_kind() {
    // Unset or any other value means 2.1. The environment is read anew at each call, and the
    // window, the shaders and the vertex buffers each ask separately, so the variable must not
    // change while a floor is being opened.
    const char* chosen = SDL_getenv("ATLAS_GL_CONTEXT");
    const std::string name = chosen != nullptr ? chosen : "";
    return name == "3.3core" ? GlKind::core33 : name == "es3.0" ? GlKind::es30 : GlKind::gl21;
}

// Window, context attributes and placement as the drawing layer's own OpenGL window.
SDL_Window* make_gl_window(int width, int height, Uint32 shown, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL keeps these attributes globally and applies them when a window and context are created.
    // Without the reset, values set for an earlier window would carry over, and any set after
    // SDL_CreateWindow could come too late.
    SDL_GL_ResetAttributes();
    const GlKind kind = floor_context_kind();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind == GlKind::gl21 ? 2 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind == GlKind::gl21 ? 1 : kind == GlKind::core33 ? 3 : 0);
    // Profiles exist from OpenGL 3.2 on; 0 asks for none in particular, as suits 2.1.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind == GlKind::core33 ? SDL_GL_CONTEXT_PROFILE_CORE
                                                     : kind == GlKind::es30 ? SDL_GL_CONTEXT_PROFILE_ES
                                                                            : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The quads are flat and painted in order, so neither a depth nor a stencil buffer is needed.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("atlasbench floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL | shown);
    if (window == nullptr) error = std::string("cannot open the floor's OpenGL window: ") + SDL_GetError();
    return window;
}

// The smallest program that draws textured, coloured vertices in pixel coordinates,
// after the version line and names of the context's shading language.
constexpr const char* floor_vertex_shader = R"(
uniform vec2 size;
ATTRIBUTE vec2 position;
ATTRIBUTE vec4 colour;
ATTRIBUTE vec2 texcoord;
VARYING_OUT vec4 v_colour;
VARYING_OUT vec2 v_texcoord;
void main() {
    v_colour = colour;
    v_texcoord = texcoord;
    gl_Position = vec4(position.x * 2.0 / size.x - 1.0, 1.0 - position.y * 2.0 / size.y, 0.0, 1.0);
}
)";
// The texel is multiplied by the vertex colour. Sprites have white vertices, so only their alpha
// has an effect.
constexpr const char* floor_fragment_shader = R"(
uniform sampler2D image;
VARYING_IN vec4 v_colour;
VARYING_IN vec2 v_texcoord;
void main() {
    FRAG_COLOUR = TEXTURE(image, v_texcoord) * v_colour;
}
)";

// Defines the macros that let one shader body serve three language versions. GLSL wants #version
// first, so this text must come before the body. The newer versions declare their own output in
// place of gl_FragColor, and ES fragment shaders have no default precision for floats, so one is
// stated.
const char* floor_shader_prelude(GlKind kind, bool fragment) {
    switch (kind) {
        case GlKind::es30:
            return fragment ? "#version 300 es\nprecision highp float;\n#define VARYING_IN in\n#define TEXTURE texture\n"
                              "out vec4 frag_colour;\n#define FRAG_COLOUR frag_colour\n"
                            : "#version 300 es\n#define ATTRIBUTE in\n#define VARYING_OUT out\n";
        case GlKind::core33:
            return fragment ? "#version 330 core\n#define VARYING_IN in\n#define TEXTURE texture\n"
                              "out vec4 frag_colour;\n#define FRAG_COLOUR frag_colour\n"
                            : "#version 330 core\n#define ATTRIBUTE in\n#define VARYING_OUT out\n";
        default:
            return fragment ? "#version 110\n#define VARYING_IN varying\n#define TEXTURE texture2D\n"
                              "#define FRAG_COLOUR gl_FragColor\n"
                            : "#version 110\n#define ATTRIBUTE attribute\n#define VARYING_OUT varying\n";
    }
}

// Returns 0 when the program does not link. The compile results are not asked for one by one,
// because a shader that failed to compile makes the link fail too.
GLuint build_floor_program() {
    const auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        // OpenGL joins the two strings into one source; the null lengths mean that both end at
        // their terminating zero.
        const char* parts[] = {floor_shader_prelude(floor_context_kind(), type == GL_FRAGMENT_SHADER), source};
        glShaderSource(shader, 2, parts, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, floor_vertex_shader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, floor_fragment_shader);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at the next link, so they are bound before it. The numbers 0, 1 and 2
    // must agree with the glVertexAttribPointer calls in GlFloor::draw.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "colour");
    glBindAttribLocation(program, 2, "texcoord");
    glLinkProgram(program);
    // A shader that is still attached is only marked for deletion here and goes when the program
    // does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    glDeleteProgram(program);
    return 0;
}

// What both floors keep: the window, the sprites and their corners, the text, and the
// indices for the larger of the sprites' and the text's quads.
template <class Index>
class FloorParts : public Floor {
public:
    // Runs after the derived destructor, so the GL context or SDL renderer is already gone when
    // its window is destroyed.
    ~FloorParts() override {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    // Makes room for four corners per sprite here, so that frame() can write them in place without
    // allocating.
    void set_sprites(std::vector<FloorSprite> sprites) override {
        sprites_ = std::move(sprites);
        vertices_.resize(sprites_.size() * 4);
        make_indices();
    }
    void set_text(std::vector<SDL_Vertex> text) override {
        if (!has_font()) return;  // opened without text: no font to draw it with
        text_ = std::move(text);
        make_indices();
    }
    gfx::FrameStats stats() const override { return floor_stats(sprites_.size(), text_.size()); }
    void show() override { SDL_ShowWindow(window_); }
    void hide() override { SDL_HideWindow(window_); }

protected:
    virtual bool has_font() const = 0;
    // Both draws start at index 0, so one list long enough for the larger is enough. With 1000
    // sprites and 20 text quads it holds 6000 indices, of which the text uses the first 120.
    virtual void make_indices() { indices_ = quad_indices<Index>(std::max(sprites_.size(), text_.size() / 4)); }

    SDL_Window* window_ = nullptr;
    std::vector<FloorSprite> sprites_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<SDL_Vertex> text_;
    std::vector<Index> indices_;
};

// The floor in plain OpenGL. It draws in one of two ways, chosen at opening: from client memory on
// a 2.1 context, or from buffers on core and ES contexts. A non-zero vertex_buffer_ marks the
// second way from then on.
class GlFloor final : public FloorParts<GLuint> {
public:
    ~GlFloor() override {
        // The gl calls act on the current context, so this one must be current before its objects
        // are deleted. Members still 0 after a failed open() are skipped.
        if (context_ != nullptr && SDL_GL_MakeCurrent(window_, context_) == 0) {
            for (const GLuint texture : {texture_, font_texture_})
                if (texture != 0) glDeleteTextures(1, &texture);
            if (program_ != 0) glDeleteProgram(program_);
            if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
            // The two buffers are made together, so testing one is enough.
            const GLuint buffers[] = {vertex_buffer_, index_buffer_};
            if (vertex_buffer_ != 0) glDeleteBuffers(2, buffers);
        }
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    }

    // May stop half way and return false with `error` set; the destructor then releases whatever
    // was made so far.
    bool open(const FloorScene& scene, int width, int height, std::string& error) {
        window_ = make_gl_window(width, height, SDL_WINDOW_HIDDEN, error);
        if (window_ == nullptr) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) {
            error = std::string("cannot create the floor's OpenGL context: ") + SDL_GetError();
            return false;
        }
        // Without this a swap could wait for the display's refresh, and frames would be timed at
        // the screen's rate instead of their own cost.
        SDL_GL_SetSwapInterval(0);
        glViewport(0, 0, width, height);
        program_ = build_floor_program();
        if (program_ == 0) {
            error = "the floor's shader does not build";
            return false;
        }
        // glUniform calls act on the program in use, so it is selected first. It stays selected,
        // as do the blend settings, so frame() need not set them again.
        glUseProgram(program_);
        glUniform2f(glGetUniformLocation(program_, "size"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        texture_ = make_texture(scene.texture, GL_LINEAR, error);
        if (texture_ == 0) return false;
        // Assigned directly because set_text() ignores text until there is a font texture. It must
        // also be in place before set_sprites() below, which sizes the indices for the sprites and
        // the text together.
        text_ = scene.text.vertices;
        if (!text_.empty() && (font_texture_ = make_texture(scene.text.font, GL_NEAREST, error)) == 0) return false;
        // Core and ES contexts draw from buffers only, in a vertex array object; a 2.1
        // context from the program's own arrays, the cheapest way it has.
        if (floor_context_kind() != GlKind::gl21) {
            // The vertex array object records the index buffer's binding and the enabled
            // attributes, so it has to be bound before either is set.
            glGenVertexArrays(1, &vertex_array_);
            glBindVertexArray(vertex_array_);
            glGenBuffers(1, &vertex_buffer_);
            glGenBuffers(1, &index_buffer_);
            glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
        }
        for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
        // Comes last: it fills the index buffer through make_indices(), which needs that buffer
        // created and bound.
        set_sprites(scene.sprites);
        return true;
    }

    void frame() override {
        // Another window's context may have become current since the last frame. The comparison
        // avoids a switch when none is needed.
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
        // The corners are computed again for each frame even when the sprites have not changed, so
        // this work is part of the frame's time.
        floor_vertices(sprites_, vertices_.data());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // With no depth test the later draw covers the earlier one, so the text follows the
        // sprites.
        draw(texture_, vertices_);
        draw(font_texture_, text_);
        SDL_GL_SwapWindow(window_);
    }

private:
    bool has_font() const override { return font_texture_ != 0; }
    // The indices go to the context's index buffer too, where it has one.
    void make_indices() override {
        // set_sprites() and set_text() can be called between frames, when another context may be
        // current; the upload would then go to that one.
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
        // The base version must run first, since the upload below sends what it leaves in
        // indices_.
        FloorParts::make_indices();
        if (index_buffer_ != 0)
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(GLuint)),
                         indices_.data(), GL_STATIC_DRAW);
    }

    // A texture of `picture`, sampled with `filter`; 0, with `error` set, when refused.
    static GLuint make_texture(const FloorTexture& picture, GLint filter, std::string& error) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Neither GL_LINEAR nor GL_NEAREST uses mipmaps. The default minifying filter does, and
        // with the single level uploaded here the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Keeps linear sampling at one edge from blending in texels of the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.rgba.data());
        if (glGetError() == GL_NO_ERROR) return texture;
        glDeleteTextures(1, &texture);
        error = "the floor's OpenGL texture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " was refused";
        return 0;
    }

    // One call for all of `vertices`, quads of 4 corners, from `texture`.
    void draw(GLuint texture, const std::vector<SDL_Vertex>& vertices) const {
        if (vertices.empty()) return;
        constexpr GLsizei stride = sizeof(SDL_Vertex);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Four corners need six indices, so 80 text vertices are drawn with 120.
        const GLsizei index_count = static_cast<GLsizei>(vertices.size() / 4 * 6);
        // On a 2.1 context the pointers are addresses in the program's own memory, read when
        // glDrawElements is called. The colour bytes are normalised, so 255 reaches the shader as
        // 1.0.
        if (vertex_buffer_ == 0) {
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, &vertices[0].position);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &vertices[0].color);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, &vertices[0].tex_coord);
            glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, indices_.data());
            return;
        }
        // Sprites and text take turns in the one buffer, each upload replacing all of its
        // contents. Giving it new storage lets the driver keep the old data for draws still under
        // way instead of waiting for them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SDL_Vertex)), vertices.data(),
                     GL_STREAM_DRAW);
        // While a buffer is bound, the pointer argument is a byte offset into it, not an address;
        // the null passed to glDrawElements below likewise means the start of the index buffer.
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(SDL_Vertex, position)));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(SDL_Vertex, color)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(SDL_Vertex, tex_coord)));
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, nullptr);
    }

    SDL_GLContext context_ = nullptr;
    GLuint texture_ = 0;
    GLuint font_texture_ = 0;
    GLuint program_ = 0;
    GLuint vertex_array_ = 0;  // with the two buffers: on core and ES contexts only
    GLuint vertex_buffer_ = 0;
    GLuint index_buffer_ = 0;
};

// The same floor through SDL's renderer. Its indices are int, the element type it hands to
// SDL_RenderGeometry.
class SdlFloor final : public FloorParts<int> {
public:
    ~SdlFloor() override {
        // Textures go before the renderer: SDL_DestroyRenderer frees those it still owns, and
        // destroying them afterwards would use freed memory.
        for (SDL_Texture* texture : {texture_, font_texture_})
            if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    }

    bool open(const FloorScene& scene, int width, int height, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        window_ = SDL_CreateWindow("atlasbench floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) {
            error = std::string("cannot open the floor's window: ") + SDL_GetError();
            return false;
        }
        // Falls back to software rendering where no accelerated renderer can be had. Neither call
        // asks for vertical sync, which would tie frame times to the display.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            error = std::string("cannot create the floor's SDL renderer: ") + SDL_GetError();
            return false;
        }
        texture_ = make_texture(scene.texture, SDL_ScaleModeLinear, error);
        if (texture_ == nullptr) return false;
        // As in GlFloor, the text is stored before set_sprites() so that the indices cover both,
        // and a font texture is made only when there is text to draw.
        text_ = scene.text.vertices;
        if (!text_.empty() && (font_texture_ = make_texture(scene.text.font, SDL_ScaleModeNearest, error)) == nullptr)
            return false;
        set_sprites(scene.sprites);
        return true;
    }

    void frame() override {
        floor_vertices(sprites_, vertices_.data());
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        draw(texture_, vertices_);
        draw(font_texture_, text_);
        SDL_RenderPresent(renderer_);
    }

private:
    bool has_font() const override { return font_texture_ != nullptr; }
    // An alpha-blended texture of `picture`, sampled by `scale`; null, with `error` set,
    // when it cannot be made.
    SDL_Texture* make_texture(const FloorTexture& picture, SDL_ScaleMode scale, std::string& error) {
        // RGBA32 means the bytes R, G, B, A in memory order on any byte order of the machine, as
        // the pictures hold them; the pitch is 4 bytes per pixel, without padding.
        SDL_Texture* texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
        if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, picture.rgba.data(), picture.width * 4) != 0) {
            error = std::string("cannot make the floor's SDL texture: ") + SDL_GetError();
            if (texture != nullptr) SDL_DestroyTexture(texture);
            return nullptr;
        }
        // SDL_RenderGeometry takes the blend mode from the texture when one is given, so it is set
        // here and not on the renderer.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, scale);
        return texture;
    }

    // One call for all of `vertices`, quads of 4 corners, from `texture`.
    void draw(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices) {
        if (vertices.empty()) return;
        // All vertices are passed, but the index count limits the shared list to the part that
        // refers to them.
        SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), indices_.data(),
                           static_cast<int>(vertices.size() / 4 * 6));
    }

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* font_texture_ = nullptr;
};

}  // namespace

FloorScene floor_scene(const std::vector<ReferenceQuad>& quads, const gfx::Pixmap& picture, FloorText text) {
    FloorScene scene;
    scene.text = std::move(text);
    scene.sprites = quads;
    // Without a picture the texture keeps its default state; the sprites and the text are still
    // returned.
    if (picture.empty()) return scene;
    FloorTexture& texture = scene.texture;
    // The picture goes into the top left of a power-of-two texture, the rest being transparent. A
    // 300 x 200 picture gets 512 x 256, with rows of 1200 bytes copied 2048 bytes apart. The
    // quads' texture coordinates are passed on unchanged, so they must already refer to the padded
    // size.
    texture.width = pow2_at_least(picture.width);
    texture.height = pow2_at_least(picture.height);
    texture.rgba.assign(static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4, 0);
    const auto row = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(texture.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width) * 4,
                    picture.rgba.data() + static_cast<std::size_t>(y) * row, row);
    return scene;
}

namespace {

// A back-end that draws nothing and keeps the quads and the one texture it is given:
// the status text, laid out by the renderer exactly as the frame lays it out.
class TextCapture final : public gfx::Backend {
public:
    // Keeps a reference to `text` and fills it as drawing goes on, so `text` must outlive this
    // object.
    TextCapture(FloorText& text, int width, int height) : text_(text), width_(width), height_(height) {
        capabilities_.name = "text capture";
        capabilities_.blend_modes = gfx::all_blend_modes;
        capabilities_.exact_pixels = false;  // sampling as the state says, as the floor draws it
    }
    const gfx::Capabilities& capabilities() const override { return capabilities_; }
    gfx::TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool, gfx::Error*) override {
        // Copies the pixels. There is room for one picture, so a further texture would replace the
        // first, and each gets the same handle, 1.
        text_.font = {width, height, std::vector<std::uint8_t>(rgba, rgba + static_cast<std::size_t>(width) * height * 4)};
        return 1;
    }
    void destroy_texture(gfx::TextureHandle) override {}
    // Full quads only (the renderer draws whole rectangles here), four vertices each.
    void submit(const gfx::DrawList& list) override {
        // Appends the corners in drawing order and leaves out any indices of the run. That works
        // because quad_indices() supplies the same pattern for every group of four.
        for (const gfx::DrawCommand& run : list.commands)
            for (int i = 0; i < run.vertex_count; ++i) {
                const gfx::Vertex& v = run.vertices[i];
                text_.vertices.push_back({{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
            }
    }
    void flush() override {}
    void present(bool) override {}
    std::vector<std::uint8_t> read_pixels(int, int, int, int) override { return {}; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    gfx::FrameStats current_stats() const override { return {}; }
    gfx::FrameStats last_frame_stats() const override { return {}; }

private:
    FloorText& text_;
    int width_, height_;
    gfx::Capabilities capabilities_;
};

}  // namespace

FloorText floor_status_text(const bench::StatusLines& lines, float alpha) {
    FloorText text;
    const std::shared_ptr<gfx::ImageFont> font = gfx::get_image_font();
    // Without a font the result is empty, and a floor opened with it has no font texture and
    // ignores set_text().
    if (!font) return text;
    // A separate renderer, so the capture leaves the state of the normal drawing alone; the handle
    // and origin in force there are copied over below. It is declared after `text` and is
    // therefore destroyed before it.
    gfx::Renderer renderer;
    if (!renderer.attach(std::make_unique<TextCapture>(text, gfx::display_width(), gfx::display_height())))
        return text;
    float handle_x = 0.0f, handle_y = 0.0f, origin_x = 0.0f, origin_y = 0.0f;
    gfx::get_handle(handle_x, handle_y);
    gfx::get_origin(origin_x, origin_y);
    renderer.set_handle(handle_x, handle_y);
    renderer.set_origin(origin_x, origin_y);
    renderer.set_image_font(font);
    // TextCapture and the index list both count on four vertices per glyph, which other geometry
    // settings need not give.
    renderer.set_geometry(gfx::Geometry::full_quads);
    renderer.set_transform(0.0f, dinfo::textScale, dinfo::textScale);
    renderer.set_colour(255, 255, 255);
    renderer.set_alpha(alpha);

    // Cut down to whole pixels before it is added up: a text height of 15 at scale 0.5 would
    // advance each line by 7, not 7.5.
    const auto line_height = static_cast<std::int32_t>(static_cast<float>(renderer.text_height("O")) * dinfo::textScale);
    const std::int32_t memory = gfx::allocated_bytes();
    const auto x = static_cast<float>(dinfo::textX);
    std::int32_t y = dinfo::textY;
    // The larger of the two is shown as the peak, so it cannot read lower than the current amount
    // even when the recorded peak lags behind.
    renderer.draw_text(std::to_string(memory) + " -> " + std::to_string(std::max(memory, dinfo::peakMemory)), x,
                       static_cast<float>(y));
    for (const std::string& line : lines) {
        y += line_height;
        renderer.draw_text(line, x, static_cast<float>(y));
    }

    // The vertices are looked at only after the flush, when everything drawn has been handed to
    // TextCapture.
    renderer.flush();
    // With nothing to draw the font's pixels are dropped as well.
    if (text.vertices.empty()) text.font = {};
    return text;
}

// `out` must have room for four vertices per sprite; the number written is returned. Corners are
// taken relative to the handle, scaled and turned about it, then moved to the sprite's position.
std::size_t floor_vertices(const std::vector<FloorSprite>& sprites, SDL_Vertex* out) {
    SDL_Vertex* v = out;
    for (const FloorSprite& s : sprites) {
        // Degrees to radians, pi / 180. The scale is folded into both factors, so each corner is
        // scaled and turned in one step.
        const float radians = s.rotation * 0.017453292f;
        const float c = std::cos(radians) * s.scale;
        const float n = std::sin(radians) * s.scale;
        // Written so that NaN fails the first comparison and gives 0, which keeps the conversion
        // to a byte within range. Adding 0.5 rounds to nearest: an alpha of 0.5 becomes 128.
        const float a = s.alpha >= 0.0f ? (s.alpha <= 1.0f ? s.alpha : 1.0f) : 0.0f;
        const SDL_Color colour{255, 255, 255, static_cast<Uint8>(a * 255.0f + 0.5f)};
        const float x0 = -s.handleX, y0 = -s.handleY, x1 = s.width - s.handleX, y1 = s.height - s.handleY;
        const float lx[4] = {x0, x1, x1, x0};
        const float ly[4] = {y0, y0, y1, y1};
        const float u[4] = {s.u0, s.u1, s.u1, s.u0};
        const float w[4] = {s.v0, s.v0, s.v1, s.v1};
        for (int k = 0; k < 4; ++k, ++v) {
            // y grows downwards, so a positive angle turns clockwise. A 16 x 16 sprite with handle
            // (8, 8) at (100, 50), turned by 90 degrees at scale 1, has its first corner at (108,
            // 42), the upper right.
            v->position = {s.x + c * lx[k] - n * ly[k], s.y + n * lx[k] + c * ly[k]};
            v->color = colour;
            v->tex_coord = {u[k], w[k]};
        }
    }
    return static_cast<std::size_t>(v - out);
}

std::unique_ptr<Floor> open_gl_floor(const FloorScene& scene, int width, int height, std::string& error) {
    auto floor = std::make_unique<GlFloor>();
    // On failure the half-opened floor is destroyed on return, and the caller gets null and the
    // reason in `error`.
    if (!floor->open(scene, width, height, error)) return nullptr;
    return floor;
}

std::unique_ptr<Floor> open_sdl_floor(const FloorScene& scene, int width, int height, std::string& error) {
    auto floor = std::make_unique<SdlFloor>();
    if (!floor->open(scene, width, height, error)) return nullptr;
    return floor;
}

// Returns milliseconds from the start of the process, or -1 with `error` set. The window is shown
// from the start, unlike those of the floors, which open hidden.
double startup_floor(int width, int height, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return -1.0;
    }
    SDL_Window* window = make_gl_window(width, height, SDL_WINDOW_SHOWN, error);
    if (window == nullptr) return -1.0;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return -1.0;
    }
    SDL_GL_SetSwapInterval(0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // Read straight after the first swap, so that closing the context and window is not counted.
    const double ms = ms_since_process_start();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return ms;
}

}  // namespace bench::measure
