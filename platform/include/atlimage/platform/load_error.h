// Why a load failed: which file, and what went wrong with it.
//
// Loading functions keep their plain result (a null pointer, an empty pixmap) and, when
// handed a LoadError, fill it in on failure and clear it on success:
//
//     gfx::LoadError why;
//     auto atlas = atlas::TAtl::Load("art/sprites.atl", -1, why);
//     if (!atlas) std::fprintf(stderr, "%s\n", why.message().c_str());
//     // art/sprites.png: not a PNG file
//
// Nothing here is global: two threads loading at once each get their own reasons.
#pragma once

#include <string>
#include <string_view>

namespace gfx {

enum class LoadFailure {
    none,
    not_found,         // no such file, or no embedded block of that name
    not_regular_file,  // a folder, a device or a pipe
    unreadable,        // there, but cannot be opened or read (permissions, I/O)
    not_png,           // does not start with the PNG signature
    png_error,         // libpng refused the data; the detail is libpng's own message
    too_large,         // the picture is over the size limit (png_loader.h)
    out_of_memory,     // an allocation the file asked for failed
    bad_cell_size,     // an animation's cell width or height is not positive
};

// A short phrase for `failure`: "not found", "not a PNG file", ...
std::string_view describe(LoadFailure failure);

struct LoadError {
    LoadFailure failure = LoadFailure::none;
    std::string file;    // the URL as given to the failing call
    std::string detail;  // what the system or libpng said, when it said anything

    explicit operator bool() const { return failure != LoadFailure::none; }
    // One line: "FILE: PHRASE" or "FILE: PHRASE: DETAIL"; empty when nothing failed.
    std::string message() const;
    void clear() { *this = LoadError{}; }
};

// Fills `error` (when not null) and returns false, for one-line failure paths.
bool fail(LoadError* error, LoadFailure failure, std::string_view file, std::string_view detail = {});

}  // namespace gfx
