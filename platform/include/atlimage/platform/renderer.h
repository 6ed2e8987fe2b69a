// Renderer: one drawing target, its textures, its batch and its drawing state.
//
// A renderer draws on one of three targets:
//   - a window of its own:      Renderer::open_window(mode), or open() on one made empty;
//   - the caller's SDL window and the GL context the caller made current on it:
//                               Renderer::attach_gl(window, gl_context);
//   - the caller's SDL_Renderer: Renderer::attach_sdl_renderer(renderer).
// Each target is a back-end made on it by a factory function (backend.h); the renderer
// does the geometry and batching and hands the back-end draw lists.
// On the caller's target the renderer neither presents nor reads events: draw, then
// flush() before drawing with GL or the SDL renderer yourself (the back-end restores
// the state it changed, below), and present as you always do. present() swaps or
// presents only when asked, on any target. Nothing here reads the window system's
// events; the free functions of graphics.h, the benchmark's way in, do.
//
// GL STATE ON THE CALLER'S CONTEXT
// attach_gl takes an OpenGL 2.0 or later context of either profile (2.1, 3.3 core, ...)
// or an OpenGL ES 3.0 or later context. While it draws, the OpenGL back-end sets, and at
// flush() gives back: the current program; the active texture unit and the 2D texture
// of unit 0; the vertex array object binding (where the context has them: the back-end
// draws from a vertex array object of its own), the array and element buffer bindings;
// without vertex array objects, vertex attribute arrays 0 to 2 (their enabled state is
// given back, their pointers are left in the back-end's vertex buffer); GL_BLEND and the
// blend factors; the scissor test and box (a viewport smaller than the window); the
// viewport; the clear colour (at clear()); GL_PACK_ALIGNMENT and GL_UNPACK_ALIGNMENT;
// GL_DEPTH_TEST, GL_CULL_FACE and GL_DITHER (off while it draws), and on a
// compatibility context GL_ALPHA_TEST (off while it draws) and the alpha function. It
// touches nothing else, and relies on blend equation GL_FUNC_ADD, the colour mask all
// on, the stencil test off and polygon mode fill. On an SDL renderer it gives back the
// clip rectangle and the draw colour.
//
// DRAWING STATE
// Twelve items, in this order: alpha, blend mode, clear colour, drawing colour, drawing
// handle, image font, line width, mask colour, origin, rotation, scale, viewport. Each
// has a getter and a setter; set_transform sets rotation and scale at once. Opening or
// attaching resets them to their defaults (white, alpha 1, no transform, origin 0,
// viewport = the target, blend mode alpha).
//
// Geometry of an image draw at (x, y): the frame's local rectangle runs from
// (-hx, -hy) to (w - hx, h - hy), (hx, hy) being the image's handle; it is scaled,
// then rotated (degrees, clockwise on screen since y grows downwards) about its local
// point (0, 0), which is placed at (x, y) + origin. Colour and alpha are the current
// ones and go into the vertices, so they never break a batch.
//
// TIGHT GEOMETRY
// Under the blend modes in which a texel of alpha 0 leaves the destination as it was
// (alpha, light, mask), an image draw sends the frame's tight shape (frame_shape.h)
// instead of its whole rectangle: fewer fragments, the same picture. A frame with
// nothing to show draws nothing. `solid` and `shade` always draw the whole rectangle.
// set_geometry chooses what is sent:
//   - full_quads: the whole rectangle, always;
//   - trimmed   : the trimmed rectangle (still two triangles);
//   - polygons  : the tight polygon where the frame has one, else the trimmed rectangle;
//   - measured  : the polygon only where polygon_pays() says the saved area is worth
//                 its extra triangles, else the trimmed rectangle. The default.
//
// THREADS
// A renderer, and every draw on it, belongs to the thread that opened or attached it (a
// GL context or an SDL renderer may be used on one thread only); move it to another
// thread only between frames, closed. Loading (TAtl::Load, load_image, fonts) touches
// no renderer and may run on any thread, several at once. An image or atlas may be
// handed to the drawing thread after loading and may die on any thread: a texture it
// made is freed at once on the renderer's thread, and from any other thread queued and
// freed there at the next clear, flush, present or close. An atlas is reloaded on the
// thread that draws it (elsewhere Reload refuses, atl.h).
//
// TEXTURES
// Images make their textures on the renderer they are drawn on, lazily (image.h); a
// renderer's textures die with its target, and every opening or attaching starts a new
// generation that images compare with their own.
#pragma once

