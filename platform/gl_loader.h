// What the OpenGL back-end needs to know about a context before it draws on it: the
// entry points beyond OpenGL 1.1 (loaded through SDL for each context, since Windows
// exports none of them), the kind of context (desktop compatibility, desktop core
// profile, OpenGL ES) and its version, and the GLSL version line its shaders take.
//
// ON THE CONTEXTS TAKEN
// Desktop OpenGL 2.0 or later in either profile, and OpenGL ES 3.0 or later. ES 2.0 is
// refused: its indices are 16-bit (the batch's are 32-bit) and its shading language
// differs. Whether a vertex array object is used depends on the context alone: core
// profiles need one, ES 3.0 and desktop 3.0 have one, a 2.x context only through
// GL_ARB_vertex_array_object. A context that lacks something gets one sentence naming it.
//
// Only gl_*.cpp files include this header.
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <string>

namespace gfx::detail {

// GL 3.x names, spelled out for headers older than them.
inline constexpr GLenum gl_context_profile_mask = 0x9126;
inline constexpr GLint gl_context_core_profile_bit = 0x1;
inline constexpr GLenum gl_vertex_array_binding = 0x85B5;

using GlGenVertexArrays = void(APIENTRY*)(GLsizei, GLuint*);
using GlBindVertexArray = void(APIENTRY*)(GLuint);
using GlDeleteVertexArrays = void(APIENTRY*)(GLsizei, const GLuint*);

// Entry points beyond OpenGL 1.1, loaded once per context.
struct GlFunctions {
    PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    PFNGLGETVERTEXATTRIBIVPROC GetVertexAttribiv = nullptr;
    PFNGLGETVERTEXATTRIBPOINTERVPROC GetVertexAttribPointerv = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    // Null where the context has no vertex array objects.
    GlGenVertexArrays GenVertexArrays = nullptr;
    GlBindVertexArray BindVertexArray = nullptr;
    GlDeleteVertexArrays DeleteVertexArrays = nullptr;
};

// The current context as the back-end sees it.
struct GlContextInfo {
    bool es = false;    // OpenGL ES
    bool core = false;  // a desktop core profile: no fixed-function state at all
    int major = 0, minor = 0;
    bool vertex_arrays = false;  // has vertex array objects
    // Whether fixed-function state (alpha test, its function) exists to be saved.
    bool has_fixed_function() const { return !es && !core; }
    // "OpenGL 2.1", "OpenGL 3.3 core", "OpenGL ES 3.0".
    std::string describe() const;
};

// Reads the current context's kind and version.
GlContextInfo query_context();

// Loads the entry points the back-end uses on a context like `info`; on failure returns
// the sentence that says what is missing, and on success an empty string. Also refuses
// versions too old to draw with (see ON THE CONTEXTS TAKEN).
std::string load_functions(const GlContextInfo& info, GlFunctions& gl);

// The first line of every shader for a context like `info`, with the macros that let one
// source serve GLSL 1.10, 1.50 and ES 3.00 (see gl_programs.cpp).
const char* shader_prelude(const GlContextInfo& info, bool fragment);

}  // namespace gfx::detail
