// The free functions over the default renderer. Only what a program owning its window
// needs beyond the renderer lives here: the default flags of every opening, event
// polling at present, the automatic centre handle.
#include "atlimage/platform/graphics.h"

#include "atlimage/platform/image_font.h"
#include "atlimage/platform/keyboard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace gfx {
namespace {

// Read when an image loads, on any thread, without making the default renderer.
std::atomic<bool> the_auto_mid_handle{false};

// One renderer for the whole process, with the two things its window openings need: flags added to
// each opening's own, and whether the exit handler is registered.
struct DefaultLayer {
    Renderer renderer;
    int default_flags = 2;
    bool exit_handler_installed = false;
};

// Never destroyed: images and fonts held in static objects may release their textures
// during static destruction, after which a destroyed renderer would be read.
DefaultLayer& layer() {
    static auto* the_layer = new DefaultLayer;
    return *the_layer;
}

// Since the layer is never destroyed, no destructor closes the window at exit; this handler does
// it. The flag keeps repeated openings from registering it again, as std::atexit runs a function
// once per registration.
void install_exit_handler() {
    DefaultLayer& l = layer();
    if (l.exit_handler_installed) return;
    std::atexit([] { close_display(); });
    l.exit_handler_installed = true;
}

}  // namespace

namespace detail {
// Null until make_default_renderer() runs. select_backend() and open_display() reach the same
// renderer through layer() and leave this pointer alone, so null does not mean that the layer has
// not been made.
std::atomic<Renderer*> the_default_renderer{nullptr};
// layer() makes the renderer once, whichever thread asks first.
Renderer& make_default_renderer() {
    Renderer& renderer = layer().renderer;
    // Release pairs with the acquire load in layer_image_options(): a thread that sees the pointer
    // also sees a fully constructed renderer. Repeated calls store the same address.
    the_default_renderer.store(&renderer, std::memory_order_release);
    return renderer;
}
}  // namespace detail

// ---- back-end and display ----------------------------------------------------------------

void select_backend(BackendOpener opener, int default_flags) {
    // Nothing is opened here. The opener and the flags are kept for later open_display() calls,
    // and the new default flags replace the old ones instead of adding to them.
    DefaultLayer& l = layer();
    l.renderer.set_opener(std::move(opener));
    l.default_flags = default_flags;
    install_exit_handler();
}

Backend* current_backend() { return default_renderer().backend(); }

bool open_display(int width, int height, int depth, int hertz, int flags, Error* error) {
    DefaultLayer& l = layer();
    install_exit_handler();
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.depth = depth;
    mode.hertz = hertz;
    // A caller can add to the defaults but not switch them off: with the initial 2, flags of 0
    // open with 2 and flags of 1 with 3. gl_context is not set, so it stays automatic.
    mode.flags = flags | l.default_flags;
    return l.renderer.open(mode, error);
}

void close_display() { default_renderer().close(); }
bool display_is_open() { return default_renderer().is_open(); }
int display_width() { return default_renderer().width(); }
int display_height() { return default_renderer().height(); }
std::uint64_t display_generation() { return default_renderer().generation(); }

void clear_screen() { default_renderer().clear(); }

void present(bool wait_vblank) {
    default_renderer().present(wait_vblank);
    // Polling after the swap means a main loop that calls present() once a frame also has its
    // events read once a frame.
    poll_events();
}

// ---- drawing state -----------------------------------------------------------------------

float get_alpha() { return default_renderer().state().alpha; }
int get_blend() { return static_cast<int>(default_renderer().state().blend); }
bool set_blend(int mode, Error* error) { return default_renderer().set_blend(mode, error); }

void get_clear_colour(int& r, int& g, int& b) {
    const DrawState& s = default_renderer().state();
    r = s.clear_rgb[0];
    g = s.clear_rgb[1];
    b = s.clear_rgb[2];
}
void set_clear_colour(int r, int g, int b) { default_renderer().set_clear_colour(r, g, b); }

void get_colour(int& r, int& g, int& b) {
    const DrawState& s = default_renderer().state();
    r = s.rgb[0];
    g = s.rgb[1];
    b = s.rgb[2];
}
void set_colour(int r, int g, int b) { default_renderer().set_colour(r, g, b); }

