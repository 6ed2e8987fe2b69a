// The SDL-renderer back-end: SDL's 2D renderer on an SDL window.
//
// The second, interchangeable way to the screen. SDL's renderer itself draws through
// whatever the system offers (OpenGL here, or in software when nothing else is
// available). Its frames keep four corner texture coordinates
// (TSdlImageFrame); the front end has already turned them into finished vertices.
//
// ON BATCHING
// Every run of the front end's draw list (same texture, blend, viewport and sampling)
// becomes one geometry call. The call is
// SDL_RenderGeometryRaw, the strided form that SDL_RenderGeometry forwards to: it reads
// position, colour and texture coordinate straight out of gfx::Vertex (whose layout is
// SDL_Vertex's) and takes the batch's 32-bit index array as it is, where
// SDL_RenderGeometry would need a second, int-sized copy of the indices.
//
// ON STATE
// SDL keeps the blend mode and scale mode per texture, so the blend mode of a run and
// its sampling (linear, or nearest for an exact run: DrawCommand::nearest) are set on its
// texture just before the draw, and only when that texture's recorded mode differs. The viewport is SDL's clip rectangle, which clips without moving drawing
// coordinates; SDL_RenderClear fills the whole target regardless of it, as the OpenGL
// back-end's clear does. reset_state_cache() is the one place that forgets cached
// renderer state, and it runs after every open.
//
// ON FLIPPED SPRITES
// A flipped sprite reaches the back-end as a quad whose positions are mirrored, its
// corners running the other way round. SDL's software renderer draws such a quad off by
// a texel in places (up to 237 of 255 in a colour value on a 13 x 9 noise picture at
// scale 2); the same rectangle with its texture coordinates mirrored instead it draws
// exactly, as every SDL renderer does. The front end hands over the second form
// (Capabilities::wants_unmirrored_quads).
//
// ON LONG FRAMES
// SDL queues geometry and draws it all when the frame is presented. After a run that
// filled the batch (8,192 quads), the back-end has SDL draw what it has queued
// (SDL_RenderFlush) and, on a renderer that draws through OpenGL, has the driver start
// on it (glFlush), while the program fills the next batch. Only frames of many thousand
// sprites have such runs. On llvmpipe, 50,000 sprites at scale 0.1 took 0.87 of the
// time per frame (six interleaved pairs of runs, 0.78 to 0.96).
//
// ON BLEND MODES
// The premultiplied modes are custom blend modes, which SDL composes for its GL and
// Direct3D renderers and its software renderer refuses. The back-end tries them on a
// texture of one pixel as it starts and lists in its capabilities only the modes taken.
//
// ON A CALLER'S RENDERER
// make_sdl_renderer_backend() draws through an SDL_Renderer the caller made, at its
// output size (or its logical size, when the caller set one). The back-end saves the
// caller's clip rectangle and draw colour when it first draws after a hand-back and
// restores them in hand_back_target(), at every flush(), present() and read_pixels();
// SDL keeps the rest (blend and scale modes) per texture, on textures that are the
// back-end's own.
//
// Stats: draw_calls counts geometry calls; texture_binds counts runs whose texture
// differs from the previous run's.
#include "atlimage/platform/backend.h"
#include "platform/sdl_target_backend.h"
#include "platform/live_objects.h"
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace gfx {
namespace {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

SDL_BlendMode to_sdl(BlendMode mode) {
    switch (mode) {
        case BlendMode::mask:
        case BlendMode::alpha: return SDL_BLENDMODE_BLEND;
        case BlendMode::solid: return SDL_BLENDMODE_NONE;
        case BlendMode::light: return SDL_BLENDMODE_ADD;
        case BlendMode::shade: return SDL_BLENDMODE_MOD;
        // Premultiplied colours (ON BLEND MODES).
        case BlendMode::alpha_premultiplied:
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        case BlendMode::light_premultiplied:
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                              SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    }
    return SDL_BLENDMODE_BLEND;
}

class SdlRendererBackend final : public SdlTargetBackend {
public:
    SdlRendererBackend() {
        capabilities_.name = "SDL renderer";
        capabilities_.kind = BackendKind::sdl_renderer;
        capabilities_.frames = FrameKind::sdl_renderer;
        capabilities_.wants_unmirrored_quads = true;  // ON FLIPPED SPRITES
    }
    ~SdlRendererBackend() override { close(); }

    // Starts on a window of its own, or on the caller's renderer; false, with `error`
    // saying why, when the target cannot be had.
    bool open(const DisplayMode& mode, Error* error);
    bool attach(SDL_Renderer* renderer, Error* error);

    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error) override;
    void destroy_texture(TextureHandle texture) override;

    void present(bool vsync) override;
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) override;

private:
    // A texture and the blend mode last set on it. Handles are slot index + 1.
    struct Slot {
        SDL_Texture* texture = nullptr;
        SDL_BlendMode blend = SDL_BLENDMODE_INVALID;
        SDL_ScaleMode scale = SDL_ScaleModeNearest;  // as last set
        bool filtered = false;
    };

    void draw_run(const DrawCommand& run) override;
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void close();
    bool is_open() const { return renderer_ != nullptr; }
    void hand_over_long_frame();
    void start_renderer(Error* error);
    void find_capabilities();
    void reset_state_cache();
    void take_target();
    void hand_back_target() override;
    Slot* slot(TextureHandle texture);

    SDL_Renderer* renderer_ = nullptr;  // ours, or the caller's when attached_
    void (*gl_flush_)() = nullptr;       // glFlush when the renderer draws through OpenGL

    std::vector<Slot> slots_;
    std::vector<std::size_t> free_slots_;


    // Renderer state as last set.
    bool clip_known_ = false;
    Viewport clip_;
    TextureHandle last_drawn_ = 0;
    int vsync_ = -1;  // -1: unknown

    // The caller's renderer state while the back-end draws through an attached renderer.
    struct CallerState {
        bool clipping;
        SDL_Rect clip;
        std::uint8_t r, g, b, a;
    } caller_{};
    bool holding_target_ = false;
};