#include "atlimage/platform/backend.h"
#include "atlimage/platform/error.h"

#include <cmath>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace gfx {

class ImageFont;
class Renderer;
class TImage;
class TImageFrame;

// What an image draw sends to the back-end (see TIGHT GEOMETRY above).
enum class Geometry { full_quads, trimmed, polygons, measured };

namespace detail {
// The measured polygon rule (see polygon_pays). On llvmpipe, the only rasteriser this
// was measured on, the benchmark scene with every sprite that has a polygon drawn as
// one (about 2.3 times the triangles, 0.8 of the rectangles' area) took 1.21 times the
// trimmed rectangles' frame time on OpenGL and 1.10 on the SDL renderer: blocks along
// a fan's inner edges are shaded once per triangle, which costs more than the corners
// save at every size measured. So no polygon pays here and the rule never picks one;
// Geometry::polygons still draws them, for rasterisers where area is what counts.
constexpr float polygon_rule_max_share = 0.0f;  // a polygon no larger than this share...
constexpr float polygon_rule_min_area = 1e30f;  // ...over a rectangle at least this large
}  // namespace detail

// The measured rule: whether a polygon of `polygon_share` of its trimmed rectangle's
// area, over a rectangle of `screen_area` pixels, beats the rectangle. Inline: it is
// asked on every tight draw.
inline bool polygon_pays(float polygon_share, float screen_area) {
    return polygon_share <= detail::polygon_rule_max_share && screen_area >= detail::polygon_rule_min_area;
}

// The twelve items of the drawing state, with their defaults.
struct DrawState {
    // 0 (transparent) to 1 (opaque); multiplies every texel's alpha.
    float alpha = 1.0f;
    // How drawn pixels combine with the target's.
    BlendMode blend = BlendMode::alpha;
    // What clear() fills with, 0 to 255 per channel.
    int clear_rgb[3] = {0, 0, 0};
    // Multiplies every texel's colour, 0 to 255 per channel.
    int rgb[3] = {255, 255, 255};
    // Subtracted from the drawing point of text and rectangles.
    float handle[2] = {0.0f, 0.0f};
    std::shared_ptr<ImageFont> font;  // null: the built-in font
    // Width in pixels of drawn lines.
    float line_width = 1.0f;
    // The colour that images loaded with image_masked make transparent (load_image reads
    // the default renderer's).
    int mask_rgb[3] = {0, 0, 0};
    // Added to every drawing position.
    float origin[2] = {0.0f, 0.0f};
    // Degrees, clockwise on screen, about each drawing point.
    float rotation = 0.0f;
    // Horizontal and vertical scale about each drawing point.
    float scale[2] = {1.0f, 1.0f};
    // x, y, width, height: drawing outside it is clipped.
    int viewport[4] = {0, 0, 0, 0};
};

// WHAT IS DRAWN, WHERE, AND THE ONE DRAW
// A Region is what is drawn: a rectangle of one of the renderer's textures and where its
// pixels sit in the whole picture they were cut from. A Transform is where and how: the
// point the picture's pivot lands on, scale, rotation, flips, colour and alpha.
// draw(region, transform) turns the two into vertices; draw(sprites) does the same for
// many at once and is the fastest way to draw a crowd. Every other draw of the library
// (images, atlas entries, glyph text, the drawing-state calls) makes a region and a
// transform, or the drawing state's equivalent of one, and hands them to the same vertex
// code (frame_vertices.h), so all give the very same vertices for the same placement.

