// The GL state of a caller's context that the OpenGL back-end changes while it draws,
// saved when it starts drawing and given back when it stops (flush, present,
// read-back). Renderer's header lists the same pieces for the caller (GL STATE ON THE
// CALLER'S CONTEXT); a piece the context does not have (the alpha test of a core or ES
// context, a vertex array object of a 2.x context without them) is neither read nor set.
#pragma once

#include "platform/gl_loader.h"

namespace gfx::detail {

class GlCallerState {
public:
    // Reads the caller's state; leaves texture unit 0 active.
    void save(const GlContextInfo& info, const GlFunctions& gl);
    // Sets everything save() read back as it was.
    void restore(const GlContextInfo& info, const GlFunctions& gl) const;

private:
    GLint program_ = 0, texture_ = 0, active_texture_ = 0, vertex_array_ = 0, array_buffer_ = 0, element_buffer_ = 0;
    GLint viewport_[4] = {}, scissor_box_[4] = {};
    GLint blend_src_rgb_ = 0, blend_dst_rgb_ = 0, blend_src_alpha_ = 0, blend_dst_alpha_ = 0;
    GLint unpack_alignment_ = 4, pack_alignment_ = 4;
    GLboolean blend_ = GL_FALSE, alpha_test_ = GL_FALSE, scissor_test_ = GL_FALSE, depth_test_ = GL_FALSE,
              cull_face_ = GL_FALSE, dither_ = GL_FALSE;
    GLint attribute_enabled_[3] = {};  // without a vertex array object only
    GLfloat clear_colour_[4] = {};
    GLint alpha_func_ = GL_ALWAYS;
    GLfloat alpha_ref_ = 0.0f;
};

}  // namespace gfx::detail
