/*
 * Turns failures into an Error record and that record into text. Failing functions fill the record
 * through fail(), and message() later joins its parts, taking the wording of the code from
 * describe().
 */
#include "atlimage/platform/error.h"

namespace gfx {

std::string_view describe(ErrorCode code) {
    switch (code) {
    case ErrorCode::none: return "no error";
    case ErrorCode::not_found: return "not found";
    case ErrorCode::not_regular_file: return "not a regular file";
    case ErrorCode::unreadable: return "cannot be read";
    case ErrorCode::not_png: return "not a PNG file";
    case ErrorCode::png_error: return "broken PNG";
    case ErrorCode::too_large: return "over the size limit";
    case ErrorCode::out_of_memory: return "out of memory";
    case ErrorCode::bad_cell_size: return "cell size is not positive";
    case ErrorCode::bad_format: return "breaks the format";
    case ErrorCode::unwritable: return "cannot be written";
    case ErrorCode::bad_argument: return "bad argument";
    case ErrorCode::no_display: return "no display is open";
    case ErrorCode::display_failed: return "cannot open the display";
    case ErrorCode::texture_failed: return "cannot make a texture";
    case ErrorCode::unsupported: return "not supported by the back-end";
    case ErrorCode::font_failed: return "cannot rasterise the font";
    }
    // Reached only by a value that matches no case, such as an integer cast to ErrorCode.
    return "unknown failure";
}

// With where "a.png", code not_found and detail "x", the text is "a.png: not found: x"; an empty
// detail drops the last part. Code none gives an empty string, whatever the other fields hold.
std::string Error::message() const {
    if (code == ErrorCode::none) return {};
    std::string text = where.empty() ? std::string("(unnamed)") : where;
    text += ": ";
    text += describe(code);
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

// The result is false on every path, so a caller can report and leave in one return statement. A
// null error discards the report.
bool fail(Error* error, ErrorCode code, std::string_view where, std::string_view detail) {
    if (error != nullptr) {
        error->code = code;
        error->where.assign(where);
        error->detail.assign(detail);
    }
    return false;
}

}  // namespace gfx