// Where and how one draw lands, given in full: a draw that takes it reads none of the
// renderer's transform, colour, alpha or handle state and changes nothing, so a game
// need not set and reset state around each sprite. The blend mode and geometry still
// come from the renderer (they say how pixels combine, not where the sprite goes), and
// so does nothing else: positions are target pixels, the origin is not added.
struct Transform {
    float x = 0.0f, y = 0.0f;              // where the pivot lands
    float scale_x = 1.0f, scale_y = 1.0f;  // about the pivot
    float rotation = 0.0f;                 // degrees, clockwise on screen, about the pivot
    // The colour the texels are multiplied by, 0 to 255 per channel.
    std::uint8_t r = 255, g = 255, b = 255;
    float alpha = 1.0f;                    // 0..1
    bool flip_x = false, flip_y = false;   // mirrored about the pivot (before rotating)
    // The point of the picture, in its pixels from the top-left corner of the whole
    // picture, that lands on (x, y) and that scale, rotation and flips turn about.
    enum class Pivot : std::uint8_t {
        entry,     // the region's own pivot (an atlas entry's, else its centre)
        centre,    // the whole picture's centre
        top_left,  // (0, 0)
        given,     // (pivot_x, pivot_y)
    };
    // Which point is the pivot.
    Pivot pivot = Pivot::entry;
    // The pivot for Pivot::given, in pixels of the picture from its top-left corner.
    float pivot_x = 0.0f, pivot_y = 0.0f;
};
// The name the atlas calls take it by.
using DrawParams = Transform;

// A rectangle of one of the renderer's textures, with the tight shape of what it shows
// (frame_shape.h; null: draw it whole), as a plain value: what an atlas entry is on a
// renderer (TAtl::EntryRegion). A trimmed picture keeps only its visible pixels: `x`,
// `y`, `width`, `height` say where they lie in the whole picture of `whole_width` by
// `whole_height`, so pivots and handles stay in the whole picture's pixels. The texture
// belongs to the renderer's present target: a region made before the renderer was
// opened or attached again names a texture that is gone (make it again). The shape is
// taken to belong to the coordinates and must outlive the draw.
struct Region {
    TextureHandle texture = 0;  // the renderer's texture the picture lies on
    // Texture coordinates: left, top, right, bottom.
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;  // left, top, right, bottom
    // What of the rectangle shows (null: all of it); must outlive the draw.
    const FrameShape* shape = nullptr;
    bool premultiplied = false;  // as TImageFrame::premultiplied
    float x = 0.0f, y = 0.0f;                        // the rectangle in the whole picture
    float width = 0.0f, height = 0.0f;               // its size
    float whole_width = 0.0f, whole_height = 0.0f;   // the whole picture
    float pivot_x = 0.0f, pivot_y = 0.0f;            // its own pivot (Transform::Pivot::entry)
};

// One sprite of a batch draw: a region (which must outlive the draw) and its transform.
struct Sprite {
    const Region* region = nullptr;  // what to draw; must not be null
    Transform transform;             // where and how
};

