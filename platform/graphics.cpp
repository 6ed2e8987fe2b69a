#include "atlimage/platform/graphics.h"

#include "atlimage/platform/image_font.h"
#include "atlimage/platform/keyboard.h"

#include <cmath>
#include <cstdlib>

namespace gfx {
namespace {

// The measured polygon rule (see polygon_pays). On llvmpipe, the only rasteriser this
// was measured on, the benchmark scene with every sprite that has a polygon drawn as
// one (about 2.3 times the triangles, 0.8 of the rectangles' area) took 1.21 times the
// trimmed rectangles' frame time on OpenGL and 1.10 on the SDL renderer: blocks along
// a fan's inner edges are shaded once per triangle, which costs more than the corners
// save at every size measured. So no polygon pays here and the rule never picks one;
// Geometry::polygons still draws them, for rasterisers where area is what counts.
constexpr float polygon_rule_max_share = 0.0f;      // a polygon no larger than this share...
constexpr float polygon_rule_min_area = 1e30f;      // ...over a rectangle at least this large

// Everything the front end knows. Never destroyed: images and fonts held in static
// objects may release their textures during static destruction, after which a
// destroyed front end would be read. The display is closed by an exit handler instead.
struct FrontEnd {
    std::unique_ptr<Backend> backend;
    int default_flags = 2;
    std::uint64_t generation = 1;
    bool auto_mid_handle = false;
    bool exit_handler_installed = false;
    std::string display_error;

    // The twelve items of the drawing state.
    float alpha = 1.0f;
    int blend = static_cast<int>(BlendMode::alpha);
    int clear_rgb[3] = {0, 0, 0};
    int rgb[3] = {255, 255, 255};
    float handle[2] = {0.0f, 0.0f};
    std::shared_ptr<ImageFont> font;
    float line_width = 1.0f;
    int mask_rgb[3] = {0, 0, 0};
    float origin[2] = {0.0f, 0.0f};
    float rotation = 0.0f;
    float scale[2] = {1.0f, 1.0f};
    int viewport[4] = {0, 0, 0, 0};

    // Derived once per state change so that the per-quad path is a few multiplies:
    // the 2x2 matrix of scale then rotation, and the vertex colour.
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
    float area_scale = 1.0f;  // |determinant|: screen pixels per local square pixel
    std::uint8_t vertex_rgba[4] = {255, 255, 255, 255};