// ---- display -------------------------------------------------------------------------------

bool SdlRendererBackend::open(const DisplayMode& mode, Error* error) {
    close();
    if (!make_window(mode, 0, "a window", error)) return false;
    SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        const std::string reason = std::string("cannot create an SDL renderer: ") + SDL_GetError();
        release_window();
        return open_failed(error, reason);
    }
    detail::count_made(detail::LiveObject::sdl_renderer);
    renderer_ = renderer;
    // At desktop full screen the window is larger than the display: SDL scales it up,
    // aspect kept, centred, as place_display() computes.
    int output_width = width_, output_height = height_;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    place_in_output(output_width, output_height);
    if (placement_.scale != 1.0f) SDL_RenderSetLogicalSize(renderer_, width_, height_);
    start_renderer(error);
    return true;
}

bool SdlRendererBackend::attach(SDL_Renderer* renderer, Error* error) {
    close();
    if (renderer == nullptr) return open_failed(error, "no SDL renderer given");
    if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer, &info) != 0)
        return open_failed(error, "the given SDL renderer is not a live one (destroyed?)");
    int width = 0, height = 0;
    SDL_RenderGetLogicalSize(renderer, &width, &height);
    if ((width <= 0 || height <= 0) && SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
        return open_failed(error, std::string("cannot read the renderer's output size: ") + SDL_GetError());
    if (width <= 0 || height <= 0) return open_failed(error, "the given renderer has no output area");
    take_callers_window(SDL_RenderGetWindow(renderer), width, height);
    renderer_ = renderer;
    start_renderer(error);
    // Logical size or scale of the caller's: a display pixel may not be an output pixel.
    float scale_x = 1.0f, scale_y = 1.0f;
    SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
    int output_width = width, output_height = height;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    if (scale_x != 1.0f || scale_y != 1.0f || output_width != width || output_height != height)
        capabilities_.exact_pixels = false;
    return true;
}

