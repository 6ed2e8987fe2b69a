/*
 * Turns a packed atlas into description text by appending to one string in a fixed order: comment,
 * header, optional markers, column names, rows. The header's count and the rows come from the same
 * entry list, so they agree. Nothing is written to disk here.
 */
#include "tools/atlastool/description.h"

#include "atlimage/atl_format.h"

namespace atlastool {

std::string format_description(const PackedAtlas& atlas, std::string_view file_name,
                               std::span<const unsigned char> png, bool premultiplied, bool nearest) {
    namespace format = atlas::format;
    std::string text;
    format::write_comment("atlastool " + std::string(file_name), text);
    format::write_header(static_cast<std::int32_t>(atlas.entries.size()), text);
    if (!png.empty()) format::write_image_marker(png, text);
    if (premultiplied) {
        text += format::premultiplied_marker;
        text += format::line_end;
    }
    if (nearest) {
        // The marker is bare text, so its line end is added separately; without it the column
        // names would run on in the same line.
        text += format::nearest_filter_marker;
        text += format::line_end;
    }
    format::write_column_names(text);
    for (const auto& e : atlas.entries) {
        format::Row row;
        row.name = e.name;
        row.x = static_cast<float>(e.x);
        row.y = static_cast<float>(e.y);
        row.w = static_cast<float>(e.width);
        row.h = static_cast<float>(e.height);
        row.charW = e.char_width;
        row.group = e.group;
        row.frame = e.frame;
        format::write_row(row, e.fields, text);
    }
    return text;
}

}  // namespace atlastool
