// The OpenGL back-end's shader programs: one source for every context, its version line
// chosen when the context starts (gl_loader.h).
//
// ON UNTINTED RUNS
// A run whose every vertex colour is white but for its alpha (quad_batch.h, ON UNTINTED
// RUNS), as most sprites and text are, is drawn by a program that carries alpha alone to
// the pixels and multiplies only the texel's alpha by it; any other run by one that
// multiplies the texel by the whole colour. Multiplying by 1.0 changes nothing, so both
// give the same pixels on an untinted run, and llvmpipe then interpolates three values
// fewer at every pixel: the benchmark's whole-quad frame of 500 sprites took 88.0 M
// instructions instead of 96.1 M (callgrind, a hundred frames).
//
// ON MASK MODE
// Core profiles and OpenGL ES have no alpha test, so mask mode is a program of its own
// that discards fragments whose alpha is below one half (the alpha test's GL_GEQUAL 0.5,
// on every context alike). The other programs never branch per pixel.
#pragma once

#include "platform/gl_loader.h"

namespace gfx::detail {

// Attribute locations of the programs' inputs.
inline constexpr GLuint gl_position_attribute = 0;
inline constexpr GLuint gl_colour_attribute = 1;
inline constexpr GLuint gl_texcoord_attribute = 2;

// A linked program and where its projection uniform is.
struct GlProgram {
    GLuint name = 0;
    GLint to_clip = -1;
};

class GlPrograms {
public:
    // Compiles and links every program for a context like `info`; false, with none left,
    // when the driver refuses any.
    bool build(const GlContextInfo& info, const GlFunctions& gl);
    // Deletes them all (the context must be current).
    void release(const GlFunctions& gl);
    // Sets the projection of every program: display pixels, y down, to clip space.
    // Leaves the last program in use.
    void set_projection(const GlFunctions& gl, int width, int height) const;

    const GlProgram& pick(bool untinted, bool mask) const { return programs_[(untinted ? 1 : 0) + (mask ? 2 : 0)]; }

private:
    GlProgram programs_[4];  // tinted, untinted, tinted mask, untinted mask
};

}  // namespace gfx::detail
