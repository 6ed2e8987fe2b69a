// Renderer: the target's life (open, attach, close, present, read-back) and drawing.
// The drawing state's setters are in draw_state.cpp (the two a game calls per sprite
// inline in renderer.h), vertex generation in frame_vertices.h, and the per-draw path
// of a texture region, which atlas entry draws compile in, in region_draw.h.
#include "atlimage/platform/renderer.h"

#include "atlimage/platform/image.h"
#include "atlimage/platform/image_font.h"
#include "platform/draw_list_builder.h"
#include "platform/frame_vertices.h"
#include "platform/region_draw.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

namespace gfx {
namespace {

// Generations are unique across renderers, so an image never mistakes one renderer's
// texture for another's.
std::uint64_t next_generation() {
    // fetch_add returns the old value, so the first generation handed out is 2. Relaxed order is
    // enough: the numbers must only differ, and no other memory is published through them.
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// ---- target ----------------------------------------------------------------------------------

Renderer::Renderer(BackendOpener opener)
    : opener_(opener ? std::move(opener) : BackendOpener(make_gl_window_backend)), generation_(next_generation()) {
    reset_state();
}

Renderer::~Renderer() { close(); }

std::unique_ptr<Renderer> Renderer::open_window(const DisplayMode& mode, BackendOpener opener, Error* error) {
    auto renderer = std::make_unique<Renderer>(std::move(opener));
    if (!renderer->open(mode, error)) return nullptr;
    return renderer;
}

std::unique_ptr<Renderer> Renderer::attach_gl(SDL_Window* window, void* gl_context, Error* error) {
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->attach(window, gl_context, error)) return nullptr;
    return renderer;
}

std::unique_ptr<Renderer> Renderer::attach_sdl_renderer(SDL_Renderer* sdl_renderer, Error* error) {
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->attach(sdl_renderer, error)) return nullptr;
    return renderer;
}

// Closes the current target at once, although the new opener is not called before the next open().
// An empty opener selects the OpenGL window back-end, as in the constructor.
void Renderer::set_opener(BackendOpener opener) {
    close();
    opener_ = opener ? std::move(opener) : BackendOpener(make_gl_window_backend);
}

const Capabilities& Renderer::capabilities() const {
    // Returned by reference, so the answer for a closed renderer needs an object that outlives the
    // call.
    static const Capabilities none;
    return backend_ ? backend_->capabilities() : none;
}

// The old target is closed before the new one is tried, so a failed open leaves the renderer
// closed rather than on its former target. The attach() forms behave the same way.
bool Renderer::open(const DisplayMode& mode, Error* error) {
    close();
    start_target(opener_(mode, error));
    return is_open();
}

bool Renderer::attach(SDL_Window* window, void* gl_context, Error* error) {
    close();
    start_target(make_gl_attached_backend(window, gl_context, error));
    return is_open();
}

bool Renderer::attach(SDL_Renderer* renderer, Error* error) {
    close();
    start_target(make_sdl_renderer_backend(renderer, error));
    return is_open();
}

bool Renderer::attach(std::unique_ptr<Backend> backend) {
    close();
    start_target(std::move(backend));
    return is_open();
}

// Textures of any earlier target are gone: a new generation, a new home for textures.
void Renderer::start_target(std::unique_ptr<Backend> backend) {
    // Taken even when `backend` is null, as it is after a failed open.
    generation_ = next_generation();
    backend_ = std::move(backend);
    if (backend_) {
        list_ = std::make_unique<detail::DrawListBuilder>(*backend_);
        // The builder is new with each target, so a setting made earlier, or while closed, has to
        // be passed on again.
        list_->set_nearest_for_exact_draws(nearest_for_exact_draws_);
        frame_kind_ = backend_->capabilities().frames;
        // The home keeps a plain pointer to this renderer, through which release() destroys
        // textures, so the renderer must stay at its address while the home is in use.
        home_ = std::make_shared<detail::TextureHome>(this, generation_);
    }
    reset_state();
}

// The back-end goes with its target; the builder first, which refers to it.
void Renderer::close() {
    // Must come first: handles released on other threads wait in the home, and destroying them
    // needs the back-end, both of which go away below.
    free_released_textures();
    home_.reset();
    if (!backend_) return;
    list_.reset();
    backend_.reset();
    // Changed at closing too, so that textures of the closed target are out of date before another
    // one opens. Closing an already closed renderer returns earlier and keeps the number.
    generation_ = next_generation();
}

void Renderer::set_nearest_for_exact_draws(bool on) {
    nearest_for_exact_draws_ = on;
    if (list_) list_->set_nearest_for_exact_draws(on);
}

void Renderer::clear() {
    if (!is_open()) return;
    free_released_textures();
    list_->clear(detail::to_byte(state_.clear_rgb[0]), detail::to_byte(state_.clear_rgb[1]),
                 detail::to_byte(state_.clear_rgb[2]));
}

void Renderer::flush() {
    if (!is_open()) return;
    free_released_textures();
    // The builder hands its waiting runs to the back-end first; in the other order they would
    // arrive after the back-end's own flush and miss it.
    list_->flush(FlushReason::requested);
    backend_->flush();
}

void Renderer::present(bool wait_vblank) {
    if (!is_open()) return;
    free_released_textures();
    // Runs still waiting in the builder belong to this frame and would otherwise show up in the
    // next one.
    list_->flush(FlushReason::present);
    backend_->present(wait_vblank);
}

// The back-end knows only the runs it was handed, so quads and triangles still in the builder are
// added: 10 drawn and 3 waiting give 13. Draw calls and texture binds are not topped up, so they
// can lag behind until a flush.
FrameStats Renderer::current_stats() const {
    if (!backend_) return {};
    FrameStats stats = backend_->current_stats();
    stats.quads += list_->pending_quads();
    stats.triangles += list_->pending_triangles();
    return stats;
}

TextureHandle Renderer::create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                       Error* error) {
    const std::string where = std::string(capabilities().name) + " texture of " + std::to_string(width) + "x" +
                              std::to_string(height);
    if (!is_open()) return fail(error, ErrorCode::no_display, where), 0;
    // A limit of 0 means that none is known and skips the check. Each side is tested by itself:
    // with a limit of 2048, 2048x2048 passes and 2049x1 fails.
    if (const int most = capabilities().max_texture_size; most > 0 && (width > most || height > most))
        return fail(error, ErrorCode::texture_failed, where,
                    "over the back-end's largest texture side of " + std::to_string(most)),
               0;
    const TextureHandle texture = backend_->create_texture(rgba, width, height, filtered, error);
    if (texture != 0) list_->record_texture(texture, width, height, filtered);
    return texture;
}

