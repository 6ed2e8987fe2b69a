#include "tools/atlastool/field_precedence.h"

#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace atlastool {
namespace {

using atlas::format::Fields;

// The five places a value can come from, most specific first (see the header).
enum Level { group_option, picture, group_entry, folder, every_group, level_count };

// Where one of the fields lives in each place, and how it is written.
template <class Value>
struct Kind {
    const char* name;  // as the option (after "--"), the side file and the rows call it
    const std::map<std::string, Value> FieldOptions::*options;
    std::optional<Value> SideValues::*side;
    std::optional<Value> (*own)(const Fields&);  // a frame's own value, from a JSON atlas
    void (*put)(Fields&, const Value&, const gfx::Pixmap&);
    std::string (*text)(const Value&);  // as an option's value
};

std::string number_text(double value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

const Kind<PivotValue> pivot_kind{
    "pivot", &FieldOptions::pivot, &SideValues::pivot,
    [](const Fields& f) -> std::optional<PivotValue> {
        if (!f.pivot) return std::nullopt;
        return PivotValue{false, f.pivot->x, f.pivot->y};
    },
    [](Fields& f, const PivotValue& p, const gfx::Pixmap& pixels) {
        // A fraction times a size is rounded to a float once, so 0.6 of 108 is 64.8.
        f.pivot = p.fraction ? atlas::format::Pivot{static_cast<float>(p.x * pixels.width),
                                                    static_cast<float>(p.y * pixels.height)}
                             : atlas::format::Pivot{static_cast<float>(p.x), static_cast<float>(p.y)};
    },
    [](const PivotValue& p) { return number_text(p.x) + "," + number_text(p.y); }};

const Kind<std::int32_t> ms_kind{
    "ms", &FieldOptions::ms, &SideValues::ms, [](const Fields& f) { return f.ms; },
    [](Fields& f, const std::int32_t& ms, const gfx::Pixmap&) { f.ms = ms; },
    [](const std::int32_t& ms) { return std::to_string(ms); }};

const Kind<atlas::format::Insets> nine_kind{
    "nine", &FieldOptions::nine, &SideValues::nine, [](const Fields& f) { return f.nine; },
    [](Fields& f, const atlas::format::Insets& n, const gfx::Pixmap&) { f.nine = n; },
    [](const atlas::format::Insets& n) {
        return std::to_string(n.left) + "," + std::to_string(n.top) + "," + std::to_string(n.right) + "," +
               std::to_string(n.bottom);
    }};

// "elves/archer-attack" -> "archer-attack": how a side file names the group.
std::string name_in_folder(const std::string& group) {
    const auto slash = group.rfind('/');
    return slash == std::string::npos ? group : group.substr(slash + 1);
}

std::string frame_label(const Group& group, std::size_t f) {
    const Frame& frame = group.frames[f];
    return "frame " + std::to_string(f) + " of group \"" + group.name + "\" (" +
           (frame.source.empty() ? group.source : frame.source) + ", " + std::to_string(frame.pixels.width) + "x" +
           std::to_string(frame.pixels.height) + ")";
}

// Why the reader of the fields would ignore one of `fields` on a frame of `width` x
// `height` pixels, or empty: the bounds are the format's own, applied by writing the
// row and reading it back.
std::string field_problem(int width, int height, const Fields& fields) {
    atlas::format::Row row;
    row.name = "f";
    row.group = "f";
    row.w = static_cast<float>(width);
    row.h = static_cast<float>(height);
    std::string line;
    atlas::format::write_row(row, fields, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const atlas::format::Row back = atlas::format::read_row(line);
    std::vector<atlas::format::FieldProblem> problems;
    atlas::format::read_fields(back, &problems);
    return problems.empty() ? std::string() : problems.front().message;
}

// Where a value came from: its level, for the order of a report, and its label.
using Origin = std::pair<int, std::string>;

// What one field of one frame was given, and which value won.
struct Choice {
    std::optional<Origin> winner;  // none: nothing was given
    std::vector<Origin> losers;    // the values it beat
};

template <class Value>
Choice choose(const Kind<Value>& kind, const FieldOptions& options, const Group& group, std::size_t f,
              Fields& fields) {
    const Frame& frame = group.frames[f];
    std::array<std::optional<Value>, level_count> given;
    std::array<std::string, level_count> where;
    const auto& by_group = options.*kind.options;
    const std::string option = std::string("--") + kind.name + " ";
    if (const auto it = by_group.find(group.name); it != by_group.end()) {
        given[group_option] = it->second;
        where[group_option] = option + group.name + "=" + kind.text(it->second);
    }
    if (const auto it = by_group.find(""); it != by_group.end()) {
        given[every_group] = it->second;
        where[every_group] = option + kind.text(it->second);
    }
    if (frame.side) {
        const SideFile& side = *frame.side->file;
        if (const auto it = side.frames.find(frame.side->picture); it != side.frames.end()) {
            given[picture] = it->second.*kind.side;
            where[picture] = side.path + " frames/" + frame.side->picture;
        }
        if (const auto it = side.groups.find(name_in_folder(group.name)); it != side.groups.end()) {
            given[group_entry] = it->second.*kind.side;
            where[group_entry] = side.path + " groups/" + it->first;
        }
        given[folder] = side.folder.*kind.side;
        where[folder] = side.path;
    } else if (auto own = kind.own(frame.fields)) {
        given[picture] = std::move(own);
        where[picture] = frame.source.empty() ? group.source : frame.source;
    }
    Choice choice;
    for (int level = 0; level < level_count; ++level) {
        if (!given[level]) continue;
        if (!choice.winner) {
            kind.put(fields, *given[level], frame.pixels);
            choice.winner = Origin{level, where[level]};
        } else {
            choice.losers.emplace_back(level, where[level]);
        }
    }
    return choice;
}

// The overrides of one field in one group, for its report line: on how many frames
// each value won over another, and lost.
struct Overrides {
    std::map<Origin, std::size_t> won, lost;

    void add(const Choice& choice) {
        if (choice.losers.empty()) return;
        ++won[*choice.winner];
        for (const Origin& loser : choice.losers) ++lost[loser];
    }
};

std::string counted(const std::map<Origin, std::size_t>& origins) {
    std::string out;
    for (const auto& [origin, frames] : origins)
        out += (out.empty() ? "" : ", ") + origin.second + " (" + std::to_string(frames) +
               (frames == 1 ? " frame)" : " frames)");
    return out;
}

// group "walk": ms from walk/atlas.json frames/b.png (1 frame) overrides --ms 100 (1 frame)
std::string report(const Group& group, const char* kind, const Overrides& o) {
    return atlas::format::escaped("group \"" + group.name + "\": " + kind + " from " + counted(o.won) +
                                  " overrides " + counted(o.lost));
}

// Refuses GROUP= names and side-file group names that name no group.
void check_group_names(const std::vector<Group>& groups, const FieldOptions& options) {
    std::vector<std::string_view> names;
    std::map<const SideFile*, std::set<std::string>> in_folder;  // side file -> its groups
    for (const Group& group : groups) {
        names.push_back(group.name);
        for (const Frame& frame : group.frames)
            if (frame.side) in_folder[frame.side->file.get()].insert(name_in_folder(group.name));
    }
    const std::set<std::string_view> known(names.begin(), names.end());
    // A name given without its folder path ("archer" for "elves/archer") is the likeliest
    // slip; those groups come before names that are merely near.
    const auto guess = [&](const std::string& name) {
        std::vector<std::string> same_name;
        for (const std::string_view group : names)
            if (group.ends_with("/" + name) && same_name.size() < 3) same_name.emplace_back(group);
        return same_name.empty() ? did_you_mean(name, names) : did_you_mean(same_name);
    };
    const auto check = [&](const char* option, const auto& values) {
        for (const auto& entry : values)
            if (!entry.first.empty() && known.count(entry.first) == 0)
                throw ToolError("option --" + std::string(option) + " " + entry.first + "=...: no group is named \"" +
                                entry.first + "\"" + guess(entry.first));
    };
    check("pivot", options.pivot);
    check("ms", options.ms);
    check("nine", options.nine);
    for (const auto& [side, here] : in_folder)
        for (const auto& entry : side->groups)
            if (here.count(entry.first) == 0)
                throw ToolError(side->path + ": groups/" + entry.first + ": the folder holds no group of that name" +
                                did_you_mean(entry.first, {here.begin(), here.end()}));
}

}  // namespace

std::vector<std::string> resolve_fields(std::vector<Group>& groups, const FieldOptions& options) {
    check_group_names(groups, options);
    std::vector<std::string> lines;
    for (Group& group : groups) {
        std::array<Overrides, 3> overrides;
        for (std::size_t f = 0; f < group.frames.size(); ++f) {
            Frame& frame = group.frames[f];
            if (frame.pixels.empty()) continue;  // a frame shown through same_as has no picture of its own
            Fields next = frame.fields;
            const std::array<Choice, 3> chosen{choose(pivot_kind, options, group, f, next),
                                               choose(ms_kind, options, group, f, next),
                                               choose(nine_kind, options, group, f, next)};
            if (const auto problem = field_problem(frame.pixels.width, frame.pixels.height, next); !problem.empty()) {
                // Name the value at fault: the first field that fails on its own.
                std::array<Fields, 3> alone{frame.fields, frame.fields, frame.fields};
                alone[0].pivot = next.pivot;
                alone[1].ms = next.ms;
                alone[2].nine = next.nine;
                std::size_t culprit = 0;
                while (culprit < 2 && field_problem(frame.pixels.width, frame.pixels.height, alone[culprit]).empty())
                    ++culprit;
                throw ToolError(chosen[culprit].winner->second + ": " + frame_label(group, f) + ": " + problem);
            }
            frame.fields = next;
            for (std::size_t k = 0; k < 3; ++k) overrides[k].add(chosen[k]);
        }
        const std::array<const char*, 3> kinds{pivot_kind.name, ms_kind.name, nine_kind.name};
        for (std::size_t k = 0; k < 3; ++k)
            if (!overrides[k].won.empty()) lines.push_back(report(group, kinds[k], overrides[k]));
    }
    return lines;
}

}  // namespace atlastool