void SdlRendererBackend::start_renderer(Error* error) {
    gl_flush_ = nullptr;
    if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                               std::strncmp(info.name, "opengl", 6) == 0)  // "opengl" and "opengles2"
        gl_flush_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    reset_state_cache();
    find_capabilities();
    current_ = {};
    last_ = {};
    succeed(error);
}

// ON BLEND MODES
void SdlRendererBackend::find_capabilities() {
    capabilities_.blend_modes = 0;
    if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer_, &info) == 0)
        capabilities_.max_texture_size = std::min(info.max_texture_width, info.max_texture_height);
    SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    for (int mode = static_cast<int>(BlendMode::mask); mode <= static_cast<int>(BlendMode::light_premultiplied); ++mode)
        if (probe != nullptr && SDL_SetTextureBlendMode(probe, to_sdl(static_cast<BlendMode>(mode))) == 0)
            capabilities_.blend_modes |= 1u << mode;
    if (probe != nullptr) SDL_DestroyTexture(probe);
}

void SdlRendererBackend::close() {
    if (renderer_ == nullptr) return;
    for (const Slot& s : slots_) {
        if (s.texture == nullptr) continue;
        SDL_DestroyTexture(s.texture);
        detail::count_released(detail::LiveObject::sdl_texture);
    }
    slots_.clear();
    free_slots_.clear();
    hand_back_target();
    if (!attached_) {
        SDL_DestroyRenderer(renderer_);
        detail::count_released(detail::LiveObject::sdl_renderer);
    }
    renderer_ = nullptr;
    release_window();
}

// On a caller's renderer: saves what drawing changes, once per hand-back.
void SdlRendererBackend::take_target() {
    if (!attached_ || holding_target_) return;
    holding_target_ = true;
    caller_.clipping = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer_, &caller_.clip);
    SDL_GetRenderDrawColor(renderer_, &caller_.r, &caller_.g, &caller_.b, &caller_.a);
    reset_state_cache();
}

void SdlRendererBackend::hand_back_target() {
    if (!attached_ || !holding_target_) return;
    holding_target_ = false;
    SDL_RenderSetClipRect(renderer_, caller_.clipping ? &caller_.clip : nullptr);
    SDL_SetRenderDrawColor(renderer_, caller_.r, caller_.g, caller_.b, caller_.a);
}

void SdlRendererBackend::reset_state_cache() {
    clip_known_ = false;
    last_drawn_ = 0;
    vsync_ = -1;
}

// ---- textures ------------------------------------------------------------------------------

SdlRendererBackend::Slot* SdlRendererBackend::slot(TextureHandle texture) {
    if (texture == 0 || texture > slots_.size()) return nullptr;
    Slot& s = slots_[texture - 1];
    return s.texture != nullptr ? &s : nullptr;
}

TextureHandle SdlRendererBackend::create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                                Error* error) {
    const std::string what = "SDL texture of " + std::to_string(width) + "x" + std::to_string(height);
    if (!is_open()) return fail(error, ErrorCode::no_display, what), 0;
    if (rgba == nullptr || width <= 0 || height <= 0) return fail(error, ErrorCode::bad_argument, what, "no pixels"), 0;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return fail(error, ErrorCode::texture_failed, what, SDL_GetError()), 0;
    if (SDL_UpdateTexture(texture, nullptr, rgba, width * 4) != 0) {
        fail(error, ErrorCode::texture_failed, what, SDL_GetError());
        SDL_DestroyTexture(texture);
        return 0;
    }
    const SDL_ScaleMode scale = filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    SDL_SetTextureScaleMode(texture, scale);

    std::size_t index;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = slots_.size();
        slots_.emplace_back();
    }
    slots_[index] = Slot{texture, SDL_BLENDMODE_INVALID, scale, filtered};
    detail::count_made(detail::LiveObject::sdl_texture);
    succeed(error);
    return static_cast<TextureHandle>(index + 1);
}

void SdlRendererBackend::destroy_texture(TextureHandle texture) {
    Slot* s = slot(texture);
    if (s == nullptr) return;
    SDL_DestroyTexture(s->texture);
    detail::count_released(detail::LiveObject::sdl_texture);
    *s = Slot{};
    free_slots_.push_back(texture - 1);
    if (last_drawn_ == texture) last_drawn_ = 0;
}