void Renderer::destroy_texture(TextureHandle texture) {
    if (!is_open() || texture == 0) return;
    // The builder must drop its record along with the texture: the SDL back-end gives a freed
    // handle to a later texture, which a leftover record would then describe wrongly.
    list_->forget_texture(texture);
    backend_->destroy_texture(texture);
}

// Runs on the thread that calls clear(), flush(), present() or close(), so a texture released
// elsewhere lives on until the next of these calls.
void Renderer::free_released_textures() {
    if (!home_) return;
    for (const TextureHandle texture : home_->take_released()) destroy_texture(texture);
}

// Destroys at once on the owner's thread. Any other thread only queues the handle, because the
// builder and back-end are used without locks and must not be entered from there.
void detail::TextureHome::release(TextureHandle texture) const {
    if (std::this_thread::get_id() == owner) {
        renderer->destroy_texture(texture);
        return;
    }
    const std::lock_guard lock(released_mutex_);
    released_.push_back(texture);
    any_released_.store(true, std::memory_order_release);
}

std::vector<TextureHandle> detail::TextureHome::take_released() const {
    // A release that comes just after this load is not lost: its flag stays set and the next call
    // collects it.
    if (!any_released_.load(std::memory_order_acquire)) return {};  // one load a frame, no lock
    const std::lock_guard lock(released_mutex_);
    // Cleared under the same lock that guards setting it, so a release waiting for the lock sets
    // it again afterwards and its handle is not stranded. The mutex already gives the ordering,
    // hence the relaxed store.
    any_released_.store(false, std::memory_order_relaxed);
    return std::exchange(released_, {});
}

