// The one way the library reports a failure.
//
// Every call that can fail for a reason the caller did not choose (a file, a display,
// a texture, a font) keeps its plain result (a null pointer, an empty pixmap, false,
// texture 0) and takes an optional `gfx::Error*` as its last parameter. When given, it
// is filled in on failure and cleared on success:
//
//     gfx::Error why;
//     auto atlas = atlas::TAtl::Load("art/sprites.atl", -1, &why);
//     if (!atlas) std::fprintf(stderr, "%s\n", why.message().c_str());
//     // art/sprites.png: not a PNG file
//
// Nothing here is global: two threads loading at once each get their own reasons.
#pragma once

#include <string>
#include <string_view>

namespace gfx {

// What kind of failure an Error is; describe() gives its phrase.
enum class ErrorCode {
    none,
    // Files and pictures.
    not_found,         // no such file, or no embedded block of that name
    not_regular_file,  // a folder, a device or a pipe
    unreadable,        // there, but cannot be opened or read (permissions, I/O)
    not_png,           // does not start with the PNG signature
    png_error,         // libpng refused the data; the detail is libpng's own message
    too_large,         // the picture is over the size limit (png_loader.h)
    out_of_memory,     // an allocation the input asked for failed
    bad_cell_size,     // an animation's cell width or height is not positive
    bad_format,        // a file that must follow a format does not (a page index); the detail says where
    unwritable,        // a file cannot be created or written (no such folder, permissions, disk full)
    // Drawing.
    bad_argument,      // a value outside what the call accepts (an unknown blend mode)
    no_display,        // the call needs an open display or target and there is none
    display_failed,    // a display or target could not be opened or attached
    texture_failed,    // the back-end could not make a texture
    unsupported,       // the back-end cannot do what was asked (a blend mode: its capabilities)
    font_failed,       // a TrueType font could not be read or rasterised
};

// A short phrase for `code`: "not found", "not a PNG file", ...
std::string_view describe(ErrorCode code);

// Why a call failed, for one line of message: what kind, where, and what the library
// underneath said. Calls that can fail take an optional Error* last, fill it on failure
// and clear it on success.
struct Error {
    ErrorCode code = ErrorCode::none;  // none: nothing failed
    std::string where;   // the file or URL, or the object, that failed
    std::string detail;  // what the system, SDL, libpng or FreeType said, when it said anything

    // True when something failed.
    explicit operator bool() const { return code != ErrorCode::none; }
    // One line: "WHERE: PHRASE" or "WHERE: PHRASE: DETAIL"; empty when nothing failed.
    std::string message() const;
    // Back to "nothing failed".
    void clear() { *this = Error{}; }
};

// Fills `error` (when not null) and returns false, for one-line failure paths.
bool fail(Error* error, ErrorCode code, std::string_view where, std::string_view detail = {});
// Clears `error` when not null; for the success path.
inline void succeed(Error* error) {
    if (error != nullptr) error->clear();
}

}  // namespace gfx
