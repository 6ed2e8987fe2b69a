// JSON read with bounds, for every JSON file the tool reads (JSON atlases, json_atlas.h,
// and the atlas.json side files, frame_fields.h): nothing the text says can make the
// reader allocate without bound, take more than time in proportion to it, or lose a
// value without a word.
//
//   - the text is at most max_json_bytes (a file's size is looked at before it is read),
//     nests at most max_json_depth deep and holds at most max_json_values values;
//   - a key given twice in one object is refused (a reader would otherwise keep one of
//     the two values silently);
//   - objects are kept in std::map, so a million keys cost n log n and not n squared;
//     the order of the file is kept for the members of one chosen object (the frames
//     of a JSON atlas), which is all the order any reader needs.
// Every refusal is a ToolError of one line that names the file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

inline constexpr std::size_t max_json_bytes = 16u << 20;
inline constexpr int max_json_depth = 32;
inline constexpr std::int64_t max_json_values = 4'000'000;

struct BoundedJson {
    nlohmann::json root;
    // The keys of the top-level member named by parse_bounded_json's `ordered_member`,
    // when it is an object, in the order of the file.
    std::vector<std::string> member_keys;
};

// Parses `text`, read from `file`; throws ToolError ("FILE: what").
BoundedJson parse_bounded_json(std::string_view text, const std::string& file, std::string_view ordered_member = {});

// The bytes of the file at `path`; throws ToolError when it cannot be read or holds more
// than max_json_bytes (refused before reading).
std::string read_json_file(const std::string& path);

}  // namespace atlastool
