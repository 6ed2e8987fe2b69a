// Description checks: one pass over the lines with the format's reader (atl_format.h),
// handed to the checker that a load with diagnostics uses too (description_checker.h).
#include "atlimage/atl_check.h"

#include "atlimage/description_checker.h"
#include "atlimage/text_convert.h"
#include "atlimage/platform/png_loader.h"
#include "atlimage/platform/stream.h"

namespace atlas {
namespace {

// The picture a description is checked against: its size, and, for a description read
// from a file, its name and bytes for the "#image" marker.
struct Picture {
    int width = 0, height = 0;
    // Views only, so the strings and bytes behind them must outlive the check. An empty image_url
    // means there is no picture file to hold a marker against.
    std::string_view description_url{}, image_url{};
    std::span<const unsigned char> png{};
};

// The header count is read before any line, because the checker is built from it and from the line
// it stood on. After that each line goes to the checker in file order, under its own line number.
CheckReport check_stream(gfx::Stream& description, const Picture& picture) {
    const int image_width = picture.width;
    const int image_height = picture.height;
    format::DescriptionReader reader(description);
    const std::int32_t count = reader.read_header_count();
    detail::DescriptionChecker checker(image_width, image_height, reader.header_line(), count, description.size(),
                                       {.rectangle_pairs = true, .keep_rows = true});
    format::Line line;
    format::Row row;
    format::Fields fields;
    std::vector<format::FieldProblem> problems;
    while (reader.next_line(line)) {
        const auto number = static_cast<int>(line.number);
        switch (line.kind) {
        case format::LineKind::header:
            checker.header(number, line.text);
            break;
        case format::LineKind::comment:
            checker.comment(number, line.text);
            break;
        case format::LineKind::row:
            format::read_row_noting_numbers(line.text, row);
            // One vector serves all rows and read_fields only appends to it, so without this a row
            // would be charged with the problems of the rows before it.
            problems.clear();
            format::read_fields(row, fields, &problems);
            checker.row(number, line.text, row, fields, problems);
            break;
        }
    }
    // Comes after the loop, since the checker learns of markers from the comment lines it was
    // handed there.
    if (!picture.image_url.empty()) checker.compare_image(picture.description_url, picture.image_url, picture.png);
    return checker.finish();
}

}  // namespace

CheckReport check_description_text(std::string_view text, int image_width, int image_height) {
    const auto stream =
        gfx::open_memory_stream({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    return check_stream(*stream, {.width = image_width, .height = image_height});
}

// A description or picture that cannot be read gives a report holding just the error. No line is
// checked without the picture's size.
CheckReport check_description(const std::string& url) {
    CheckReport failed;
    const auto stream = gfx::open_stream(url, &failed.error);
    if (!stream) return failed;
    const std::string image_path = detail::companion_image_path(url);
    std::vector<unsigned char> png;
    if (const auto picture_stream = gfx::open_stream(image_path, &failed.error)) png = picture_stream->read_all();
    gfx::Pixmap image;
    // Skipped when the picture did not open, so that the error from opening is kept rather than
    // replaced by one from decoding no bytes.
    if (!failed.error) {
        image = gfx::decode_png(png, &failed.error);
        // The decoder sees only bytes, so the path is filled in here.
        if (failed.error) failed.error.where = image_path;
    }
    // Also catches a picture that decoded without an error but has no pixels, which is then
    // reported as unreadable.
    if (image.empty()) {
        if (!failed.error) gfx::fail(&failed.error, gfx::ErrorCode::unreadable, image_path);
        const std::string whose = "the image of " + url;
        failed.error.detail = failed.error.detail.empty() ? whose : failed.error.detail + " (" + whose + ")";
        return failed;
    }
    return check_stream(*stream, {.width = image.width, .height = image.height, .description_url = url,
                                  .image_url = image_path, .png = png});
}

}  // namespace atlas
