// Image frames: one drawable cell of an image on one drawing back-end.
//
// A frame refers to the texture that its back-end made for the image and says which
// part of that texture it shows. The two back-ends describe that part differently:
//   - TGLImageFrame (OpenGL) keeps plain left/top/right/bottom texture coordinates;
//   - TSdlImageFrame (SDL's 2D renderer, which takes the place a Direct3D 7 back-end
//     has on Windows-only programs) keeps the texture coordinates of its four corners.
// Code that points a frame at a sub-rectangle (an atlas entry) tells them apart with
// kind() and sets the coordinates the frame's own way.
#pragma once

#include <cstdint>

namespace gfx {

// A back-end's own name for a texture; 0 is no texture.
using TextureHandle = std::uintptr_t;

enum class FrameKind { opengl, sdl_renderer };

class TImageFrame {
public:
    virtual ~TImageFrame() = default;
    virtual FrameKind kind() const = 0;

    TextureHandle texture = 0;
};

class TGLImageFrame final : public TImageFrame {
public:
    FrameKind kind() const override { return FrameKind::opengl; }

    // Texture coordinates of the frame's left, top, right and bottom edges.
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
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
};

}  // namespace gfx
