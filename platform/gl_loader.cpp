/*
 * Finds out what kind of OpenGL context is current, fetches the entry points drawing needs and
 * picks the opening text of its shaders. The query fills a GlContextInfo that steers the rest:
 * load_functions judges its version before it asks for any function, and shader_prelude chooses a
 * GLSL dialect from it. Querying and loading both need the context to be current. Failures come
 * back as values: a version of 0.0, or a sentence to show.
 */
#include "platform/gl_loader.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace gfx::detail {
namespace {

// Clears errors left by earlier calls, so that the next glGetError speaks of the next call.
void drain_gl_errors() {
    // The count bounds the loop, which would not end if glGetError kept reporting an error, as it
    // can without a usable context.
    for (int stale = 0; stale < 16 && glGetError() != GL_NO_ERROR; ++stale) {
    }
}

// Matches whole names in the space-separated list: a hit inside a longer name is passed over and
// the search goes on behind it.
bool has_extension(const char* name) {
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Core profiles no longer offer this string and give null, which counts as not having the
    // extension.
    if (all == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(all, name); at != nullptr; at = std::strstr(at + length, name))
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

}  // namespace

std::string GlContextInfo::describe() const {
    std::string text = es ? "OpenGL ES " : "OpenGL ";
    text += std::to_string(major) + "." + std::to_string(minor);
    if (core) text += " core";
    return text;
}

GlContextInfo query_context() {
    GlContextInfo info;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return info;
    // "OpenGL ES 3.0 Mesa ...", "OpenGL ES-CM 1.1 ..." or "3.3 (Core Profile) Mesa ...".
    constexpr const char* es_prefix = "OpenGL ES";
    if (std::strncmp(version, es_prefix, std::strlen(es_prefix)) == 0) {
        info.es = true;
        version += std::strlen(es_prefix);
        while (*version != '\0' && (*version < '0' || *version > '9')) ++version;
    }
    // Text that does not parse leaves the version at 0.0, which load_functions refuses. In "OpenGL
    // ES-CM 1.1" the loop above has skipped "-CM ", so this reads 1 and 1.
    std::sscanf(version, "%d.%d", &info.major, &info.minor);
    // Profiles came with OpenGL 3.2; a 3.1 context would answer the query below with an error.
    if (!info.es && (info.major > 3 || (info.major == 3 && info.minor >= 2))) {
        drain_gl_errors();
        GLint profile = 0;
        glGetIntegerv(gl_context_profile_mask, &profile);
        // If the query failed, the mask means nothing and the context is taken as not core.
        info.core = glGetError() == GL_NO_ERROR && (profile & gl_context_core_profile_bit) != 0;
    }
    // The version test comes first, so a core profile never reaches the extension string. A
    // desktop 2.1 context with the extension gets true, an ES 2.0 one false.
    info.vertex_arrays = info.major >= 3 || (!info.es && has_extension("GL_ARB_vertex_array_object"));
    return info;
}

std::string load_functions(const GlContextInfo& info, GlFunctions& gl) {
    if (info.es && info.major < 3)
        return "OpenGL ES 3.0 or later is needed (32-bit indices, GLSL ES 3.00); the context offers " +
               info.describe();
    if (!info.es && info.major < 2)
        return "OpenGL 2.0 or later is needed (shaders, vertex buffers); the context offers " + info.describe();
    std::string missing;
    // Keeps the first name not found and goes on loading, so the sentence returned at the end
    // names one function even if several are absent.
    const auto get = [&missing](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
        if (function == nullptr && missing.empty()) missing = name;
    };
    get(gl.DrawRangeElements, "glDrawRangeElements");
    get(gl.CreateShader, "glCreateShader");
    get(gl.ShaderSource, "glShaderSource");
    get(gl.CompileShader, "glCompileShader");
    get(gl.GetShaderiv, "glGetShaderiv");
    get(gl.DeleteShader, "glDeleteShader");
    get(gl.CreateProgram, "glCreateProgram");
    get(gl.AttachShader, "glAttachShader");
    get(gl.BindAttribLocation, "glBindAttribLocation");
    get(gl.LinkProgram, "glLinkProgram");
    get(gl.GetProgramiv, "glGetProgramiv");
    get(gl.DeleteProgram, "glDeleteProgram");
    get(gl.UseProgram, "glUseProgram");
    get(gl.GetUniformLocation, "glGetUniformLocation");
    get(gl.Uniform1i, "glUniform1i");
    get(gl.Uniform4f, "glUniform4f");
    get(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
    get(gl.DisableVertexAttribArray, "glDisableVertexAttribArray");
    get(gl.VertexAttribPointer, "glVertexAttribPointer");
    get(gl.GetVertexAttribiv, "glGetVertexAttribiv");
    get(gl.GetVertexAttribPointerv, "glGetVertexAttribPointerv");
    get(gl.ActiveTexture, "glActiveTexture");
    get(gl.BlendFuncSeparate, "glBlendFuncSeparate");
    get(gl.GenBuffers, "glGenBuffers");
    get(gl.DeleteBuffers, "glDeleteBuffers");
    get(gl.BindBuffer, "glBindBuffer");
    get(gl.BufferData, "glBufferData");
    get(gl.BufferSubData, "glBufferSubData");
    // Otherwise the three pointers are left untouched, and their absence is no failure.
    if (info.vertex_arrays) {
        get(gl.GenVertexArrays, "glGenVertexArrays");
        get(gl.BindVertexArray, "glBindVertexArray");
        get(gl.DeleteVertexArrays, "glDeleteVertexArrays");
    }
    if (!missing.empty()) return "the " + info.describe() + " driver lacks " + missing;
    return {};
}

// The text has to open the source, since GLSL lets only comments and white space precede #version.
// It is a string literal, so the caller never frees it.
const char* shader_prelude(const GlContextInfo& info, bool fragment) {
    if (info.es)
        return fragment ? "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n#define VARYING_IN in\n#define TEXTURE texture\n"
                          "out vec4 frag_colour;\n#define FRAG_COLOUR frag_colour\n"
                        : "#version 300 es\n#define ATTRIBUTE in\n#define VARYING_OUT out\n";
    if (info.core)
        return fragment ? "#version 150\n#define VARYING_IN in\n#define TEXTURE texture\n"
                          "out vec4 frag_colour;\n#define FRAG_COLOUR frag_colour\n"
                        : "#version 150\n#define ATTRIBUTE in\n#define VARYING_OUT out\n";
    return fragment ? "#version 110\n#define VARYING_IN varying\n#define TEXTURE texture2D\n"
                      "#define FRAG_COLOUR gl_FragColor\n"
                    : "#version 110\n#define ATTRIBUTE attribute\n#define VARYING_OUT varying\n";
}

}  // namespace gfx::detail