    Geometry geometry = Geometry::measured;
    bool tight_blend = true;  // the blend mode leaves the destination alone at alpha 0
};

FrontEnd& fe() {
    static auto* front_end = new FrontEnd;
    return *front_end;
}

std::uint8_t to_byte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Single precision throughout: the matrix only places vertices, where a float's error
// is far below a pixel, and sinf/cosf of one argument compile to one sincosf call,
// which is most of what a particle's draw costs.
void update_matrix() {
    FrontEnd& s = fe();
    const float radians = s.rotation * 0.017453292f;
    const float c = std::cos(radians);
    const float n = std::sin(radians);
    s.m00 = c * s.scale[0];
    s.m01 = -n * s.scale[1];
    s.m10 = n * s.scale[0];
    s.m11 = c * s.scale[1];
    s.area_scale = std::abs(s.m00 * s.m11 - s.m01 * s.m10);
}

void update_vertex_colour() {
    FrontEnd& s = fe();
    s.vertex_rgba[0] = to_byte(s.rgb[0]);
    s.vertex_rgba[1] = to_byte(s.rgb[1]);
    s.vertex_rgba[2] = to_byte(s.rgb[2]);
    const float a = s.alpha >= 0.0f ? (s.alpha <= 1.0f ? s.alpha : 1.0f) : 0.0f;  // NaN gives 0
    s.vertex_rgba[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
}

bool is_blend_mode(int mode) { return mode >= 1 && mode <= 5; }

// Vertex of the local rectangle (x0, y0)-(x1, y1) around the anchor (px, py) (origin
// added) at fractions (fx, fy) of the rectangle, with the frame's texture coordinate
// there and the current colour. Fractions 0 and 1 give the corners exactly (the
// blends are written so that they do), so a shape edge that is a frame edge lands on
// the very position and texture coordinate the whole rectangle's corner has.
struct Corners {
    float px, py, x0, y0, x1, y1;
};

inline float blend(float a, float b, float f) { return (1.0f - f) * a + f * b; }

inline void place(Vertex& v, const FrontEnd& s, const Corners& c, float fx, float fy) {
    const float lx = blend(c.x0, c.x1, fx);
    const float ly = blend(c.y0, c.y1, fy);
    v.x = c.px + s.m00 * lx + s.m01 * ly;
    v.y = c.py + s.m10 * lx + s.m11 * ly;
    v.r = s.vertex_rgba[0];
    v.g = s.vertex_rgba[1];
    v.b = s.vertex_rgba[2];
    v.a = s.vertex_rgba[3];
}

// The four corners of `c`, clockwise from its top-left, as place() puts them.
inline void place_rect(Vertex (&q)[4], const FrontEnd& s, const Corners& c) {
    place(q[0], s, c, 0.0f, 0.0f);
    place(q[1], s, c, 1.0f, 0.0f);
    place(q[2], s, c, 1.0f, 1.0f);
    place(q[3], s, c, 0.0f, 1.0f);
}

inline void texture_at(Vertex& v, const TImageFrame& frame, float fx, float fy) {
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        v.u = blend(gl.left, gl.right, fx);
        v.v = blend(gl.top, gl.bottom, fy);
    } else {
        // Corners top-left, top-right, bottom-right, bottom-left, blended bilinearly.
        const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
        v.u = blend(blend(sdl.u[0], sdl.u[1], fx), blend(sdl.u[3], sdl.u[2], fx), fy);
        v.v = blend(blend(sdl.v[0], sdl.v[1], fx), blend(sdl.v[3], sdl.v[2], fx), fy);
    }
}

// One image draw: the local rectangle (x0, y0)-(x1, y1) around the anchor (ax, ay),
// under the current transform, origin, colour and alpha, showing `frame`; its tight
// shape instead where the blend mode and the geometry setting allow.
void emit_frame(const TImageFrame& frame, float ax, float ay, float x0, float y0, float x1, float y1) {
    FrontEnd& s = fe();
    const Corners c{ax + s.origin[0], ay + s.origin[1], x0, y0, x1, y1};
    const FrameShape* shape = s.tight_blend && s.geometry != Geometry::full_quads ? frame.shape() : nullptr;
    if (shape == nullptr || shape->full) {
        Vertex q[4];
        place_rect(q, s, c);
        if (frame.kind() == FrameKind::opengl) {
            const auto& gl = static_cast<const TGLImageFrame&>(frame);
            q[0].u = gl.left;  q[0].v = gl.top;
            q[1].u = gl.right; q[1].v = gl.top;
            q[2].u = gl.right; q[2].v = gl.bottom;
            q[3].u = gl.left;  q[3].v = gl.bottom;
        } else {
            const auto& sdl = static_cast<const TSdlImageFrame&>(frame);
            for (int i = 0; i < 4; ++i) {
                q[i].u = sdl.u[i];
                q[i].v = sdl.v[i];
            }
        }
        s.backend->draw_quad(frame.texture, q);
        return;
    }
    if (shape->empty) return;

    bool polygon = shape->points != 0 && s.geometry != Geometry::trimmed;
    if (polygon && s.geometry == Geometry::measured) {
        const float area = std::abs((x1 - x0) * (y1 - y0)) * (shape->x1 - shape->x0) * (shape->y1 - shape->y0) * s.area_scale;
        polygon = polygon_pays(shape->polygon_share, area);
    }
    if (polygon) {
        Vertex p[FrameShape::max_points];
        const int n = shape->points;
        for (int i = 0; i < n; ++i) {
            place(p[i], s, c, shape->px[i], shape->py[i]);
            texture_at(p[i], frame, shape->px[i], shape->py[i]);
        }
        s.backend->draw_polygon(frame.texture, p, n);
        return;
    }
    // The trimmed rectangle: its edges are worked out once, then its corners go through
    // the transform as a whole quad's do.
    const Corners t{c.px, c.py, blend(x0, x1, shape->x0), blend(y0, y1, shape->y0), blend(x0, x1, shape->x1),
                    blend(y0, y1, shape->y1)};
    Vertex q[4];
    place_rect(q, s, t);
    if (frame.kind() == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(frame);
        const float u0 = blend(gl.left, gl.right, shape->x0), u1 = blend(gl.left, gl.right, shape->x1);
        const float v0 = blend(gl.top, gl.bottom, shape->y0), v1 = blend(gl.top, gl.bottom, shape->y1);
        q[0].u = u0; q[0].v = v0;
        q[1].u = u1; q[1].v = v0;
        q[2].u = u1; q[2].v = v1;
        q[3].u = u0; q[3].v = v1;
    } else {
        texture_at(q[0], frame, shape->x0, shape->y0);
        texture_at(q[1], frame, shape->x1, shape->y0);
        texture_at(q[2], frame, shape->x1, shape->y1);
        texture_at(q[3], frame, shape->x0, shape->y1);
    }
    s.backend->draw_quad(frame.texture, q);
}

void push_viewport() {
    FrontEnd& s = fe();
    if (s.backend && s.backend->is_open()) s.backend->set_viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
}

}  // namespace

// ---- back-end and display ----------------------------------------------------------------

void select_backend(std::unique_ptr<Backend> backend, int default_flags) {
    close_display();
    FrontEnd& s = fe();
    s.backend = std::move(backend);
    s.default_flags = default_flags;
    if (!s.exit_handler_installed) {
        std::atexit([] { close_display(); });
        s.exit_handler_installed = true;
    }
}

Backend* current_backend() { return fe().backend.get(); }

bool open_display(int width, int height, int depth, int hertz, int flags) {
    close_display();
    FrontEnd& s = fe();
    if (!s.backend) select_backend(make_gl_backend());
    const bool opened = s.backend->open(DisplayMode{width, height, depth, hertz, flags | s.default_flags});
    s.display_error = opened ? std::string() : s.backend->name() + std::string(" back-end: ") + s.backend->open_error();
    ++s.generation;  // textures of any earlier display are gone
    reset_drawing_state();
    return opened;
}

const std::string& display_error() { return fe().display_error; }

void close_display() {
    FrontEnd& s = fe();
    if (s.backend && s.backend->is_open()) {
        s.backend->close();
        ++s.generation;
    }
}

bool display_is_open() { return fe().backend && fe().backend->is_open(); }
int display_width() { return display_is_open() ? fe().backend->width() : 0; }
int display_height() { return display_is_open() ? fe().backend->height() : 0; }
std::uint64_t display_generation() { return fe().generation; }

void clear_screen() {
    FrontEnd& s = fe();
    if (display_is_open()) s.backend->clear(to_byte(s.clear_rgb[0]), to_byte(s.clear_rgb[1]), to_byte(s.clear_rgb[2]));
}

void present(bool wait_vblank) {
    if (display_is_open()) fe().backend->present(wait_vblank);
    poll_events();
}

// ---- drawing state -----------------------------------------------------------------------

float get_alpha() { return fe().alpha; }
void set_alpha(float alpha) {
    fe().alpha = alpha;
    update_vertex_colour();
}

int get_blend() { return fe().blend; }
void set_blend(int mode) {
    if (!is_blend_mode(mode)) return;
    fe().blend = mode;
    const auto blend = static_cast<BlendMode>(mode);
    fe().tight_blend = blend == BlendMode::alpha || blend == BlendMode::light || blend == BlendMode::mask;
    if (display_is_open()) fe().backend->set_blend(static_cast<BlendMode>(mode));
}

void get_clear_colour(int& r, int& g, int& b) {
    r = fe().clear_rgb[0];
    g = fe().clear_rgb[1];
    b = fe().clear_rgb[2];
}
void set_clear_colour(int r, int g, int b) {
    fe().clear_rgb[0] = r;
    fe().clear_rgb[1] = g;
    fe().clear_rgb[2] = b;
}

void get_colour(int& r, int& g, int& b) {
    r = fe().rgb[0];
    g = fe().rgb[1];
    b = fe().rgb[2];
}
void set_colour(int r, int g, int b) {
    fe().rgb[0] = r;
    fe().rgb[1] = g;
    fe().rgb[2] = b;
    update_vertex_colour();
}

void get_handle(float& x, float& y) {
    x = fe().handle[0];
    y = fe().handle[1];
}
void set_handle(float x, float y) {
    fe().handle[0] = x;
    fe().handle[1] = y;
}

std::shared_ptr<ImageFont> get_image_font() {
    if (!fe().font) fe().font = builtin_font();
    return fe().font;
}
void set_image_font(std::shared_ptr<ImageFont> font) { fe().font = std::move(font); }

float get_line_width() { return fe().line_width; }
void set_line_width(float width) { fe().line_width = width; }

void get_mask_colour(int& r, int& g, int& b) {
    r = fe().mask_rgb[0];
    g = fe().mask_rgb[1];
    b = fe().mask_rgb[2];
}
void set_mask_colour(int r, int g, int b) {
    fe().mask_rgb[0] = r;
    fe().mask_rgb[1] = g;
    fe().mask_rgb[2] = b;
}

void get_origin(float& x, float& y) {
    x = fe().origin[0];
    y = fe().origin[1];
}
void set_origin(float x, float y) {
    fe().origin[0] = x;
    fe().origin[1] = y;
}

float get_rotation() { return fe().rotation; }
void set_rotation(float degrees) {
    fe().rotation = degrees;
    update_matrix();
}

void get_scale(float& x, float& y) {
    x = fe().scale[0];
    y = fe().scale[1];
}
void set_scale(float x, float y) {
    fe().scale[0] = x;
    fe().scale[1] = y;
    update_matrix();
}

void set_transform(float degrees, float scale_x, float scale_y) {
    FrontEnd& s = fe();
    if (degrees == s.rotation && scale_x == s.scale[0] && scale_y == s.scale[1]) return;
    s.rotation = degrees;
    s.scale[0] = scale_x;
    s.scale[1] = scale_y;
    update_matrix();
}

void get_viewport(int& x, int& y, int& width, int& height) {
    x = fe().viewport[0];
    y = fe().viewport[1];
    width = fe().viewport[2];
    height = fe().viewport[3];
}
void set_viewport(int x, int y, int width, int height) {
    FrontEnd& s = fe();
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    push_viewport();
}

void reset_drawing_state() {
    FrontEnd& s = fe();
    s.alpha = 1.0f;
    s.clear_rgb[0] = s.clear_rgb[1] = s.clear_rgb[2] = 0;
    s.rgb[0] = s.rgb[1] = s.rgb[2] = 255;
    s.handle[0] = s.handle[1] = 0.0f;
    s.font.reset();
    s.line_width = 1.0f;
    s.mask_rgb[0] = s.mask_rgb[1] = s.mask_rgb[2] = 0;
    s.origin[0] = s.origin[1] = 0.0f;
    s.rotation = 0.0f;
    s.scale[0] = s.scale[1] = 1.0f;
    s.viewport[0] = s.viewport[1] = 0;
    s.viewport[2] = display_width();
    s.viewport[3] = display_height();
    update_matrix();
    update_vertex_colour();
    set_blend(static_cast<int>(BlendMode::alpha));
    push_viewport();
}

void set_geometry(Geometry geometry) { fe().geometry = geometry; }
Geometry get_geometry() { return fe().geometry; }

bool polygon_pays(float polygon_share, float screen_area) {
    return polygon_share <= polygon_rule_max_share && screen_area >= polygon_rule_min_area;
}

void set_auto_mid_handle(bool on) { fe().auto_mid_handle = on; }
bool auto_mid_handle() { return fe().auto_mid_handle; }

// ---- drawing -------------------------------------------------------------------------------

void draw_image(TImage& image, float x, float y, int frame) {
    draw_image_rect(image, x, y, static_cast<float>(image.width()), static_cast<float>(image.height()), frame);
}

void draw_image_rect(TImage& image, float x, float y, float width, float height, int frame) {
    if (!display_is_open()) return;
    const TImageFrame* f = image.frame(frame);
    if (f == nullptr) return;
    const float hx = image.handle_x();
    const float hy = image.handle_y();
    emit_frame(*f, x, y, -hx, -hy, width - hx, height - hy);
}

void draw_text(std::string_view text, float x, float y) {
    if (!display_is_open()) return;
    const auto font = get_image_font();
    if (!font) return;
    TImage& glyphs = font->glyphs();
    const float w = static_cast<float>(glyphs.width());
    const float h = static_cast<float>(glyphs.height());
    float pen_x = -fe().handle[0];
    float pen_y = -fe().handle[1];
    for (const char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            pen_x = -fe().handle[0];
            pen_y += static_cast<float>(font->line_height());
            continue;
        }
        if (!font->has_glyph(c)) continue;
        if (const TImageFrame* f = glyphs.frame(c - font->first_char())) emit_frame(*f, x, y, pen_x, pen_y, pen_x + w, pen_y + h);
        pen_x += static_cast<float>(font->advance(c));
    }
}

int text_height(std::string_view text) {
    const auto font = get_image_font();
    if (!font) return 0;
    int lines = 1;
    for (const char ch : text) lines += ch == '\n' ? 1 : 0;
    return lines * font->line_height();
}

int text_width(std::string_view text) {
    const auto font = get_image_font();
    if (!font) return 0;
    int widest = 0;
    int line = 0;
    for (const char ch : text) {
        if (ch == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += font->advance(static_cast<unsigned char>(ch));
        }
    }
    return std::max(widest, line);
}

std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height) {
    if (!display_is_open()) return {};
    return fe().backend->read_pixels(x, y, width, height);
}

}  // namespace gfx
