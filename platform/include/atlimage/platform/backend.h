// The contract every drawing back-end fills in.
//
// The front end (renderer.h) owns the drawing state, does all geometry and batches: it
// turns every draw into a small convex polygon of finished vertices (position after
// handle, scale, rotation and origin; texture coordinates; colour with alpha), gathers
// them into runs of one texture, blend mode, clip rectangle and sampling, and hands the
// runs over as a DrawList. A back-end stores textures, says what it can do
// (capabilities()), and gets the commands of each list to its target, in order, as
// cheaply as it can. It never sees the drawing state, a sprite or an image.
//
// A back-end object lives on one target from its making to its destruction. The
// per-back-end factory functions at the end of this file make it: on a window of its
// own (destroyed with it), or on the caller's SDL window and GL context, or on the
// caller's SDL_Renderer (left to the caller: destruction frees only what the back-end
// made on it, and the caller presents and reads its own events). Renderer::open asks a
// BackendOpener for a new one at every opening.
//
// Nothing outside a back-end's own file includes GL or SDL-renderer headers.
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/image_frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace gfx {

// The most vertices a polygon the front end draws may have.
inline constexpr int max_polygon_vertices = 8;

// One corner of a quad. The layout matches SDL_Vertex (position, colour, texture
// coordinate), so a back-end can hand an array of these to SDL_RenderGeometry as it is.
struct Vertex {
    float x, y;               // position in target pixels
    std::uint8_t r, g, b, a;  // colour and alpha the texel is multiplied by
    float u, v;               // texture coordinate, 0 to 1 across the texture
};
static_assert(sizeof(Vertex) == 20);

// How a drawn pixel combines with the one beneath; the numbers are set_blend's.
enum class BlendMode : int {
    mask = 1,   // opaque, texels with alpha below one half are discarded
    solid = 2,  // opaque, alpha ignored
    alpha = 3,  // source * alpha + destination * (1 - alpha)
    light = 4,  // source * alpha + destination (additive)
    shade = 5,  // source * destination (multiply)
    // What the renderer uses for textures of premultiplied colours in place of alpha and
    // light (not accepted by set_blend): source + destination * (1 - alpha), and
    // source + destination.
    alpha_premultiplied = 6,
    light_premultiplied = 7,
};

// Which OpenGL context a window of the OpenGL back-end's own asks for. `automatic` takes
// the environment variable ATLAS_GL_CONTEXT when it is set ("2.1", "3.3core" or "es3.0";
// any other value makes the opening fail in one line), else OpenGL 2.1. An attached
// context may be of any of these kinds.
enum class GlContextKind {
    automatic,  // ATLAS_GL_CONTEXT when set, else gl21
    gl21,       // OpenGL 2.1 (a compatibility context)
    core33,     // OpenGL 3.3 core profile
    es30,       // OpenGL ES 3.0
};

// What a window of a back-end's own is opened in (Renderer::open_window).
struct DisplayMode {
    int width = 800;   // in pixels
    int height = 600;  // in pixels
    int depth = 0;  // 0: a window at the desktop's depth; otherwise full screen
    int hertz = 60;    // refresh rate asked for in full screen
    int flags = 0;  // display flags; 2 = double-buffered back buffer
    GlContextKind gl_context = GlContextKind::automatic;  // for the OpenGL back-end
};

// Counters a back-end keeps for the frame being drawn; present() moves them to the
// finished frame's counters and starts the next frame at zero. -1 where a back-end
// cannot count.
struct FrameStats {
    std::int64_t draw_calls = 0;     // calls that sent triangles to the target
    std::int64_t texture_binds = 0;  // times another texture was bound for a call
    std::int64_t quads = 0;      // polygons drawn (quads, trimmed rectangles, polygons)
    std::int64_t triangles = 0;  // triangles they were cut into
};

// Clip rectangle in display pixels, y down. Drawing coordinates do not depend on it.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;  // left, top, width and height
    friend bool operator==(const Viewport&, const Viewport&) = default;  // the same rectangle
};

// Why the front end ended a run (a back-end may act on buffer_full: a long frame).
enum class FlushReason : std::uint8_t { texture_change, blend_change, viewport_change, buffer_full, present, requested };

// An index into a run's vertices, three a triangle.
using BatchIndex = std::uint32_t;

// One command of a DrawList. The pointers are valid during submit() only.
struct DrawCommand {
    // What the command does.
    enum class Kind : std::uint8_t {
        draw,   // the triangles below, textured, blended, clipped and sampled as said
        clear,  // fill the whole target with clear_rgb, whatever the clip rectangle
    };
    Kind kind = Kind::draw;  // what the command does
    TextureHandle texture = 0;          // the texture the triangles sample
    BlendMode blend = BlendMode::alpha;  // one the back-end's capabilities list
    Viewport viewport;                   // the clip rectangle
    const Vertex* vertices = nullptr;    // vertex_count vertices
    const BatchIndex* indices = nullptr;  // index_count indices into `vertices`
    int quads = 0;                        // polygons in the run (quads when only quads were added)
    FlushReason reason = FlushReason::requested;  // why the front end ended the run
    int vertex_count = 0;                         // vertices at `vertices`
    int index_count = 0;                          // indices at `indices`
    bool nearest = false;   // every polygon samples texel centres: nearest sampling gives the same pixels
    bool untinted = false;  // every vertex's red, green and blue are 255: the colour only scales alpha
    std::uint8_t clear_rgb[3] = {0, 0, 0};  // for Kind::clear
};

