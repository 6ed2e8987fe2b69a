#include "bench/measure_floor.h"

#include "bench/measure_process.h"

// A plain Linux program links the GL 2.0 entry points straight from libGL.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench::measure {
namespace {

int pow2_at_least(int n) {
    int r = 1;
    while (r < n && r < (1 << 30)) r <<= 1;
    return r;
}

// Window, context attributes and placement as the drawing layer's own OpenGL window.
SDL_Window* make_gl_window(int width, int height, Uint32 shown, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("atlasbench floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL | shown);
    if (window == nullptr) error = std::string("cannot open the floor's OpenGL window: ") + SDL_GetError();
    return window;
}

// The smallest program that draws textured, coloured vertices in pixel coordinates.
constexpr const char* floor_vertex_shader = R"(#version 110
uniform vec2 size;
attribute vec2 position;
attribute vec4 colour;
attribute vec2 texcoord;
varying vec4 v_colour;
varying vec2 v_texcoord;
void main() {
    v_colour = colour;
    v_texcoord = texcoord;
    gl_Position = vec4(position.x * 2.0 / size.x - 1.0, 1.0 - position.y * 2.0 / size.y, 0.0, 1.0);
}
)";
constexpr const char* floor_fragment_shader = R"(#version 110
uniform sampler2D image;
varying vec4 v_colour;
varying vec2 v_texcoord;
void main() {
    gl_FragColor = texture2D(image, v_texcoord) * v_colour;
}
)";

GLuint build_floor_program() {
    const auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, floor_vertex_shader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, floor_fragment_shader);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "colour");
    glBindAttribLocation(program, 2, "texcoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    glDeleteProgram(program);
    return 0;
}

class GlFloor final : public Floor {
public:
    ~GlFloor() override {
        if (context_ != nullptr && SDL_GL_MakeCurrent(window_, context_) == 0) {
            if (texture_ != 0) glDeleteTextures(1, &texture_);
            if (program_ != 0) glDeleteProgram(program_);
        }
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    bool open(const FloorScene& scene, int width, int height, std::string& error) {
        window_ = make_gl_window(width, height, SDL_WINDOW_HIDDEN, error);
        if (window_ == nullptr) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) {
            error = std::string("cannot create the floor's OpenGL context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        glViewport(0, 0, width, height);
        program_ = build_floor_program();
        if (program_ == 0) {
            error = "the floor's shader does not build";
            return false;
        }
        glUseProgram(program_);
        glUniform2f(glGetUniformLocation(program_, "size"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(glGetUniformLocation(program_, "image"), 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.texture_width, scene.texture_height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, scene.rgba.data());
        if (glGetError() != GL_NO_ERROR) {
            error = "the floor's OpenGL texture of " + std::to_string(scene.texture_width) + "x" +
                    std::to_string(scene.texture_height) + " was refused";
            return false;
        }
        for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
        set_sprites(scene.sprites);
        return true;
    }

    void set_sprites(std::vector<FloorSprite> sprites) override {
        sprites_ = std::move(sprites);
        vertices_.resize(sprites_.size() * 4);
        indices_.resize(sprites_.size() * 6);
        for (std::size_t i = 0; i < sprites_.size(); ++i) {
            const auto first = static_cast<GLuint>(i * 4);
            const GLuint quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            std::memcpy(&indices_[i * 6], quad, sizeof(quad));
        }
    }

    void frame() override {
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
        floor_vertices(sprites_, vertices_.data());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!vertices_.empty()) {
            constexpr GLsizei stride = sizeof(SDL_Vertex);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, &vertices_[0].position);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &vertices_[0].color);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, &vertices_[0].tex_coord);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, indices_.data());
        }
        SDL_GL_SwapWindow(window_);
    }

    void show() override { SDL_ShowWindow(window_); }
    void hide() override { SDL_HideWindow(window_); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint texture_ = 0;
    GLuint program_ = 0;
    std::vector<FloorSprite> sprites_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<GLuint> indices_;
};

