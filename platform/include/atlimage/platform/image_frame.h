// Image frames: one drawable cell of an image on one drawing back-end.
//
// A frame refers to the texture that its back-end made for the image and says which
// part of that texture it shows. The two back-ends describe that part differently:
//   - TGLImageFrame (OpenGL) keeps plain left/top/right/bottom texture coordinates;
//   - TSdlImageFrame (SDL's 2D renderer, the second, interchangeable back-end) keeps
//     the texture coordinates of its four corners.
// Code that points a frame at a sub-rectangle (an atlas entry) tells them apart with
// kind() and sets the coordinates the frame's own way.
//
// A frame may carry the tight shape of what it shows (frame_shape.h), which the front
// end draws instead of the whole rectangle. set_shape() ties the shape to the texture
// coordinates the frame has at that moment; once they change, shape() gives null and
// the frame draws whole again, so code that points a frame elsewhere without knowing
// about shapes still draws right.
#pragma once

#include "atlimage/platform/frame_shape.h"

#include <cstdint>

namespace gfx {

// A back-end's own name for a texture; 0 is no texture.
using TextureHandle = std::uintptr_t;

// Which of the two ways a frame describes its part of the texture.
enum class FrameKind { opengl, sdl_renderer };

// One drawable cell of an image on one back-end: its texture and which part of it
// shows (see the head of this file). Made by the image (image.h) on each renderer.
class TImageFrame {
public:
    virtual ~TImageFrame() = default;
    // Which kind of frame this is, to tell the two apart without a cast.
    virtual FrameKind kind() const = 0;

    // The shape for the present texture coordinates; null to draw the whole rectangle.
    // Not virtual: it is on every draw's path (defined below the two frame kinds).
    const FrameShape* shape() const;
    // Ties `shape` (null: none) to the present texture coordinates. The shape must
    // outlive its use by this frame.
    void set_shape(const FrameShape* shape);

    // The texture the frame shows part of; 0 when none could be made.
    TextureHandle texture = 0;
    // The texture holds premultiplied colours (colour times alpha): the renderer blends
    // it with the premultiplied form of the blend mode and premultiplies vertex colours.
    bool premultiplied = false;

protected:
    // A frame of kind `kind`, for the two frame classes below.
    explicit TImageFrame(FrameKind kind) : kind_(kind) {}

private:
    FrameKind kind_;
    const FrameShape* shape_ = nullptr;
    float kept_[8] = {};  // the coordinates `shape_` belongs to
};

// A frame on the OpenGL back-end: its rectangle of texture coordinates.
class TGLImageFrame final : public TImageFrame {
public:
    TGLImageFrame() : TImageFrame(FrameKind::opengl) {}
    // FrameKind::opengl.
    FrameKind kind() const override { return FrameKind::opengl; }

    // Texture coordinates of the frame's left, top, right and bottom edges.
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
};

// A frame on SDL's 2D renderer: the texture coordinates of its four corners.
class TSdlImageFrame final : public TImageFrame {
public:
    TSdlImageFrame() : TImageFrame(FrameKind::sdl_renderer) {}
    // FrameKind::sdl_renderer.
    FrameKind kind() const override { return FrameKind::sdl_renderer; }

    // Sets the four corners from a rectangle: top-left (u0, v0), top-right (u1, v0),
    // bottom-right (u1, v1), bottom-left (u0, v1).
    void set_tex_coords(float u0, float v0, float u1, float v1) {
        u[0] = u0; v[0] = v0;
        u[1] = u1; v[1] = v0;
        u[2] = u1; v[2] = v1;
        u[3] = u0; v[3] = v1;
    }

    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

inline const FrameShape* TImageFrame::shape() const {
    if (shape_ == nullptr) return nullptr;
    if (kind_ == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(*this);
        return gl.left == kept_[0] && gl.top == kept_[1] && gl.right == kept_[2] && gl.bottom == kept_[3] ? shape_
                                                                                                          : nullptr;
    }
    const auto& sdl = static_cast<const TSdlImageFrame&>(*this);
    for (int i = 0; i < 4; ++i)
        if (sdl.u[i] != kept_[i] || sdl.v[i] != kept_[4 + i]) return nullptr;
    return shape_;
}

inline void TImageFrame::set_shape(const FrameShape* shape) {
    shape_ = shape;
    if (kind_ == FrameKind::opengl) {
        const auto& gl = static_cast<const TGLImageFrame&>(*this);
        kept_[0] = gl.left;
        kept_[1] = gl.top;
        kept_[2] = gl.right;
        kept_[3] = gl.bottom;
        return;
    }
    const auto& sdl = static_cast<const TSdlImageFrame&>(*this);
    for (int i = 0; i < 4; ++i) {
        kept_[i] = sdl.u[i];
        kept_[4 + i] = sdl.v[i];
    }
}

}  // namespace gfx
