/*
 * Turns pivots, frame times and nine-slice insets into typed values, from command-line text and
 * from a folder's JSON side file. Each option reader splits its value into group and numbers,
 * checks them and stores the result in FieldOptions under the group name, so a later option for
 * that group replaces the earlier one. The side file goes through one routine at every level:
 * first the top object, then each entry under "groups" and "frames". Values a source does not give
 * stay unset, and nothing here chooses between the two sources.
 */
#include "tools/atlastool/frame_fields.h"

#include "tools/atlastool/bounded_json.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <array>
#include <set>
#include <type_traits>

namespace atlastool {
namespace {

using Json = nlohmann::json;

std::string quoted(std::string_view option, const std::string& value) {
    return "option " + std::string(option) + " " + value;
}

// "GROUP=REST" or "REST": the group ("" for every group) and the rest.
std::pair<std::string, std::string> split_group(const std::string& value) {
    // The last "=" splits, as the numbers never hold one, so a group name may: "a=b=16,30" gives
    // group "a=b" and rest "16,30".
    const auto eq = value.rfind('=');
    if (eq == std::string::npos) return {"", value};
    return {value.substr(0, eq), value.substr(eq + 1)};
}

// `count` numbers separated by commas, each the whole of its part.
template <class Number>
std::optional<std::vector<Number>> numbers(const std::string& text, std::size_t count) {
    // Parts are read one by one and counted at the end, so too few and too many numbers fail
    // alike. Reading "4,4" with count 4 gives nothing.
    std::vector<Number> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Number value{};
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it cannot use, so its end must be the end of the
        // part: "16px" and "16 " are refused. So are an empty part, as after the last comma of
        // "1,2,", and a number too large for the type.
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        // from_chars accepts "inf" and "nan" for floating-point types, so those need a check of
        // their own.
        if constexpr (std::is_floating_point_v<Number>)
            if (!std::isfinite(value)) return std::nullopt;
        out.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

// An empty group stands for every group, so "=16,30" must be refused here: split_group gives it
// the same empty name as "16,30", and only the "=" in the value tells them apart.
std::string checked_group(std::string_view option, const std::string& value, const std::string& group) {
    if (value.find('=') != std::string::npos && group.empty())
        throw ToolError(quoted(option, value) + ": empty group name before \"=\"");
    return group;
}

// ---- the side file ------------------------------------------------------------------------

PivotValue json_pivot(const Json& value, bool fraction, const std::string& where) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        throw ToolError(where + ": needs two numbers, as [16, 30]");
    // Negative coordinates pass, for pixels and fractions alike; the limit is on the magnitude.
    const auto x = value[0].get<double>();
    const auto y = value[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e7 || std::abs(y) > 1e7)
        throw ToolError(where + ": needs two finite numbers");
    return {fraction, x, y};
}

// A number written as 100.0 is a float in JSON and is refused. One from 2^63 up turns negative
// when read as int64, so it falls below `low` as long as `low` is not negative. `high` must fit in
// 32 bits, or the final cast would change the value.
std::int32_t json_whole(const Json& value, std::int64_t low, std::int64_t high, const std::string& where) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high)
        throw ToolError(where + ": needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// The values of one object; `where` names it ("a/atlas.json" or "a/atlas.json: frames/x.png").
SideValues json_values(const Json& object, const std::string& where, bool folder_level) {
    if (!object.is_object()) throw ToolError(where + ": needs an object {...}");
    SideValues values;
    for (const auto& [key, value] : object.items()) {
        // Keys are escaped before they go into a message. The path reads "a/atlas.json: ms" at the
        // top level and "a/atlas.json: frames/x.png/ms" below it.
        const std::string at = where + (folder_level ? ": " : "/") + atlas::format::escaped(key);
        if (key == "pivot" || key == "pivot_fraction") {
            // Both keys fill the same field, so whichever comes second finds it set.
            if (values.pivot) throw ToolError(at + ": give either pivot or pivot_fraction, not both");
            values.pivot = json_pivot(value, key == "pivot_fraction", at);
        } else if (key == "ms") {
            values.ms = json_whole(value, 1, atlas::format::max_frame_ms, at);
        } else if (key == "nine") {
            if (!value.is_array() || value.size() != 4)
                throw ToolError(at + ": needs four whole numbers, as [4, 4, 4, 4]");
            std::array<std::int32_t, 4> v{};
            for (std::size_t i = 0; i < 4; ++i) v[i] = json_whole(value[i], 0, atlas::format::max_picture_side, at);
            values.nine = atlas::format::Insets{v[0], v[1], v[2], v[3]};
        } else if (!(folder_level && (key == "frames" || key == "groups"))) {
            // "groups" and "frames" pass silently at the top level, where read_side_file reads
            // them itself. Inside a group or frame entry they are unknown keys, so entries cannot
            // nest.
            std::vector<std::string_view> known{"pivot", "pivot_fraction", "ms", "nine"};
            if (folder_level) known.insert(known.end(), {"groups", "frames"});
            throw ToolError(at + ": unknown key" + did_you_mean(key, known) + " (known: pivot, pivot_fraction, ms, nine" +
                            (folder_level ? std::string(", groups, frames") : std::string()) + ")");
        }
    }
    return values;
}

}  // namespace

// The presence of a group decides the unit: "walk=16,30" is stored under "walk" in pixels, "0.5,1"
// under "" as fractions.
void read_pivot_option(FieldOptions& fields, std::string_view option, const std::string& value) {
    const auto [group, rest] = split_group(value);
    const auto xy = numbers<double>(rest, 2);
    if (!xy)
        throw ToolError(quoted(option, value) + ": needs GROUP=X,Y in pixels or X,Y as fractions of the picture, "
                                                "such as walk=16,30 or 0.5,1");
    // checked_group runs before the map makes its entry, so a refused value leaves `fields` as it
    // was.
    fields.pivot[checked_group(option, value, group)] = {group.empty(), (*xy)[0], (*xy)[1]};
}

void read_ms_option(FieldOptions& fields, std::string_view option, const std::string& value) {
    const auto [group, rest] = split_group(value);
    const auto ms = numbers<std::int32_t>(rest, 1);
    // The test for a missing result must come first, since the others look into it.
    if (!ms || (*ms)[0] < 1 || (*ms)[0] > atlas::format::max_frame_ms)
        throw ToolError(quoted(option, value) + ": needs [GROUP=]N, N milliseconds from 1 to " +
                        std::to_string(atlas::format::max_frame_ms));
    fields.ms[checked_group(option, value, group)] = (*ms)[0];
}

void read_nine_option(FieldOptions& fields, std::string_view option, const std::string& value) {
    const auto [group, rest] = split_group(value);
    const auto v = numbers<std::int32_t>(rest, 4);
    // A minus sign parses as part of a whole number, so negative insets are caught here.
    if (!v || std::any_of(v->begin(), v->end(), [](std::int32_t n) { return n < 0; }))
        throw ToolError(quoted(option, value) +
                        ": needs [GROUP=]L,T,R,B, four whole numbers of pixels from 0 up, such as button=4,4,4,4");
    fields.nine[checked_group(option, value, group)] = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::shared_ptr<const SideFile> read_side_file(const std::string& folder, const std::vector<std::string>& pictures) {
    namespace fs = std::filesystem;
    const std::string path = (fs::path(folder) / side_file_name).string();
    std::error_code error;
    // Null tells the caller that the folder has no side file, which is not an error.
    if (!fs::exists(path, error)) return nullptr;
    if (!fs::is_regular_file(path, error)) throw ToolError(path + ": is not a regular file");
    // The same bounds as a JSON atlas: size (looked at before reading), depth, values,
    // and no key given twice.
    const Json json = parse_bounded_json(read_json_file(path), path).root;
    auto side = std::make_shared<SideFile>();
    side->path = path;
    // This also establishes that the root is an object with known keys before the two lookups
    // below.
    side->folder = json_values(json, path, true);
    if (const auto groups = json.find("groups"); groups != json.end()) {
        if (!groups->is_object()) throw ToolError(path + ": groups: needs an object of group names");
        for (const auto& [name, values] : groups->items())
            side->groups[name] = json_values(values, path + ": groups/" + atlas::format::escaped(name), false);
    }
    if (const auto frames = json.find("frames"); frames != json.end()) {
        if (!frames->is_object()) throw ToolError(path + ": frames: needs an object of picture file names");
        std::set<std::string> present;
        // `pictures` may carry folders in front, while the side file's keys are bare file names,
        // so only the last part is compared, exactly and with its case.
        for (const auto& p : pictures) present.insert(fs::path(p).filename().string());
        for (const auto& [name, values] : frames->items()) {
            const std::string where = path + ": frames/" + atlas::format::escaped(name);
            if (present.count(name) == 0)
                throw ToolError(where + ": the folder holds no picture of that name" +
                                did_you_mean(name, {present.begin(), present.end()}));
            side->frames[name] = json_values(values, where, false);
        }
    }
    // From here on the file is shared as const, so frames can refer to it without changing each
    // other's values.
    return side;
}

}  // namespace atlastool
