// Image frames: one drawable cell of an image on one drawing back-end.
//
// A frame refers to the texture that its back-end made for the image and says which
// part of that texture it shows. The two back-ends describe that part differently:
//   - TGLImageFrame (OpenGL) keeps plain left/top/right/bottom texture coordinates;
//   - TSdlImageFrame (SDL's 2D renderer, which takes the place a Direct3D 7 back-end
//     has on Windows-only programs) keeps the texture coordinates of its four corners.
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

enum class FrameKind { opengl, sdl_renderer };

class TImageFrame {
public:
    virtual ~TImageFrame() = default;
    virtual FrameKind kind() const = 0;

    // The shape for the present texture coordinates; null to draw the whole rectangle.
    const FrameShape* shape() const { return shape_ != nullptr && same_coords() ? shape_ : nullptr; }
    // Ties `shape` (null: none) to the present texture coordinates. The shape must
    // outlive its use by this frame.
    void set_shape(const FrameShape* shape) {
        shape_ = shape;
        keep_coords();
    }

    TextureHandle texture = 0;

protected:
    virtual bool same_coords() const = 0;
    virtual void keep_coords() = 0;

private:
    const FrameShape* shape_ = nullptr;
};

class TGLImageFrame final : public TImageFrame {
public:
    FrameKind kind() const override { return FrameKind::opengl; }

    // Texture coordinates of the frame's left, top, right and bottom edges.
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;

protected:
    bool same_coords() const override {
        return left == kept_[0] && top == kept_[1] && right == kept_[2] && bottom == kept_[3];
    }
    void keep_coords() override {
        kept_[0] = left;
        kept_[1] = top;
        kept_[2] = right;
        kept_[3] = bottom;
    }

private:
    float kept_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

class TSdlImageFrame final : public TImageFrame {
public:
    FrameKind kind() const override { return FrameKind::sdl_renderer; }

    // Sets the four corners from a rectangle: top-left (u0, v0), top-right (u1, v0),
    // bottom-right (u1, v1), bottom-left (u0, v1).
    void SetTexCoords(float u0, float v0, float u1, float v1) {
        u[0] = u0; v[0] = v0;
        u[1] = u1; v[1] = v0;
        u[2] = u1; v[2] = v1;
        u[3] = u0; v[3] = v1;
    }

    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};

protected:
    bool same_coords() const override {
        for (int i = 0; i < 4; ++i)
            if (u[i] != kept_u_[i] || v[i] != kept_v_[i]) return false;
        return true;
    }
    void keep_coords() override {
        for (int i = 0; i < 4; ++i) {
            kept_u_[i] = u[i];
            kept_v_[i] = v[i];
        }
    }

private:
    float kept_u_[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float kept_v_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace gfx
