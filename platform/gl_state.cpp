/*
 * Takes a snapshot of the GL state that drawing disturbs and writes it back afterwards. save()
 * fills the object's fields from the current context and restore() only reads them, so the two run
 * as a pair on the same context with the same info. The optional parts, vertex array objects and
 * the fixed-function alpha test, are guarded by the same tests on both sides. The calls are
 * ordered around GL's indirect state: a texture binding belongs to the active unit, and the
 * element buffer binding to the bound vertex array.
 */
#include "platform/gl_state.h"

namespace gfx::detail {

void GlCallerState::save(const GlContextInfo& info, const GlFunctions& gl) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture_);
    // The caller's active unit is recorded before this switch, and the 2D binding read after it is
    // unit 0's.
    gl.ActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    if (info.vertex_arrays) glGetIntegerv(gl_vertex_array_binding, &vertex_array_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer_);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_SCISSOR_BOX, scissor_box_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb_);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb_);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_alpha_);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_alpha_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour_);
    blend_ = glIsEnabled(GL_BLEND);
    scissor_test_ = glIsEnabled(GL_SCISSOR_TEST);
    depth_test_ = glIsEnabled(GL_DEPTH_TEST);
    cull_face_ = glIsEnabled(GL_CULL_FACE);
    dither_ = glIsEnabled(GL_DITHER);
    if (info.has_fixed_function()) {
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &alpha_func_);
        glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref_);
        alpha_test_ = glIsEnabled(GL_ALPHA_TEST);
    }
    if (!info.vertex_arrays)
        for (GLuint i = 0; i < 3; ++i) gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute_enabled_[i]);
}

void GlCallerState::restore(const GlContextInfo& info, const GlFunctions& gl) const {
    gl.UseProgram(static_cast<GLuint>(program_));
    // Needs unit 0 to be active still, as save() left it; switching to the caller's unit before
    // this bind would put unit 0's texture on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    gl.ActiveTexture(static_cast<GLenum>(active_texture_));
    if (info.vertex_arrays) {
        // Goes before the element buffer below, whose binding is stored in the bound vertex array;
        // the other order would write the caller's buffer into the array used for drawing.
        gl.BindVertexArray(static_cast<GLuint>(vertex_array_));
    } else {
        for (GLuint i = 0; i < 3; ++i)
            if (attribute_enabled_[i] == 0) gl.DisableVertexAttribArray(i);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer_));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(element_buffer_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glScissor(scissor_box_[0], scissor_box_[1], scissor_box_[2], scissor_box_[3]);
    gl.BlendFuncSeparate(static_cast<GLenum>(blend_src_rgb_), static_cast<GLenum>(blend_dst_rgb_),
                         static_cast<GLenum>(blend_src_alpha_), static_cast<GLenum>(blend_dst_alpha_));
    glClearColor(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment_);
    glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment_);
    const auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend_);
    set(GL_SCISSOR_TEST, scissor_test_);
    set(GL_DEPTH_TEST, depth_test_);
    set(GL_CULL_FACE, cull_face_);
    set(GL_DITHER, dither_);
    if (info.has_fixed_function()) {
        glAlphaFunc(static_cast<GLenum>(alpha_func_), alpha_ref_);
        set(GL_ALPHA_TEST, alpha_test_);
    }
}

}  // namespace gfx::detail
