/*
 * Words a load failure as text and fills the caller's error record; message() takes its middle
 * part from describe().
 */
#include "atlimage/platform/load_error.h"

namespace gfx {

std::string_view describe(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::none: return "no error";
    case LoadFailure::not_found: return "not found";
    case LoadFailure::not_regular_file: return "not a regular file";
    case LoadFailure::unreadable: return "cannot be read";
    case LoadFailure::not_png: return "not a PNG file";
    case LoadFailure::png_error: return "broken PNG";
    case LoadFailure::too_large: return "over the size limit";
    case LoadFailure::out_of_memory: return "out of memory";
    case LoadFailure::bad_cell_size: return "cell size is not positive";
    }
    return "unknown failure";
}

// Empty for none, even when file or detail is set; otherwise not_png on a.png with no detail gives
// "a.png: not a PNG file".
std::string LoadError::message() const {
    if (failure == LoadFailure::none) return {};
    std::string text = file.empty() ? std::string("(no file)") : file;
    text += ": ";
    text += describe(failure);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

// Returns false whatever the failure, so a bool function can record it and leave in one return
// statement; a null error skips the recording.
bool fail(LoadError* error, LoadFailure failure, std::string_view file, std::string_view detail) {
    if (error != nullptr) {
        error->failure = failure;
        error->file.assign(file);
        error->detail.assign(detail);
    }
    return false;
}

}  // namespace gfx
