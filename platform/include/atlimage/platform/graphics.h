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
// The renderer the free functions draw on, made on first use (with no target yet).
inline Renderer& default_renderer() {
    Renderer* renderer = detail::the_default_renderer.load(std::memory_order_acquire);
    return renderer != nullptr ? *renderer : detail::make_default_renderer();
}

// Makes `opener` the one that later open_display calls make their back-end with
// (make_gl_window_backend, make_sdl_window_backend, or a caller's); closes any open
// display. `default_flags` are added to the flags of every later opening. Without a
// call, open_display opens OpenGL windows.
void select_backend(BackendOpener opener, int default_flags = 2);
// The default renderer's back-end; null while no display is open.
Backend* current_backend();

// Closes the open display and opens a new one; false when it could not be opened, and
// `error`, when given, then says why in one line (display_failed, with SDL's own text).
bool open_display(int width, int height, int depth = 0, int hertz = 60, int flags = 0, Error* error = nullptr);
// The title of windows opened from now on ("atlimage" until set).
void set_window_title(std::string_view title);
// Closes the window and frees its textures; images make theirs again on the next display.
void close_display();
// True while a display is open.
bool display_is_open();
// The open display's width in pixels; 0 when none is open.
int display_width();
// The open display's height in pixels; 0 when none is open.
int display_height();
// Incremented by every opening; images compare it with the one their textures belong to.
std::uint64_t display_generation();

// Fills the display with the clear colour.
void clear_screen();
// Flushes, presents and polls window events (keyboard.h).
void present(bool wait_vblank);

// ---- drawing state ---------------------------------------------------------------------

// The alpha of draws, 0 (transparent) to 1 (opaque).
float get_alpha();
// Sets the alpha of later draws. Inline, with set_transform: a game that draws sprites one by one sets both per sprite.
inline void set_alpha(float alpha) { default_renderer().set_alpha(alpha); }
// The blend mode as its number (BlendMode, 3 = alpha).
int get_blend();
// False, and the blend mode stays, for a value outside 1 to 5 or a mode the back-end
// cannot do; `error` says which.
bool set_blend(int mode, Error* error = nullptr);
// The colour clear_screen fills with, 0 to 255 per channel.
void get_clear_colour(int& r, int& g, int& b);
// Sets the colour clear_screen fills with.
void set_clear_colour(int r, int g, int b);
// The colour draws multiply their texels by, 0 to 255 per channel.
void get_colour(int& r, int& g, int& b);
// Sets the colour later draws multiply their texels by.
void set_colour(int r, int g, int b);
// The point subtracted from the drawing point of text.
void get_handle(float& x, float& y);
// Sets the point subtracted from the drawing point of text.
void set_handle(float x, float y);
std::shared_ptr<ImageFont> get_image_font();  // the built-in font when none was set
// Sets the font draw_text uses; null goes back to the built-in font.
void set_image_font(std::shared_ptr<ImageFont> font);
// The width in pixels of drawn lines.
float get_line_width();
// Sets the width in pixels of drawn lines.
void set_line_width(float width);
// The colour that images loaded with image_masked make transparent.
void get_mask_colour(int& r, int& g, int& b);
// Sets the colour that images loaded afterwards with image_masked make transparent.
void set_mask_colour(int r, int g, int b);
// The offset added to every drawing position.
void get_origin(float& x, float& y);
// Sets the offset added to every drawing position.
void set_origin(float x, float y);
// The rotation of draws, in degrees clockwise on screen.
float get_rotation();
// Sets the rotation of later draws, in degrees clockwise on screen.
void set_rotation(float degrees);
// The horizontal and vertical scale of draws.
void get_scale(float& x, float& y);
// Sets the horizontal and vertical scale of later draws.
void set_scale(float x, float y);
// The clip rectangle, in display pixels.
void get_viewport(int& x, int& y, int& width, int& height);
// Sets the clip rectangle, in display pixels; drawing coordinates do not move.
void set_viewport(int x, int y, int width, int height);
// Sets rotation and scale at once: the call a game makes per sprite.
inline void set_transform(float degrees, float scale_x, float scale_y) {
    default_renderer().set_transform(degrees, scale_x, scale_y);
}

// Resets all twelve items to their defaults (done by every display opening).
void reset_drawing_state();

// When on, images loaded afterwards get their handle at the centre of a cell.
void set_auto_mid_handle(bool on);
// Whether images loaded now get their handle at the centre of a cell.
bool auto_mid_handle();
// The options images load with through this layer (load_image without ImageOptions,
// TAtl::Load): `flags`, the default renderer's mask colour (black before it exists; it
// is not made by asking) and the automatic centre handle. Safe on any thread.
ImageOptions layer_image_options(int flags);

// What an image draw sends to the back-end (renderer.h, TIGHT GEOMETRY). Not part of the
// drawing state: it stays as set across displays and state resets.
void set_geometry(Geometry geometry);
// What an image draw sends, as set by set_geometry (measured unless set).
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
// Width in pixels of the widest line of `text` in the current image font.
int text_width(std::string_view text);

// Reads back a rectangle of the back buffer as RGBA rows, top to bottom.
std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height);

}  // namespace gfx
