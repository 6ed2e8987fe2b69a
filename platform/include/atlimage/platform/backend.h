// The contract every drawing back-end fills in.
//
// The front end (graphics.h) owns the drawing state and does all geometry: it turns
// every image draw into one small convex polygon of finished vertices (position after
// handle, scale, rotation and origin; texture coordinates; colour with alpha): the
// frame's quad, its trimmed rectangle or its tight polygon (frame_shape.h), and hands
// it to the back-end with the texture to sample. A back-end only stores textures, keeps
// the GPU state (blend mode, viewport) and gets polygons to the screen, as indexed
// triangles, as cheaply as it can.
//
// A back-end draws either on a target of its own (open(): it makes the window, and
// close() destroys it) or on one the caller made and keeps (attach(): the caller's SDL
// window with its GL context, or the caller's SDL_Renderer; close() then frees only
// what the back-end made on it, and the caller presents and reads its own events).
//
// Nothing outside a back-end's own file includes GL or SDL-renderer headers.
#pragma once

#include "atlimage/platform/error.h"
#include "atlimage/platform/image_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace gfx {

// The most vertices a polygon handed to Backend::draw_polygon may have.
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
    // light (not accepted by set_blend(int)): source + destination * (1 - alpha), and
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

// What Backend::open and Renderer::open_window ask for.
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

// Which back-end a Backend is (recording: the tests' back-end, which draws nothing).
enum class BackendKind { opengl, sdl_renderer, recording };

// The contract every drawing back-end fills in (see the head of this file): textures,
// the GPU state (blend mode, viewport) and polygons to the screen. make_gl_backend and
// make_sdl_renderer_backend make the two real ones.
class Backend {
public:
    virtual ~Backend() = default;

    // Which back-end this is.
    virtual BackendKind kind() const = 0;
    // Its name as error messages give it ("OpenGL", "SDL renderer").
    virtual const char* name() const = 0;
    // The kind of frame objects the front end creates for this back-end's textures.
    virtual FrameKind frame_kind() const = 0;

    // Opens a display in a window of its own; false when it cannot be had (nothing is
    // open then), and `error` says why (display_failed, with SDL's own text).
    // A mode with depth != 0 asks for full screen; a back-end that cannot switch the
    // screen mode falls back to desktop full screen, then to a window.
    virtual bool open(const DisplayMode& mode, Error* error = nullptr) = 0;
    // Draws on the caller's `window` through its current OpenGL context `gl_context`
    // (an SDL_GLContext), at the window's drawable size. Only the OpenGL back-end can.
    virtual bool attach(SDL_Window* window, void* gl_context, Error* error = nullptr);
    // Draws through the caller's SDL renderer, at its output size. Only the SDL
    // renderer back-end can.
    virtual bool attach(SDL_Renderer* renderer, Error* error = nullptr);
    // True while the target is the caller's (attach), false for a window of our own.
    virtual bool attached() const { return false; }
    // Closes the display and frees every texture made on it; does nothing when closed.
    // A caller's target is left as it is, only the back-end's own objects are freed.
    virtual void close() = 0;
    // True while a display (its own or the caller's) is open.
    virtual bool is_open() const = 0;
    // The display's size in pixels.
    virtual int width() const = 0;
    // The display's height in pixels.
    virtual int height() const = 0;
    // True when the open display is full screen (of either kind).
    virtual bool is_full_screen() const = 0;

    // Makes a texture of `width` by `height` RGBA pixels (rows top to bottom).
    // 0 when no display is open or the texture cannot be made; `error` says which
    // (no_display, texture_failed with the reason).
    virtual TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                         Error* error = nullptr) = 0;
    // Frees a texture made by create_texture; 0 and unknown handles are ignored.
    virtual void destroy_texture(TextureHandle texture) = 0;

    // Sets how the polygons drawn after it blend (ends the batched run when it changes).
    virtual void set_blend(BlendMode mode) = 0;
    // Clips the polygons drawn after it to this rectangle of the display.
    virtual void set_viewport(int x, int y, int width, int height) = 0;
    // Fills the whole display with one colour, 0 to 255 per channel.
    virtual void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;

    // The hot path: one textured convex polygon of `count` vertices (3 to
    // max_polygon_vertices, in order around it, either way round), drawn as the fan of
    // triangles from its first vertex. Must not allocate. Any other count draws nothing.
    virtual void draw_polygon(TextureHandle texture, const Vertex* vertices, int count) = 0;
    // One textured quad, corners in the order top-left, top-right, bottom-right,
    // bottom-left of the untransformed rectangle.
    void draw_quad(TextureHandle texture, const Vertex (&corners)[4]) { draw_polygon(texture, corners, 4); }
    // `quads` quads of one texture, four vertices each, back to back: what the batch draw
    // hands over, one call for many sprites. Must not allocate.
    virtual void draw_quads(TextureHandle texture, const Vertex* vertices, int quads) {
        for (int i = 0; i < quads; ++i) draw_polygon(texture, vertices + 4 * i, 4);
    }

    // Sends everything batched so far to the display, without presenting.
    virtual void flush() = 0;
    // Shows the back buffer; waits for the vertical blank when `vsync` is true. On a
    // caller's target this swaps the caller's window (or presents its renderer) too:
    // call it only when the library is to present; otherwise flush().
    virtual void present(bool vsync) = 0;

    // Reads back a rectangle of the back buffer as RGBA rows, top to bottom
    // (flushes first). Empty when no display is open.
    virtual std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) = 0;

    // Counters of the frame being drawn, and of the last presented frame.
    virtual FrameStats current_stats() const = 0;
    // Counters of the frame the last present() ended; all 0 before the first.
    virtual FrameStats last_frame_stats() const = 0;

protected:
    // Fills `error` for a display that cannot be opened or attached and returns false:
    // `return open_failed(error, "...")`. The back-end's name says where.
    bool open_failed(Error* error, std::string_view reason) const {
        return fail(error, ErrorCode::display_failed, std::string(name()) + " back-end", reason);
    }
};

// A closed OpenGL back-end (2.x or later of either profile, or ES 3.0 or later), to open
// or attach.
std::unique_ptr<Backend> make_gl_backend();
// A closed back-end on SDL's 2D renderer, to open or attach.
std::unique_ptr<Backend> make_sdl_renderer_backend();

}  // namespace gfx
