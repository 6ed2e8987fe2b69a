// The floors: the benchmark's sprites drawn by minimal programs of their own, with
// nothing of the drawing layer, to measure the drawing layer against.
//
// A floor scene is a snapshot of sprites (position, rotation, alpha, scale, texture
// rectangle, size, centre point) and the pixels of the one texture they sample. A floor
// draws it the way a plain program would: every frame it works out each sprite's four
// rotated corners into one array of SDL_Vertex (colour white with the sprite's alpha),
// clears to black, and draws the whole array in one call with alpha blending and linear
// filtering, draws the frame's status lines over them in a second call from the font's
// texture, then presents without waiting for the vertical blank:
//   - the OpenGL floor: an SDL window with an OpenGL 2.1 context made with the same
//     attributes as the OpenGL back-end's, a two-line shader (fixed function costs
//     llvmpipe more per pixel: a floor drawn that way took 1.06 times our own whole-quad
//     frame), client-side attribute arrays, one glDrawElements of GL_TRIANGLES with
//     32-bit indices;
//   - the SDL floor: an SDL window with SDL's accelerated 2D renderer, as the SDL
//     renderer back-end makes it, one SDL_RenderGeometry call.
// Whole quads, always: a plain program knows nothing of tight shapes. The status lines
// are the same glyph quads as the drawing layer's frame (a plain program shows the same
// text), made once, and sampled nearest, as a program samples text it places on whole
// pixels.
//
// A floor's window is hidden between its slices (hide()) and shown for them (show()),
// so that neither the floor's window nor the drawing layer's covers the other while it
// is measured. Opening fails, with a one-line reason, when the window, context,
// renderer or texture cannot be had.
#pragma once

#include "bench/benchmark_frame.h"
#include "bench/measure_reference.h"
#include "atlimage/platform/png_loader.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench::measure {

// One sprite of a floor scene, a quad of the reference frame: the local rectangle runs
// from (-handleX, -handleY) to (width - handleX, height - handleY), is scaled, rotated
// `rotation` degrees (clockwise on screen) and placed at (x, y), as the drawing layer
// places it. The floor draws the whole rectangle and leaves the shape alone.
using FloorSprite = ReferenceQuad;

struct FloorTexture {
    int width = 0, height = 0;       // powers of two, as the drawing layer makes them
    std::vector<std::uint8_t> rgba;  // the picture at the top-left, transparent elsewhere
};

// The status block of a frame: the glyph quads, 4 corners each in the order of
// FloorSprite's, in screen pixels with texture coordinates of `font`.
struct FloorText {
    std::vector<SDL_Vertex> vertices;
    FloorTexture font;
};

struct FloorScene {
    std::vector<FloorSprite> sprites;
    FloorTexture texture;
    FloorText text;
};

// The scene of `quads` (a snapshot of the atlas path) on a texture made of `picture`
// the way the drawing layer makes one (each side raised to a power of two), under the
// status block `text`.
FloorScene floor_scene(const std::vector<ReferenceQuad>& quads, const gfx::Pixmap& picture, FloorText text = {});

// The status block as the benchmark frame draws it after showing `lines`: the memory
// line and the six lines, laid out by DrawLines' rules (its position, scale, line
// height and white) in the current image font, with `alpha`, as whole quads. Laid out
// on a renderer of its own that records instead of drawing; nothing of the default
// renderer changes. Empty when there is no image font.
FloorText floor_status_text(const bench::StatusLines& lines, float alpha);

// Writes the four corners of every sprite of `sprites` into `out` (4 per sprite:
// top-left, top-right, bottom-right, bottom-left of the local rectangle), and returns
// how many it wrote. `out` must hold 4 * sprites.size() vertices.
std::size_t floor_vertices(const std::vector<FloorSprite>& sprites, SDL_Vertex* out);

class Floor {
public:
    virtual ~Floor() = default;
    // Draws one frame of the scene and presents it.
    virtual void frame() = 0;
    // Replaces the sprites (same texture); for the stress scenes.
    virtual void set_sprites(std::vector<FloorSprite> sprites) = 0;
    // Replaces the status block's glyph quads (same font; a floor opened without text
    // has no font and keeps none), so that a floor shows the text of the frame it is
    // compared with.
    virtual void set_text(std::vector<SDL_Vertex> text) = 0;
    // What one frame draws: a call and a bind for the sprites and for the text, and
    // two triangles for each of their quads.
    virtual gfx::FrameStats stats() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

// A floor in a hidden window of `width` by `height` pixels; null, with `error` set to
// one line that says what failed, when it cannot be had.
std::unique_ptr<Floor> open_gl_floor(const FloorScene& scene, int width, int height, std::string& error);
std::unique_ptr<Floor> open_sdl_floor(const FloorScene& scene, int width, int height, std::string& error);

// The start-up floor: opens the window and GL context as open_gl_floor does, clears and
// presents once. Returns the milliseconds from process start to that present (through
// ms_since_process_start), or a negative value when something could not be had.
double startup_floor(int width, int height, std::string& error);

}  // namespace bench::measure