// ---- drawing -------------------------------------------------------------------------------

void SdlRendererBackend::draw_run(const DrawCommand& run) {
    Slot* s = slot(run.texture);
    // An empty clip rectangle may mean "no clipping" to SDL; an empty viewport shows nothing.
    if (s == nullptr || run.viewport.width <= 0 || run.viewport.height <= 0) return;
    take_target();
    if (!clip_known_ || clip_ != run.viewport) {
        const SDL_Rect rect{run.viewport.x, run.viewport.y, run.viewport.width, run.viewport.height};
        SDL_RenderSetClipRect(renderer_, &rect);
        clip_known_ = true;
        clip_ = run.viewport;
    }
    const SDL_BlendMode blend = to_sdl(run.blend);
    if (s->blend != blend) {
        SDL_SetTextureBlendMode(s->texture, blend);
        s->blend = blend;
    }
    // Exact runs of a filtered texture sample the nearest texel (DrawCommand::nearest).
    const SDL_ScaleMode scale = s->filtered && !run.nearest ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    if (s->scale != scale) {
        // SDL applies a scale mode to the texture at once, while draws wait in its queue:
        // those queued must go first, with the mode they were queued under.
        SDL_RenderFlush(renderer_);
        SDL_SetTextureScaleMode(s->texture, scale);
        s->scale = scale;
    }
    if (run.texture != last_drawn_) {
        ++current_.texture_binds;
        last_drawn_ = run.texture;
    }
    const Vertex* v = run.vertices;
    SDL_RenderGeometryRaw(renderer_, s->texture, &v->x, sizeof(Vertex), reinterpret_cast<const SDL_Color*>(&v->r),
                          sizeof(Vertex), &v->u, sizeof(Vertex), run.vertex_count, run.indices, run.index_count,
                          sizeof(BatchIndex));
    if (run.reason == FlushReason::buffer_full) hand_over_long_frame();
    ++current_.draw_calls;
    current_.quads += run.quads;
    current_.triangles += run.index_count / 3;
}

// Just after a geometry call, so SDL has commands queued: flushing them makes its
// renderer's context current, which is the one glFlush then reaches.
void SdlRendererBackend::hand_over_long_frame() {
    SDL_RenderFlush(renderer_);
    if (gl_flush_ != nullptr) gl_flush_();
}

void SdlRendererBackend::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    take_target();
    SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    SDL_RenderClear(renderer_);
}

void SdlRendererBackend::present(bool vsync) {
    const int wanted = vsync ? 1 : 0;
    if (vsync_ != wanted) {
        SDL_RenderSetVSync(renderer_, wanted);
        vsync_ = wanted;
    }
    hand_back_target();
    SDL_RenderPresent(renderer_);
    end_frame();
}

// ---- read-back -----------------------------------------------------------------------------

std::vector<std::uint8_t> SdlRendererBackend::read_pixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // Read-back works in output pixels, which are display pixels except when scaled.
    const detail::OutputRect r = detail::output_rect(placement_, x, y, width, height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4, 0);
    const SDL_Rect rect{r.x, r.y, r.width, r.height};
    // RGBA32 names the format whose bytes are R, G, B, A in memory on either byte order.
    hand_back_target();
    if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGBA32, pixels.data(), r.width * 4) != 0) return {};
    return to_display_pixels(std::move(pixels), r, width, height);
}

}  // namespace

std::unique_ptr<Backend> make_sdl_window_backend(const DisplayMode& mode, Error* error) {
    auto backend = std::make_unique<SdlRendererBackend>();
    if (!backend->open(mode, error)) return nullptr;
    return backend;
}

std::unique_ptr<Backend> make_sdl_renderer_backend(SDL_Renderer* renderer, Error* error) {
    auto backend = std::make_unique<SdlRendererBackend>();
    if (!backend->attach(renderer, error)) return nullptr;
    return backend;
}

}  // namespace gfx