void get_handle(float& x, float& y) {
    x = default_renderer().state().handle[0];
    y = default_renderer().state().handle[1];
}
void set_handle(float x, float y) { default_renderer().set_handle(x, y); }

std::shared_ptr<ImageFont> get_image_font() { return default_renderer().image_font(); }
void set_image_font(std::shared_ptr<ImageFont> font) { default_renderer().set_image_font(std::move(font)); }

float get_line_width() { return default_renderer().state().line_width; }
void set_line_width(float width) { default_renderer().set_line_width(width); }

void get_mask_colour(int& r, int& g, int& b) {
    const DrawState& s = default_renderer().state();
    r = s.mask_rgb[0];
    g = s.mask_rgb[1];
    b = s.mask_rgb[2];
}
void set_mask_colour(int r, int g, int b) { default_renderer().set_mask_colour(r, g, b); }

void get_origin(float& x, float& y) {
    x = default_renderer().state().origin[0];
    y = default_renderer().state().origin[1];
}
void set_origin(float x, float y) { default_renderer().set_origin(x, y); }

float get_rotation() { return default_renderer().state().rotation; }
void set_rotation(float degrees) { default_renderer().set_rotation(degrees); }

void get_scale(float& x, float& y) {
    x = default_renderer().state().scale[0];
    y = default_renderer().state().scale[1];
}
void set_scale(float x, float y) { default_renderer().set_scale(x, y); }

// The last two values are a width and a height, not a right and bottom edge: 10, 20, 100, 50
// covers x from 10 up to but not including 110.
void get_viewport(int& x, int& y, int& width, int& height) {
    const DrawState& s = default_renderer().state();
    x = s.viewport[0];
    y = s.viewport[1];
    width = s.viewport[2];
    height = s.viewport[3];
}
void set_viewport(int x, int y, int width, int height) { default_renderer().set_viewport(x, y, width, height); }

void reset_drawing_state() { default_renderer().reset_state(); }

void set_geometry(Geometry geometry) { default_renderer().set_geometry(geometry); }
Geometry get_geometry() { return default_renderer().geometry(); }

// Relaxed order is enough because the flag stands alone: no other data is handed over along with
// it, and a load only needs to see the old or the new value.
void set_auto_mid_handle(bool on) { the_auto_mid_handle.store(on, std::memory_order_relaxed); }
bool auto_mid_handle() { return the_auto_mid_handle.load(std::memory_order_relaxed); }

// Takes a snapshot of the layer's settings for one load, so later changes to the mask colour or
// the handle setting do not reach options already made. A flags value of -1 passes through as it
// is; make_image() turns it into default_image_flags.
ImageOptions layer_image_options(int flags) {
    ImageOptions options;
    options.flags = flags;
    // Before the default renderer exists its mask colour is the default, black: a game
    // that draws only on renderers of its own never makes it by loading.
    if (const Renderer* renderer = detail::the_default_renderer.load(std::memory_order_acquire)) {
        // Clamped before narrowing, since a bare cast keeps only the low eight bits: 256 would
        // become 0, while here it becomes 255, and -5 becomes 0.
        for (int c = 0; c < 3; ++c)
            options.mask_rgb[c] = static_cast<std::uint8_t>(std::clamp(renderer->state().mask_rgb[c], 0, 255));
    }
    options.mid_handle = auto_mid_handle();
    return options;
}

// ---- drawing -------------------------------------------------------------------------------

void draw_image(TImage& image, float x, float y, int frame) { default_renderer().draw_image(image, x, y, frame); }

void draw_image_rect(TImage& image, float x, float y, float width, float height, int frame) {
    default_renderer().draw_image_rect(image, x, y, width, height, frame);
}

void draw_text(std::string_view text, float x, float y) { default_renderer().draw_text(text, x, y); }
int text_height(std::string_view text) { return default_renderer().text_height(text); }
int text_width(std::string_view text) { return default_renderer().text_width(text); }

std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) {
    return default_renderer().read_pixels(x, y, width, height);
}

}  // namespace gfx
