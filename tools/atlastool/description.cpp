#include "tools/atlastool/description.h"

namespace atlastool {

std::string format_description(const PackedAtlas& atlas, std::string_view file_name) {
    std::string text;
    text += "#atlastool ";
    text += file_name;
    text += "\r\n#frames: " + std::to_string(atlas.entries.size()) + "\r\n";
    text += "#name, x, y, w, h, charW, parent, frame\r\n";
    for (const auto& e : atlas.entries) {
        text += e.name;
        for (const int value : {e.x, e.y, e.width, e.height, e.char_width}) text += ", " + std::to_string(value);
        text += ", " + e.group + ", " + std::to_string(e.frame) + "\r\n";
    }
    return text;
}

}  // namespace atlastool
