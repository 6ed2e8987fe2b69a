// The 2D drawing front end: display, drawing state and drawing operations.
//
// One display is current at a time, on one back-end (backend.h). The front end keeps
// the drawing state, twelve items in this order:
//   alpha, blend mode, clear colour, drawing colour, drawing handle, image font,
//   line width, mask colour, origin, rotation, scale, viewport.
// Every item has a getter and a setter; set_transform sets rotation and scale at once.
// Opening a display resets the state to its defaults (white, alpha 1, no transform,
// origin 0, viewport = the display) and sets blend mode alpha; images keep working
// because each display has a new generation number and images make their textures
// anew for a new generation (image.h).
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
// instead of its whole rectangle: fewer fragments, the same picture. Its vertices go
// through exactly the transform the rectangle's corners go through, with texture
// coordinates cut to match; a frame with nothing to show draws nothing. `solid` and
// `shade` always draw the whole rectangle. set_geometry chooses what is sent:
//   - full_quads: the whole rectangle, always;
//   - trimmed   : the trimmed rectangle (still two triangles);
//   - polygons  : the tight polygon where the frame has one, else the trimmed rectangle;
//   - measured  : the polygon only where polygon_pays() says the saved area is worth
//                 its extra triangles, else the trimmed rectangle. The default.
#pragma once

#include "atlimage/platform/backend.h"
#include "atlimage/platform/image.h"

#include <memory>
#include <string>
#include <string_view>

namespace gfx {

class ImageFont;

// ---- back-end and display ------------------------------------------------------------

// Makes `backend` the one that the next open_display uses; closes any open display.
// `default_flags` are added to the flags of every later opening. Without a call, the
// first open_display selects the OpenGL back-end (make_gl_backend()).
void select_backend(std::unique_ptr<Backend> backend, int default_flags = 2);
Backend* current_backend();

// Closes the open display and opens a new one; false when it could not be opened,
// and display_error() then says why in one line, with SDL's own error text.
bool open_display(int width, int height, int depth = 0, int hertz = 60, int flags = 0);
// Why the last open_display failed; empty after one that succeeded.
const std::string& display_error();
// The title of windows opened from now on ("atlimage" until set).
void set_window_title(std::string_view title);
void close_display();
bool display_is_open();
int display_width();
int display_height();
// Incremented by every opening; images compare it with the one their textures belong to.
std::uint64_t display_generation();

void clear_screen();
// Flushes, presents and polls window events (keyboard.h).
void present(bool wait_vblank);

// ---- drawing state ---------------------------------------------------------------------

float get_alpha();
void set_alpha(float alpha);
int get_blend();
void set_blend(int mode);
void get_clear_colour(int& r, int& g, int& b);
void set_clear_colour(int r, int g, int b);
void get_colour(int& r, int& g, int& b);
void set_colour(int r, int g, int b);
void get_handle(float& x, float& y);
void set_handle(float x, float y);
std::shared_ptr<ImageFont> get_image_font();  // the built-in font when none was set
void set_image_font(std::shared_ptr<ImageFont> font);
float get_line_width();
void set_line_width(float width);
void get_mask_colour(int& r, int& g, int& b);
void set_mask_colour(int r, int g, int b);
void get_origin(float& x, float& y);
void set_origin(float x, float y);
float get_rotation();
void set_rotation(float degrees);
void get_scale(float& x, float& y);
void set_scale(float x, float y);
void get_viewport(int& x, int& y, int& width, int& height);
void set_viewport(int x, int y, int width, int height);
void set_transform(float degrees, float scale_x, float scale_y);

// Resets all twelve items to their defaults (done by every display opening).
void reset_drawing_state();

// When on, images loaded afterwards get their handle at the centre of a cell.
void set_auto_mid_handle(bool on);
bool auto_mid_handle();

// What an image draw sends to the back-end (see TIGHT GEOMETRY above). Not part of the
// drawing state: it stays as set across displays and state resets.
enum class Geometry { full_quads, trimmed, polygons, measured };
void set_geometry(Geometry geometry);
Geometry get_geometry();
// The measured rule: whether a polygon of `polygon_share` of its trimmed rectangle's
// area, over a rectangle of `screen_area` pixels, beats the rectangle.
bool polygon_pays(float polygon_share, float screen_area);

// ---- drawing -----------------------------------------------------------------------------

// Draws frame `frame` of `image` at its cell size. Nothing when there is no such frame.
void draw_image(TImage& image, float x, float y, int frame = 0);
// Draws frame `frame` of `image` stretched to `width` by `height` pixels.
void draw_image_rect(TImage& image, float x, float y, float width, float height, int frame = 0);
// Draws `text` in the current image font with its top-left at (x, y) minus the
// drawing handle. Code 10 starts a new line; codes without a glyph are skipped.
void draw_text(std::string_view text, float x, float y);
// Height in pixels of `text` in the current image font: lines times the line height.
int text_height(std::string_view text);
int text_width(std::string_view text);

// Reads back a rectangle of the back buffer as RGBA rows, top to bottom.
std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height);

}  // namespace gfx