std::vector<std::uint8_t> Renderer::read_pixels(int x, int y, int width, int height) {
    if (!is_open()) return {};
    // Draws still waiting in the builder would be absent from the pixels read.
    list_->flush(FlushReason::requested);
    return backend_->read_pixels(x, y, width, height);
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// The blend mode that does for premultiplied colours what `mode` does for straight ones.
BlendMode premultiplied_form(BlendMode mode) {
    // Premultiplied colours already contain their alpha, so the blend must not apply it again: a
    // half-covered white texel is stored as 128, and straight alpha blending would add only about
    // 64 of it. Modes without a counterpart here, the premultiplied ones included, pass through
    // unchanged.
    switch (mode) {
        case BlendMode::alpha: return BlendMode::alpha_premultiplied;
        case BlendMode::light: return BlendMode::light_premultiplied;
        default: return mode;
    }
}

}  // namespace

// Textures of premultiplied colours and of straight ones take different blending; the
// switch happens only where the kind changes between draws.
void Renderer::blend_for(bool premultiplied) {
    // Remembered so that draws can compare before calling. The draw paths switch the blend before
    // they take a slot from the builder, and that order has to be kept.
    premultiplied_now_ = premultiplied;
    list_->set_blend(premultiplied ? premultiplied_form(state_.blend) : state_.blend);
}

// The rectangle (x0, y0)-(x1, y1) is relative to the anchor (ax, ay). The transform is copied only
// for a premultiplied frame, whose vertex colour is scaled by its alpha: 200 at alpha 128 becomes
// 100.
void Renderer::emit(const TImageFrame& frame, float ax, float ay, float x0, float y0, float x1, float y1) {
    const detail::VertexTransform* transform = &transform_;
    detail::VertexTransform premultiplied;
    if (frame.premultiplied) [[unlikely]] {
        premultiplied = detail::premultiplied_colour(transform_);
        transform = &premultiplied;
    }
    if (frame.premultiplied != premultiplied_now_) [[unlikely]]
        blend_for(frame.premultiplied);
    detail::DrawListBuilder::Slot at = list_->slot();
    const int count = detail::frame_vertices(*transform, frame, {ax, ay, x0, y0, x1, y1}, geometry_, tight_blend_, at);
    // Without a commit the slot's contents are not drawn, which is how an empty result or a frame
    // without a texture is dropped.
    if (count != 0 && frame.texture != 0) list_->commit(frame.texture, at, count);
}

void Renderer::draw_image(TImage& image, float x, float y, int frame) {
    draw_image_rect(image, x, y, static_cast<float>(image.width()), static_cast<float>(image.height()), frame);
}

void Renderer::draw_image_rect(TImage& image, float x, float y, float width, float height, int frame) {
    if (!is_open()) return;
    const TImageFrame* f = image.frame(frame, *this);
    if (f == nullptr) return;
    // The handle is in pixels of the drawn rectangle and does not stretch with it: with handle 16
    // and width 64 at x = 100, the untransformed rectangle runs from 84 to 148.
    const float hx = image.handle_x();
    const float hy = image.handle_y();
    emit(*f, x, y, -hx, -hy, width - hx, height - hy);
}

// `transform` as a texture that is premultiplied or not needs it, with the blend
// switched to suit that texture.
detail::VertexTransform Renderer::suited_to_texture(const detail::VertexTransform& transform, bool premultiplied) {
    if (premultiplied != premultiplied_now_) blend_for(premultiplied);
    return premultiplied ? detail::premultiplied_colour(transform) : transform;
}

// The region's rectangle (x0, y0)-(x1, y1) around the point (x, y) under `transform`.
void Renderer::emit_region(const detail::VertexTransform& transform, const Region& region, float x, float y, float x0,
                           float y0, float x1, float y1) {
    // Neither blend nor colour is adjusted here, so `transform` must come from suited_to_texture()
    // when the texture's kind may differ from the last one drawn.
    detail::DrawListBuilder::Slot at = list_->slot();
    const int count =
        detail::region_vertices(transform, region, frame_kind_, {x, y, x0, y0, x1, y1}, geometry_, tight_blend_, at);
    if (count != 0 && region.texture != 0) list_->commit(region.texture, at, count);
}

