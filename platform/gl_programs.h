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
// on every context alike). The other programs never branch per pixel. The two mask
// programs are built at the first mask draw: most programs never draw in mask mode, and
// each program built at start-up costs start-up time (llvmpipe compiles every shader).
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
    // Compiles and links the programs of the blend modes other than mask for a context
    // like `info`; false, with none left, when the driver refuses either. `info` and `gl`
    // must outlive the programs: the mask programs are built from them when first picked.
    bool build(const GlContextInfo& info, const GlFunctions& gl);
    // Deletes them all (the context must be current).
    void release(const GlFunctions& gl);
    // Sets the projection of every program: display pixels, y down, to clip space.
    // Leaves a program in use.
    void set_projection(const GlFunctions& gl, int width, int height);

    // The program for a run; a mask program is built now if it is not yet (a mask
    // program the driver refuses, which the same source's others were not, falls back to
    // its blended twin). May change the program in use.
    const GlProgram& pick(bool untinted, bool mask) {
        GlProgram& program = programs_[(untinted ? 1 : 0) + (mask ? 2 : 0)];
        if (program.name == 0 && mask) build_mask_program(untinted);
        return program.name != 0 ? program : programs_[untinted ? 1 : 0];
    }

private:
    void build_mask_program(bool untinted);

    GlProgram programs_[4];  // tinted, untinted, tinted mask, untinted mask
    const GlContextInfo* info_ = nullptr;
    const GlFunctions* gl_ = nullptr;
    int width_ = 1, height_ = 1;  // of the projection
};

}  // namespace gfx::detail
