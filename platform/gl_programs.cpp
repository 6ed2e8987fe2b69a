/*
 * Builds the shader programs that draw textured quads and hands each one the projection. Every
 * program comes from the same two shader bodies; a prelude fits them to the context and a set of
 * defines selects the variant. The two blended programs are made in build, the two mask ones on
 * demand from the context and function table remembered there. A name of 0 marks an empty slot
 * throughout, which is how release, set_projection and pick know what exists.
 */
#include "platform/gl_programs.h"

#include "platform/live_objects.h"

#include <iterator>

namespace gfx::detail {
namespace {

// After the prelude: UNTINTED and MASK are defined or not for each program.
constexpr const char* vertex_body = R"(
uniform vec4 to_clip;  // display pixels to clip space: scale x, scale y, offset x, offset y
ATTRIBUTE vec2 position;
ATTRIBUTE vec4 colour;
ATTRIBUTE vec2 texcoord;
#ifdef UNTINTED
VARYING_OUT float v_alpha;
#else
VARYING_OUT vec4 v_colour;
#endif
VARYING_OUT vec2 v_texcoord;
void main() {
#ifdef UNTINTED
    v_alpha = colour.a;
#else
    v_colour = colour;
#endif
    v_texcoord = texcoord;
    gl_Position = vec4(position * to_clip.xy + to_clip.zw, 0.0, 1.0);
}
)";

// The mask test uses the final alpha, after the vertex alpha is multiplied in: a texel alpha of
// 0.8 under a vertex alpha of 0.5 gives 0.4 and is discarded, while exactly 0.5 is kept.
constexpr const char* fragment_body = R"(
uniform sampler2D image;
#ifdef UNTINTED
VARYING_IN float v_alpha;
#else
VARYING_IN vec4 v_colour;
#endif
VARYING_IN vec2 v_texcoord;
void main() {
    vec4 texel = TEXTURE(image, v_texcoord);
#ifdef UNTINTED
    vec4 colour = vec4(texel.rgb, texel.a * v_alpha);
#else
    vec4 colour = texel * v_colour;
#endif
#ifdef MASK
    if (colour.a < 0.5) discard;
#endif
    FRAG_COLOUR = colour;
}
)";

// Returns 0 on failure, with the shader object already deleted; otherwise the caller owns the
// name.
GLuint compile(const GlFunctions& gl, GLenum type, const char* prelude, const char* defines, const char* body) {
    const GLuint shader = gl.CreateShader(type);
    // The prelude leads because of its #version line, and the defines must precede the body that
    // tests them.
    const char* parts[] = {prelude, defines, body};
    gl.ShaderSource(shader, static_cast<GLsizei>(std::size(parts)), parts, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    gl.DeleteShader(shader);
    return 0;
}

// Compiles and links one program; its name is 0 when the driver refuses it.
GlProgram link(const GlContextInfo& info, const GlFunctions& gl, const char* defines) {
    const GLuint vertex_shader = compile(gl, GL_VERTEX_SHADER, shader_prelude(info, false), defines, vertex_body);
    const GLuint fragment_shader = compile(gl, GL_FRAGMENT_SHADER, shader_prelude(info, true), defines, fragment_body);
    GlProgram program;
    if (vertex_shader != 0 && fragment_shader != 0) {
        program.name = gl.CreateProgram();
        gl.AttachShader(program.name, vertex_shader);
        gl.AttachShader(program.name, fragment_shader);
        // Locations take effect at the next link, so they are bound before it. They let one vertex
        // layout serve every program.
        gl.BindAttribLocation(program.name, gl_position_attribute, "position");
        gl.BindAttribLocation(program.name, gl_colour_attribute, "colour");
        gl.BindAttribLocation(program.name, gl_texcoord_attribute, "texcoord");
        gl.LinkProgram(program.name);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(program.name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            gl.DeleteProgram(program.name);
            program.name = 0;
        }
    }
    // Attached shaders live on with the program; the names are no longer needed.
    if (vertex_shader != 0) gl.DeleteShader(vertex_shader);
    if (fragment_shader != 0) gl.DeleteShader(fragment_shader);
    // Only a linked program is counted, which keeps the count in step with release, where empty
    // slots are skipped.
    if (program.name == 0) return {};
    count_made(LiveObject::gl_program);
    program.to_clip = gl.GetUniformLocation(program.name, "to_clip");
    // glUniform calls act on the program in use, so it is made current first; the sampler then
    // reads texture unit 0.
    gl.UseProgram(program.name);
    gl.Uniform1i(gl.GetUniformLocation(program.name, "image"), 0);
    return program;
}

// Indexed like programs_: add 1 for untinted and 2 for mask, so entry 3 has both. The order must
// match the index worked out in pick.
constexpr const char* program_defines[] = {"", "#define UNTINTED\n", "#define MASK\n",
                                           "#define UNTINTED\n#define MASK\n"};

void set_program_projection(const GlFunctions& gl, const GlProgram& program, int width, int height) {
    gl.UseProgram(program.name);
    // For 800 by 600 the scale is 0.0025 and -1/300: pixel (0, 0) lands on (-1, 1) and (800, 600)
    // on (1, -1). Neither size may be zero.
    gl.Uniform4f(program.to_clip, 2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height), -1.0f, 1.0f);
}

}  // namespace

bool GlPrograms::build(const GlContextInfo& info, const GlFunctions& gl) {
    info_ = &info;
    gl_ = &gl;
    for (std::size_t k = 0; k < 2; ++k) {
        programs_[k] = link(info, gl, program_defines[k]);
        if (programs_[k].name == 0) {
            // Deletes the first program if the second was refused, so a failed build holds none.
            release(gl);
            return false;
        }
    }
    return true;
}

void GlPrograms::build_mask_program(bool untinted) {
    if (gl_ == nullptr) return;
    const std::size_t k = untinted ? 3 : 2;
    programs_[k] = link(*info_, *gl_, program_defines[k]);
    // The last set_projection could not reach this program, so the size stored then is applied
    // now.
    if (programs_[k].name != 0) set_program_projection(*gl_, programs_[k], width_, height_);
}

void GlPrograms::release(const GlFunctions& gl) {
    for (GlProgram& program : programs_) {
        if (program.name == 0) continue;
        gl.DeleteProgram(program.name);
        count_released(LiveObject::gl_program);
        // Clearing the slot makes a second release harmless and lets pick see a mask program as
        // not yet built.
        program = {};
    }
}

// Orthographic over the display, y down: x' = 2x / w - 1, y' = 1 - 2y / h.
void GlPrograms::set_projection(const GlFunctions& gl, int width, int height) {
    // Kept for mask programs built later, which would otherwise start without the current
    // projection.
    width_ = width;
    height_ = height;
    for (const GlProgram& program : programs_)
        if (program.name != 0) set_program_projection(gl, program, width, height);
}

}  // namespace gfx::detail
