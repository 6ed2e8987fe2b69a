// The 2D drawing front end as free functions: one default renderer (renderer.h) that
// opens its own window, the way the benchmark and the smallest games use the library.
//
// Every function here forwards to default_renderer(), whose geometry, drawing state
// and tight geometry renderer.h describes. Beyond the renderer, this layer keeps what
// belongs to a program that owns its window: present() also collects the window
// system's events into the key-hit table (keyboard.h), and the automatic centre handle
// applies to images loaded
// through load_image (image.h). A game that owns its window makes a Renderer of its
// own instead and keeps its events.
#pragma once

#include "atlimage/platform/backend.h"
#include "atlimage/platform/image.h"
#include "atlimage/platform/renderer.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace gfx {

class ImageFont;

// ---- back-end and display ------------------------------------------------------------

// The renderer every function below works on; never destroyed (images held in static
// objects may release textures after it would be), closed by an exit handler instead.
// Inline: an atlas entry's draw asks for it every time.
namespace detail {
extern std::atomic<Renderer*> the_default_renderer;  // null until first asked for
Renderer& make_default_renderer();
}  // namespace detail
inline Renderer& default_renderer() {
    Renderer* renderer = detail::the_default_renderer.load(std::memory_order_acquire);
    return renderer != nullptr ? *renderer : detail::make_default_renderer();
}

// Makes `backend` the one that the next open_display uses; closes any open display.
// `default_flags` are added to the flags of every later opening. Without a call, the
// first open_display selects the OpenGL back-end (make_gl_backend()).
void select_backend(std::unique_ptr<Backend> backend, int default_flags = 2);
Backend* current_backend();

// Closes the open display and opens a new one; false when it could not be opened, and
// `error`, when given, then says why in one line (display_failed, with SDL's own text).
bool open_display(int width, int height, int depth = 0, int hertz = 60, int flags = 0, Error* error = nullptr);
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
// Inline, with set_transform: a game that draws sprites one by one sets both per sprite.
inline void set_alpha(float alpha) { default_renderer().set_alpha(alpha); }
int get_blend();
// False, and the blend mode stays, for a value outside BlendMode (1 to 5).
bool set_blend(int mode);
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
inline void set_transform(float degrees, float scale_x, float scale_y) {
    default_renderer().set_transform(degrees, scale_x, scale_y);
}

// Resets all twelve items to their defaults (done by every display opening).
void reset_drawing_state();

// When on, images loaded afterwards get their handle at the centre of a cell.
void set_auto_mid_handle(bool on);
bool auto_mid_handle();
// The options images load with through this layer (load_image without ImageOptions,
// TAtl::Load): `flags`, the default renderer's mask colour (black before it exists; it
// is not made by asking) and the automatic centre handle. Safe on any thread.
ImageOptions layer_image_options(int flags);

// What an image draw sends to the back-end (renderer.h, TIGHT GEOMETRY). Not part of the
// drawing state: it stays as set across displays and state resets.
void set_geometry(Geometry geometry);
Geometry get_geometry();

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