// What the front end hands a back-end at once: commands to run in order.
struct DrawList {
    std::span<const DrawCommand> commands;  // run in this order
};

// Which real back-end a Backend is; other: one made outside the library.
enum class BackendKind { opengl, sdl_renderer, other };

// What a back-end can do on its target; asked, never guessed. Fixed from the back-end's
// making on.
struct Capabilities {
    // The name error messages give it: OpenGL or SDL renderer.
    const char* name = "";
    BackendKind kind = BackendKind::other;  // which real back-end it is
    FrameKind frames = FrameKind::opengl;  // the frame objects the front end makes for its textures
    std::uint32_t blend_modes = 0;  // bit 1 << mode for each BlendMode it draws
    bool linear = true;             // filtered textures sample linearly
    int max_texture_size = 0;       // the longest texture side it makes; 0: no limit known
    // A display pixel is one output pixel (no scaling between them): a run of polygons
    // that sample texel centres may then sample the nearest texel, the same pixels, cheaper.
    bool exact_pixels = true;
    // It draws a quad whose corners run mirrored (a flipped sprite) off by a texel; the
    // front end hands it over as the upright rectangle with mirrored texture coordinates.
    bool wants_unmirrored_quads = false;

    // Whether it draws `mode`.
    bool can(BlendMode mode) const { return (blend_modes >> static_cast<int>(mode) & 1u) != 0; }
    // Whether it blends textures of premultiplied colours (both premultiplied modes).
    bool premultiplied() const { return can(BlendMode::alpha_premultiplied) && can(BlendMode::light_premultiplied); }
};
// Every blend mode, for a back-end that draws them all.
inline constexpr std::uint32_t all_blend_modes = 0xFEu;  // bits 1 to 7

// The contract every drawing back-end fills in (see the head of this file): textures,
// submit(draw list), capabilities(), and what its target needs.
class Backend {
public:
    virtual ~Backend() = default;

    // What it can do on its target.
    virtual const Capabilities& capabilities() const = 0;

    // Makes a texture of `width` by `height` RGBA pixels (rows top to bottom). 0 when it
    // cannot be made; `error` says why (bad_argument, texture_failed with the reason).
    virtual TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                         Error* error = nullptr) = 0;
    // Frees a texture made by create_texture; 0 and unknown handles are ignored.
    virtual void destroy_texture(TextureHandle texture) = 0;

    // Runs the list's commands in order. The hot path: must not allocate.
    virtual void submit(const DrawList& list) = 0;
    // Drawing stops for now: what was submitted reaches the target, and on a caller's
    // target the caller's state is given back and the counted frame ends.
    virtual void flush() = 0;
    // Shows the back buffer; waits for the vertical blank when `vsync` is true. On a
    // caller's target this swaps the caller's window (or presents its renderer) too.
    virtual void present(bool vsync) = 0;
    // Reads back a rectangle of the back buffer as RGBA rows, top to bottom.
    virtual std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) = 0;

    // The target's size in pixels.
    virtual int width() const = 0;
    // The target's height in pixels.
    virtual int height() const = 0;
    // True when the target is a full-screen window of its own (of either kind).
    virtual bool is_full_screen() const { return false; }
    // True when the target is the caller's.
    virtual bool attached() const { return false; }

    // Counters of the frame being drawn (what was submitted since the last present).
    virtual FrameStats current_stats() const = 0;
    // Counters of the frame the last present() ended (on a caller's target, the last
    // flush() that sent anything); all 0 before the first.
    virtual FrameStats last_frame_stats() const = 0;
};

// Makes a back-end on a window of its own in `mode`: what Renderer::open calls at every
// opening. Null, with `error` saying why (display_failed, with SDL's own text), when
// none can be had.
using BackendOpener = std::function<std::unique_ptr<Backend>(const DisplayMode& mode, Error* error)>;

// The OpenGL back-end (2.x or later of either profile, or ES 3.0 or later), one file.
// On a window of its own; a mode with depth != 0 asks for full screen, falling back to
// desktop full screen, then to a window.
std::unique_ptr<Backend> make_gl_window_backend(const DisplayMode& mode, Error* error = nullptr);
// On the caller's `window` through its current OpenGL context `gl_context` (an
// SDL_GLContext), at the window's drawable size.
std::unique_ptr<Backend> make_gl_attached_backend(SDL_Window* window, void* gl_context, Error* error = nullptr);

// The back-end on SDL's 2D renderer, one file. On a window of its own, as above.
std::unique_ptr<Backend> make_sdl_window_backend(const DisplayMode& mode, Error* error = nullptr);
// Through the caller's SDL renderer, at its output (or logical) size.
std::unique_ptr<Backend> make_sdl_renderer_backend(SDL_Renderer* renderer, Error* error = nullptr);

}  // namespace gfx
