// Renderer: the twelve items of the drawing state. Setters that feed the vertices
// (alpha, colour, rotation, scale, origin) update the derived transform at once, so
// the per-draw path is a few multiplies. set_alpha and set_transform, which a game
// calls for every sprite, are inline in renderer.h.
#include "atlimage/platform/renderer.h"

#include "atlimage/platform/image_font.h"
#include "platform/draw_list_builder.h"
#include "platform/frame_vertices.h"

#include <string>

namespace gfx {

// Both checks come before any write, so a refused mode leaves the blend in force untouched. Modes
// 0 and 6 fail the range test, which must precede the cast to BlendMode. With no display open
// there is no back-end to ask, so a mode in range is stored without the support check.
bool Renderer::set_blend(int mode, Error* error) {
    if (mode < static_cast<int>(BlendMode::mask) || mode > static_cast<int>(BlendMode::shade))
        return fail(error, ErrorCode::bad_argument, "blend mode " + std::to_string(mode), "not 1 to 5");
    const auto blend = static_cast<BlendMode>(mode);
    if (is_open() && !capabilities().can(blend))
        return fail(error, ErrorCode::unsupported, std::string(capabilities().name) + " back-end",
                    "cannot blend in mode " + std::to_string(mode));
    state_.blend = blend;
    tight_blend_ = blend == BlendMode::alpha || blend == BlendMode::light || blend == BlendMode::mask;
    premultiplied_now_ = false;
    if (is_open()) list_->set_blend(blend);
    succeed(error);
    return true;
}

void Renderer::set_clear_colour(int r, int g, int b) {
    state_.clear_rgb[0] = r;
    state_.clear_rgb[1] = g;
    state_.clear_rgb[2] = b;
}

// The derived colour depends on alpha too, so the stored alpha is passed along; otherwise a colour
// change would lose it.
void Renderer::set_colour(int r, int g, int b) {
    state_.rgb[0] = r;
    state_.rgb[1] = g;
    state_.rgb[2] = b;
    detail::set_colour_and_alpha(transform_, r, g, b, state_.alpha);
}

void Renderer::set_handle(float x, float y) {
    state_.handle[0] = x;
    state_.handle[1] = y;
}

void Renderer::set_image_font(std::shared_ptr<ImageFont> font) { state_.font = std::move(font); }

// The built-in font is fetched on the first call that finds no font and then kept in the state.
// Setting a null font therefore brings the built-in one back at the next call.
std::shared_ptr<ImageFont> Renderer::image_font() {
    if (!state_.font) state_.font = builtin_font();
    return state_.font;
}

void Renderer::set_line_width(float width) { state_.line_width = width; }

void Renderer::set_mask_colour(int r, int g, int b) {
    state_.mask_rgb[0] = r;
    state_.mask_rgb[1] = g;
    state_.mask_rgb[2] = b;
}

void Renderer::set_origin(float x, float y) {
    state_.origin[0] = x;
    state_.origin[1] = y;
    transform_.origin_x = x;
    transform_.origin_y = y;
}

// Rotation and scale are derived together, so each setter passes the other's stored value: after
// set_scale(2, 3), set_rotation(90) derives from 90, 2 and 3.
void Renderer::set_rotation(float degrees) {
    state_.rotation = degrees;
    detail::set_rotation_and_scale(transform_, degrees, state_.scale[0], state_.scale[1]);
}

void Renderer::set_scale(float x, float y) {
    state_.scale[0] = x;
    state_.scale[1] = y;
    detail::set_rotation_and_scale(transform_, state_.rotation, x, y);
}

void Renderer::set_viewport(int x, int y, int width, int height) {
    state_.viewport[0] = x;
    state_.viewport[1] = y;
    state_.viewport[2] = width;
    state_.viewport[3] = height;
    push_viewport();
}

// list_ is used only while a display is open; until then the rectangle just stays in state_.
void Renderer::push_viewport() {
    if (is_open()) list_->set_viewport({state_.viewport[0], state_.viewport[1], state_.viewport[2], state_.viewport[3]});
}

// Needs the display's size first, since the viewport is set to cover width() by height().
void Renderer::reset_state() {
    state_ = DrawState{};
    state_.viewport[2] = width();
    state_.viewport[3] = height();
    transform_ = detail::VertexTransform{};
    detail::set_rotation_and_scale(transform_, 0.0f, 1.0f, 1.0f);
    detail::set_colour_and_alpha(transform_, 255, 255, 255, 1.0f);
    // Goes through the setter because assigning state_ alone would leave tight_blend_,
    // premultiplied_now_ and the open list on the old mode.
    set_blend(static_cast<int>(BlendMode::alpha));
    push_viewport();
}

}  // namespace gfx