namespace detail {
// The drawing state reduced to what placing a vertex needs (frame_vertices.h).
struct VertexTransform {
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;  // scale, then rotation
    float area_scale = 1.0f;                              // |determinant|
    float origin_x = 0.0f, origin_y = 0.0f;
    std::uint8_t rgba[4] = {255, 255, 255, 255};
};

// The matrix of `degrees` of rotation (clockwise on screen) after scaling by
// (scale_x, scale_y), in single precision: sinf and cosf of one argument compile to
// one sincosf call, which is most of what a particle's draw costs. Inline, with
// alpha_byte, because the state setters below run once per sprite.
inline void set_rotation_and_scale(VertexTransform& t, float degrees, float scale_x, float scale_y) {
    const float radians = degrees * 0.017453292f;
    const float c = std::cos(radians);
    const float n = std::sin(radians);
    t.m00 = c * scale_x;
    t.m01 = -n * scale_y;
    t.m10 = n * scale_x;
    t.m11 = c * scale_y;
    t.area_scale = std::abs(t.m00 * t.m11 - t.m01 * t.m10);
}

// Alpha (clamped to 0..1, NaN as 0) as a vertex byte.
inline std::uint8_t alpha_byte(float alpha) {
    const float a = alpha >= 0.0f ? (alpha <= 1.0f ? alpha : 1.0f) : 0.0f;  // NaN gives 0
    return static_cast<std::uint8_t>(a * 255.0f + 0.5f);
}
struct RegionDraw;       // the inline per-draw path of draw_region (a private header)
class DrawListBuilder;   // where polygons become draw lists (a private header)
// Where a renderer's textures live, for images that made one there: replaced at every
// opening and attaching, dropped at closing, so an image holding a weak reference
// knows whether its texture still exists.
struct TextureHome {
    TextureHome(Renderer* r, std::uint64_t g) : renderer(r), generation(g), owner(std::this_thread::get_id()) {}
    Renderer* renderer;
    std::uint64_t generation;
    std::thread::id owner;  // the thread that opened or attached the target, which draws on it
    // Frees `texture` now on the owner's thread; from any other thread, queues it for the
    // owner to free at its next clear, flush, present or close (a GL context or an SDL
    // renderer may only be used on its own thread).
    void release(TextureHandle texture) const;
    // The queued textures, taken by the owner.
    std::vector<TextureHandle> take_released() const;

private:
    mutable std::mutex released_mutex_;
    mutable std::vector<TextureHandle> released_;
    mutable std::atomic<bool> any_released_{false};
};
}  // namespace detail

// One drawing target with its textures, batch and drawing state: a window of its own,
// or the caller's SDL window with its GL context, or the caller's SDL_Renderer (see the
// head of this file). Made by open_window, attach_gl or attach_sdl_renderer.
class Renderer {
public:
    // A renderer without a target whose open() makes its back-end with `opener`
    // (make_gl_window_backend when null).
    explicit Renderer(BackendOpener opener = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A renderer on a window of its own; null, with `error` filled, when none opens.
    static std::unique_ptr<Renderer> open_window(const DisplayMode& mode, BackendOpener opener = nullptr,
                                                  Error* error = nullptr);
    // A renderer on the caller's window and its current OpenGL context (2.0 or later of
    // either profile, or ES 3.0 or later); null, with `error` saying why, for a context
    // too old, a null window or context, a destroyed window or one made without OpenGL.
    static std::unique_ptr<Renderer> attach_gl(SDL_Window* window, void* gl_context, Error* error = nullptr);
    // A renderer drawing through the caller's SDL renderer.
    static std::unique_ptr<Renderer> attach_sdl_renderer(SDL_Renderer* renderer, Error* error = nullptr);

    // ---- target ------------------------------------------------------------------------
    // Chooses how later openings make their back-end (closing the target first); null
    // selects make_gl_window_backend.
    void set_opener(BackendOpener opener);
    // The back-end it draws through; null without a target.
    Backend* backend() { return backend_.get(); }
    // The back-end it draws through, read-only; null without a target.
    const Backend* backend() const { return backend_.get(); }
    // What the back-end can do; a closed renderer's can do nothing.
    const Capabilities& capabilities() const;
    // True while the target is the caller's.
    bool attached() const { return backend_ && backend_->attached(); }

    // Closes the target and opens a window of its own; false with `error` filled when it
    // cannot. The drawing state is reset either way.
    bool open(const DisplayMode& mode, Error* error = nullptr);
    // Closes the target and draws on the caller's (see the head of this file).
    bool attach(SDL_Window* window, void* gl_context, Error* error = nullptr);
    // The same on the caller's SDL renderer; false with `error` filled when it cannot.
    bool attach(SDL_Renderer* renderer, Error* error = nullptr);
    // Closes the target and draws through `backend`, made on its target by a factory
    // function (backend.h) or by the caller; false, and closed, for null.
    bool attach(std::unique_ptr<Backend> backend);
    // Frees every texture made on the target; a window of its own is closed, a caller's
    // target is left to the caller.
    void close();
    // True while it has a target to draw on.
    bool is_open() const { return backend_ != nullptr; }
    // The target's width in pixels; 0 without a target.
    int width() const { return is_open() ? backend_->width() : 0; }
    // The target's height in pixels; 0 without a target.
    int height() const { return is_open() ? backend_->height() : 0; }
    // Changes at every opening, attaching and closing; unique across renderers.
    std::uint64_t generation() const { return generation_; }
    // Where textures made now live; images keep it to know whether theirs still exist.
    std::weak_ptr<const detail::TextureHome> texture_home() const { return home_; }

    // Fills the whole target with the clear colour.
    void clear();
    // Sends everything batched so far to the target and hands the caller's state back.
    void flush();
    // Flushes and shows the frame; waits for the vertical blank when asked.
    void present(bool wait_vblank);
    // Reads back a rectangle of the target as RGBA rows, top to bottom.
    std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height);
    // What the last presented frame sent (draw calls, binds, polygons); on a caller's
    // target, what the last flush() that sent anything sent.
    FrameStats last_frame_stats() const { return backend_ ? backend_->last_frame_stats() : FrameStats{}; }
    // The same counted since the last present(), batched draws included.
    FrameStats current_stats() const;