// Placement and colour come from `transform`; the renderer's own transform_ plays no part. The
// blend, geometry and frame kind are still the renderer's.
void Renderer::draw(const Region& region, const Transform& transform) {
    if (!is_open() || region.texture == 0) return;
    if (region.premultiplied != premultiplied_now_) blend_for(region.premultiplied);
    detail::DrawListBuilder::Slot at = list_->slot();
    const int count = frame_kind_ == FrameKind::opengl
                          ? detail::sprite_vertices<FrameKind::opengl>(region, transform, geometry_, tight_blend_, at)
                          : detail::sprite_vertices<FrameKind::sdl_renderer>(region, transform, geometry_, tight_blend_,
                                                                             at);
    if (count != 0) list_->commit(region.texture, at, count);
}

// The per-sprite work of draw(region, transform) in one loop, each sprite's vertices
// written straight into the draw list's arrays. What stays the same through the call
// (the frame kind, geometry and blend) is read once.
void Renderer::draw(std::span<const Sprite> sprites) {
    if (!is_open()) return;
    // Local copies need not be read again after every vertex write, as members might.
    const Geometry geometry = geometry_;
    const bool tight = tight_blend_;
    detail::DrawListBuilder& list = *list_;
    const auto draw_each = [&]<FrameKind kind>() {
        for (const Sprite& sprite : sprites) {
            // Each sprite must point to a live region; the pointer is not tested.
            const Region& region = *sprite.region;
            // Skipped before the blend test, so that an empty region between two sprites of one
            // kind causes no blend switch.
            if (region.texture == 0) [[unlikely]]
                continue;
            // Read from the member each time, unlike the values above, because blend_for() changes
            // it inside this loop.
            if (region.premultiplied != premultiplied_now_) [[unlikely]]
                blend_for(region.premultiplied);
            detail::DrawListBuilder::Slot at = list.slot();
            const int count = detail::sprite_vertices<kind>(region, sprite.transform, geometry, tight, at);
            if (count != 0) list.commit(region.texture, at, count);
        }
    };
    if (frame_kind_ == FrameKind::opengl)
        draw_each.template operator()<FrameKind::opengl>();
    else
        draw_each.template operator()<FrameKind::sdl_renderer>();
}

void Renderer::draw_region(const Region& region, float x, float y, float handle_x, float handle_y) {
    detail::RegionDraw::draw(*this, region, x, y, handle_x, handle_y);
}

// Text is UTF-8, laid out as the atlas's fonts lay theirs out (text_layout.h); codes
// the font lacks are skipped, malformed sequences draw as "?".
void Renderer::draw_text(std::string_view text, float x, float y) {
    if (!is_open()) return;
    const auto font = image_font();
    if (!font) return;
    TImage& glyphs = font->glyphs();
    const float w = static_cast<float>(glyphs.width());
    const float h = static_cast<float>(glyphs.height());
    // Starting the layout at minus the handle shifts the whole text. Every glyph is then emitted
    // around the same point (x, y), so a rotation or scale acts on the text as one piece and not
    // on each glyph separately.
    layout_text(ImageFontGlyphs(*font), Utf8Codes(text, U'?'), -state_.handle[0], -state_.handle[1], {},
                [&](const PlacedGlyph& g) {
                    // Each glyph draws the full image cell of w by h, whatever its advance. One
                    // without a frame is left out, but its place in the line remains.
                    if (const TImageFrame* f = glyphs.frame(g.entry, *this)) emit(*f, x, y, g.x, g.y, g.x + w, g.y + h);
                });
}

int Renderer::text_height(std::string_view text) {
    const auto font = image_font();
    if (!font) return 0;
    int lines = 1;
    // Counting bytes is enough, since no multi-byte UTF-8 sequence contains a newline byte. Empty
    // text is one line high, and a trailing newline adds a line: "a\nb\n" counts three.
    for (const char ch : text) lines += ch == '\n' ? 1 : 0;
    return lines * font->line_height();
}

int Renderer::text_width(std::string_view text) {
    const auto font = image_font();
    if (!font) return 0;
    int widest = 0;
    layout_text(ImageFontGlyphs(*font), Utf8Codes(text, U'?'), 0.0f, 0.0f, {}, [&](const PlacedGlyph& g) {
        // The width is the farthest right edge over all lines, measured by advance and not by cell
        // width: a glyph at 10 with advance 8 reaches 18. Handle and transform are left out, and
        // text that places no glyph gives 0.
        widest = std::max(widest, static_cast<int>(g.x) + g.advance);
    });
    return widest;
}

}  // namespace gfx
