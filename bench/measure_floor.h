// The floors: the benchmark's sprites drawn by minimal programs of their own, with
// nothing of the drawing layer, to measure the drawing layer against.
//
// A floor scene is a snapshot of sprites (position, rotation, alpha, scale, texture
// rectangle, size, centre point) and the pixels of the one texture they sample. A floor
// draws it the way a plain program would: every frame it works out each sprite's four
// rotated corners into one array of SDL_Vertex (colour white with the sprite's alpha),
// clears to black, and draws the whole array in one call with alpha blending and linear
// filtering, then presents without waiting for the vertical blank:
//   - the OpenGL floor: an SDL window with an OpenGL 2.1 context made with the same
//     attributes as the OpenGL back-end's, a two-line shader (fixed function costs
//     llvmpipe more per pixel: a floor drawn that way took 1.06 times our own whole-quad
//     frame), client-side attribute arrays, one glDrawElements of GL_TRIANGLES with
//     32-bit indices;
//   - the SDL floor: an SDL window with SDL's accelerated 2D renderer, as the SDL
//     renderer back-end makes it, one SDL_RenderGeometry call.
// Whole quads, always: a plain program knows nothing of tight shapes.
//
// A floor's window is hidden between its slices (hide()) and shown for them (show()),
// so that neither the floor's window nor the drawing layer's covers the other while it
// is measured. Opening fails, with a one-line reason, when the window, context,
// renderer or texture cannot be had.
#pragma once

#include "bench/measure_reference.h"
#include "atlimage/platform/png_loader.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench::measure {

// One sprite of a floor scene: the local rectangle runs from (-handleX, -handleY) to
// (width - handleX, height - handleY), is scaled, rotated `rotation` degrees
// (clockwise on screen) and placed at (x, y), as the drawing layer places it.
struct FloorSprite {
    float x, y, rotation, alpha, scale;
    float u0, v0, u1, v1;
    float width, height, handleX, handleY;
};

struct FloorScene {
    std::vector<FloorSprite> sprites;
    int texture_width = 0, texture_height = 0;  // powers of two, as the drawing layer makes them
    std::vector<std::uint8_t> rgba;             // the picture at the top-left, transparent elsewhere
};

// The scene of `quads` (a snapshot of the atlas path) on a texture made of `picture`
// the way the drawing layer makes one: each side raised to a power of two.
FloorScene floor_scene(const std::vector<ReferenceQuad>& quads, const gfx::Pixmap& picture);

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