    // Makes a texture of `width` by `height` RGBA pixels on the target (images make
    // theirs); 0 when it cannot, and `error` says why (no_display, bad_argument,
    // texture_failed: over the back-end's largest side, or refused by its driver).
    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error = nullptr);
    // Frees a texture made by create_texture; 0 and unknown handles are ignored.
    void destroy_texture(TextureHandle texture);

    // ---- drawing state ----------------------------------------------------------------
    // The twelve items of the drawing state as they stand; each setter below sets one.
    const DrawState& state() const { return state_; }
    // Sets the alpha of later draws, 0 (transparent) to 1 (opaque).
    void set_alpha(float alpha) {
        state_.alpha = alpha;
        transform_.rgba[3] = detail::alpha_byte(alpha);  // the colour bytes stand as they were
    }
    // Sets the blend mode (ends the batched run only when it changes); false, and nothing
    // changes, for a mode the back-end cannot do (`error`: unsupported).
    bool set_blend(BlendMode mode, Error* error = nullptr) { return set_blend(static_cast<int>(mode), error); }
    // The same by number (3 = alpha); false, and nothing changes, for a number outside
    // mask to shade (`error`: bad_argument) or a mode the back-end cannot do.
    bool set_blend(int mode, Error* error = nullptr);
    // Sets the colour clear() fills with, 0 to 255 per channel.
    void set_clear_colour(int r, int g, int b);
    // Sets the colour later draws multiply their texels by, 0 to 255 per channel.
    void set_colour(int r, int g, int b);
    // Sets the point subtracted from the drawing point of text.
    void set_handle(float x, float y);
    // Sets the font draw_text uses; null goes back to the built-in font.
    void set_image_font(std::shared_ptr<ImageFont> font);
    // The font text is drawn in: the one set, else the built-in font (null only when the
    // built-in font cannot be made; then text draws nothing).
    std::shared_ptr<ImageFont> image_font();
    // Sets the width in pixels of drawn lines.
    void set_line_width(float width);
    // Sets the colour that images loaded afterwards with image_masked make transparent.
    void set_mask_colour(int r, int g, int b);
    // Sets the offset added to every drawing position.
    void set_origin(float x, float y);
    // Sets the rotation of later draws, in degrees clockwise on screen.
    void set_rotation(float degrees);
    // Sets the horizontal and vertical scale of later draws.
    void set_scale(float x, float y);
    // Sets rotation and scale at once: the call a game makes per sprite.
    void set_transform(float degrees, float scale_x, float scale_y) {
        if (degrees == state_.rotation && scale_x == state_.scale[0] && scale_y == state_.scale[1]) return;
        state_.rotation = degrees;
        state_.scale[0] = scale_x;
        state_.scale[1] = scale_y;
        detail::set_rotation_and_scale(transform_, degrees, scale_x, scale_y);
    }
    // Sets the clip rectangle in target pixels; drawing coordinates do not move.
    void set_viewport(int x, int y, int width, int height);
    // Back to the defaults of an opening.
    void reset_state();

    // Not part of the drawing state: stays as set across targets and resets.
    void set_geometry(Geometry geometry) { geometry_ = geometry; }
    // On by default: where a display pixel is an output pixel, runs of exact draws
    // (whole pixels, scale 1, upright) on filtered textures sample the nearest texel, the
    // same pixels, cheaper. Off, for comparisons. Stays as set across targets.
    void set_nearest_for_exact_draws(bool on);
    // What an image draw sends (TIGHT GEOMETRY at the head of this file).
    Geometry geometry() const { return geometry_; }

    // ---- drawing ----------------------------------------------------------------------
    // Frame `frame` of `image` at its cell size; nothing when there is no such frame.
    void draw_image(TImage& image, float x, float y, int frame = 0);
    // Frame `frame` of `image` stretched to `width` by `height` pixels.
    void draw_image_rect(TImage& image, float x, float y, float width, float height, int frame = 0);
    // `region` placed, turned and coloured by `transform` alone (see WHAT IS DRAWN
    // above). Nothing when the renderer is not open or the region has no texture.
    void draw(const Region& region, const Transform& transform);
    // Every sprite in order, as draw(region, transform) would draw each, with the
    // per-sprite work done in one loop: the way to draw thousands.
    void draw(std::span<const Sprite> sprites);
    // `region` under the drawing state, with the point (handle_x, handle_y) of its whole
    // picture on (x, y): what the drawing-state calls draw. Changes nothing it is given.
    void draw_region(const Region& region, float x, float y, float handle_x, float handle_y);
    // The kind of frame this renderer's back-end makes (image_frame.h).
    FrameKind frame_kind() const { return frame_kind_; }
    // `text` (UTF-8) in the image font with its top-left at (x, y) minus the drawing
    // handle, laid out by layout_text (text_layout.h). Code 10 starts a new line; codes
    // without a glyph are skipped; a malformed sequence draws as "?".
    void draw_text(std::string_view text, float x, float y);
    // Lines times the line height of the image font.
    int text_height(std::string_view text);
    // Width of the widest line.
    int text_width(std::string_view text);