class SdlFloor final : public Floor {
public:
    ~SdlFloor() override {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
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
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            error = std::string("cannot create the floor's SDL renderer: ") + SDL_GetError();
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, scene.texture_width,
                                     scene.texture_height);
        if (texture_ == nullptr ||
            SDL_UpdateTexture(texture_, nullptr, scene.rgba.data(), scene.texture_width * 4) != 0) {
            error = std::string("cannot make the floor's SDL texture: ") + SDL_GetError();
            return false;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        set_sprites(scene.sprites);
        return true;
    }

    void set_sprites(std::vector<FloorSprite> sprites) override {
        sprites_ = std::move(sprites);
        vertices_.resize(sprites_.size() * 4);
        indices_.resize(sprites_.size() * 6);
        for (std::size_t i = 0; i < sprites_.size(); ++i) {
            const auto first = static_cast<int>(i * 4);
            const int quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            std::memcpy(&indices_[i * 6], quad, sizeof(quad));
        }
    }

    void frame() override {
        floor_vertices(sprites_, vertices_.data());
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        SDL_RenderPresent(renderer_);
    }

    void show() override { SDL_ShowWindow(window_); }
    void hide() override { SDL_HideWindow(window_); }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<FloorSprite> sprites_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace

FloorScene floor_scene(const std::vector<ReferenceQuad>& quads, const gfx::Pixmap& picture) {
    FloorScene scene;
    scene.sprites.reserve(quads.size());
    for (const ReferenceQuad& q : quads)
        scene.sprites.push_back({q.x, q.y, q.rotation, q.alpha, q.scale, q.u0, q.v0, q.u1, q.v1, q.width, q.height,
                                 q.handleX, q.handleY});
    if (picture.empty()) return scene;
    scene.texture_width = pow2_at_least(picture.width);
    scene.texture_height = pow2_at_least(picture.height);
    scene.rgba.assign(static_cast<std::size_t>(scene.texture_width) * static_cast<std::size_t>(scene.texture_height) * 4,
                      0);
    const auto row = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(scene.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(scene.texture_width) * 4,
                    picture.rgba.data() + static_cast<std::size_t>(y) * row, row);
    return scene;
}

std::size_t floor_vertices(const std::vector<FloorSprite>& sprites, SDL_Vertex* out) {
    SDL_Vertex* v = out;
    for (const FloorSprite& s : sprites) {
        const float radians = s.rotation * 0.017453292f;
        const float c = std::cos(radians) * s.scale;
        const float n = std::sin(radians) * s.scale;
        const float a = s.alpha >= 0.0f ? (s.alpha <= 1.0f ? s.alpha : 1.0f) : 0.0f;
        const SDL_Color colour{255, 255, 255, static_cast<Uint8>(a * 255.0f + 0.5f)};
        const float x0 = -s.handleX, y0 = -s.handleY, x1 = s.width - s.handleX, y1 = s.height - s.handleY;
        const float lx[4] = {x0, x1, x1, x0};
        const float ly[4] = {y0, y0, y1, y1};
        const float u[4] = {s.u0, s.u1, s.u1, s.u0};
        const float w[4] = {s.v0, s.v0, s.v1, s.v1};
        for (int k = 0; k < 4; ++k, ++v) {
            v->position = {s.x + c * lx[k] - n * ly[k], s.y + n * lx[k] + c * ly[k]};
            v->color = colour;
            v->tex_coord = {u[k], w[k]};
        }
    }
    return static_cast<std::size_t>(v - out);
}

std::unique_ptr<Floor> open_gl_floor(const FloorScene& scene, int width, int height, std::string& error) {
    auto floor = std::make_unique<GlFloor>();
    if (!floor->open(scene, width, height, error)) return nullptr;
    return floor;
}

std::unique_ptr<Floor> open_sdl_floor(const FloorScene& scene, int width, int height, std::string& error) {
    auto floor = std::make_unique<SdlFloor>();
    if (!floor->open(scene, width, height, error)) return nullptr;
    return floor;
}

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
    const double ms = ms_since_process_start();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return ms;
}

}  // namespace bench::measure