private:
    friend struct detail::RegionDraw;
    void start_target(std::unique_ptr<Backend> backend);
    void free_released_textures();
    void push_viewport();
    void emit(const TImageFrame& frame, float ax, float ay, float x0, float y0, float x1, float y1);
    void blend_for(bool premultiplied);
    detail::VertexTransform suited_to_texture(const detail::VertexTransform& transform, bool premultiplied);
    void emit_region(const detail::VertexTransform& transform, const Region& region, float x, float y, float x0,
                     float y0, float x1, float y1);

    BackendOpener opener_;
    std::unique_ptr<Backend> backend_;              // null without a target
    std::unique_ptr<detail::DrawListBuilder> list_;  // for backend_, while there is one
    bool nearest_for_exact_draws_ = true;
    DrawState state_;
    detail::VertexTransform transform_;  // derived from the state, once per change
    bool tight_blend_ = true;  // the blend mode leaves the destination alone at alpha 0
    // The back-end blends with the premultiplied form of the blend mode: the frame drawn
    // last was of a premultiplied texture.
    bool premultiplied_now_ = false;
    FrameKind frame_kind_ = FrameKind::opengl;  // the back-end's, kept for the per-draw path
    Geometry geometry_ = Geometry::measured;
    std::uint64_t generation_;
    std::shared_ptr<detail::TextureHome> home_;
};

}  // namespace gfx
