// Fuzz body for atlastool's JSON atlas reader: read_json_atlas on arbitrary text, then
// what it accepted written again and cut out of a picture into groups.
//
// Besides "no crash, no sanitizer report", it checks what json_atlas.h promises:
//   - a refusal is a ToolError of one printable line that starts with the file;
//   - what is accepted lies within the stated bounds: 1 to max_json_frames frames with
//     distinct names, every frame inside its own picture, pivot, duration and insets
//     within the bounds of the description's fields, so that the fields a frame carries
//     into a description are read back from it unchanged and without a complaint;
//   - written by write_json_atlas and read again, the atlas is the same;
//   - cut out of a picture, every frame comes back exactly once, in a picture of its
//     source size that holds the frame's texels at its offset (alpha 0 as transparent
//     black) and nothing else, in a group whose name a description can hold; a frame
//     with nothing visible comes back blank, its size alone, with no texels stored.
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/atl_format.h"
#include "tools/atlastool/json_atlas.h"
#include "tools/atlastool/sheet.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace fuzz {

namespace {

constexpr const char* file = "fuzz/atlas.json";
// What the imported pictures may add up to; enough for every frame of a small atlas,
// small enough that no input makes a slow one.
constexpr std::int64_t max_import_pixels = 1 << 16;

bool refusal_is_one_line(const std::string& message) {
    return message.starts_with(std::string(file) + ": ") && std::none_of(message.begin(), message.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               return u < 32 || u == 127;
           });
}

// A picture of the size byte 0 asks for, every texel different; every seventh one has
// alpha 0 and a colour that must not come through.
gfx::Pixmap atlas_picture(std::uint8_t size_byte) {
    gfx::Pixmap p;
    p.width = 1 + (size_byte & 15) * 3;
    p.height = 1 + (size_byte >> 4) * 3;
    p.has_alpha = true;
    for (int i = 0; i < p.width * p.height; ++i)
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 77,
                                     static_cast<std::uint8_t>(i % 7 == 3 ? 0 : 200)});
    return p;
}

std::uint32_t texel(const gfx::Pixmap& p, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
    return std::uint32_t{p.rgba[at]} << 24 | std::uint32_t{p.rgba[at + 1]} << 16 | std::uint32_t{p.rgba[at + 2]} << 8 |
           p.rgba[at + 3];
}

void check_frame(const atlastool::JsonFrame& f) {
    constexpr int side = static_cast<int>(gfx::max_png_side);
    fuzz_check(f.frame.x >= 0 && f.frame.y >= 0 && f.frame.w >= 0 && f.frame.h >= 0 && f.frame.x <= side &&
                   f.frame.y <= side && f.frame.w <= side && f.frame.h <= side,
               "a frame's rectangle within the PNG limits");
    fuzz_check(f.source_width >= 1 && f.source_height >= 1 && f.source_width <= side && f.source_height <= side,
               "a source size of 1 to max_png_side");
    fuzz_check(f.offset_x >= 0 && f.offset_y >= 0 && f.offset_x + f.frame.w <= f.source_width &&
                   f.offset_y + f.frame.h <= f.source_height,
               "the frame fits its source picture at its offset");
    if (f.pivot)
        fuzz_check(std::isfinite(f.pivot->x) && std::isfinite(f.pivot->y), "a pivot is finite");

    // The fields the frame takes into a description read back as they were written.
    const atlas::format::Fields fields = atlastool::frame_fields(f);
    atlas::format::Row row;
    row.name = "e";
    row.group = "e";
    row.w = static_cast<float>(f.frame.w);
    row.h = static_cast<float>(f.frame.h);
    std::string line;
    atlas::format::write_row(row, fields, line);
    line.resize(line.size() - atlas::format::line_end.size());
    std::vector<atlas::format::FieldProblem> problems;
    const atlas::format::Fields back = atlas::format::read_fields(atlas::format::read_row(line), &problems);
    fuzz_check(problems.empty(), "the description takes every field a JSON frame is accepted with");
    fuzz_check(back == fields, "a JSON frame's fields read back from a description unchanged");
}

void check_import(const atlastool::JsonAtlas& atlas, const gfx::Pixmap& image) {
    std::vector<atlastool::ImportedGroup> groups;
    try {
        groups = atlastool::import_json_frames(atlas, image, file, max_import_pixels);
    } catch (const atlastool::ToolError& error) {
        fuzz_check(refusal_is_one_line(error.what()), "an import refusal is one printable line naming the file");
        return;
    }
    std::set<const atlastool::JsonFrame*> seen;
    std::set<std::string> names;
    for (const auto& group : groups) {
        fuzz_check(!atlastool::name_problem(group.name), "a group name the description can hold");
        fuzz_check(names.insert(group.name).second, "every group once");
        fuzz_check(!group.frames.empty(), "a group has frames");
        for (const auto& made : group.frames) {
            fuzz_check(seen.insert(made.from).second, "every frame once");
            const atlastool::JsonFrame& f = *made.from;
            const gfx::Pixmap& p = made.picture;
            fuzz_check(p.width == f.source_width && p.height == f.source_height, "the picture has the source size");
            fuzz_check(p.rgba.empty() ||
                           p.rgba.size() == static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4,
                       "the picture holds its texels, or none");
            bool visible = false;
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    const int fx = x - f.offset_x;
                    const int fy = y - f.offset_y;
                    std::uint32_t want = 0;
                    if (fx >= 0 && fy >= 0 && fx < f.frame.w && fy < f.frame.h) {
                        want = texel(image, f.frame.x + fx, f.frame.y + fy);
                        if ((want & 0xFF) == 0) want = 0;
                    }
                    visible = visible || want != 0;
                    const std::uint32_t got = p.rgba.empty() ? 0 : texel(p, x, y);
                    fuzz_check(got == want, "the frame's texels at its offset, transparent elsewhere");
                }
            }
            fuzz_check(p.rgba.empty() == !visible, "a picture with nothing visible is blank, its size alone");
        }
    }
    fuzz_check(seen.size() == atlas.frames.size(), "every frame comes back");
}

}  // namespace

void run_json_atlas_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    // A heap block of the text's own size, so that a read past its end is seen.
    const std::size_t length = size - 1;
    const std::unique_ptr<char[]> text(new char[std::max<std::size_t>(length, 1)]);
    std::copy(data + 1, data + size, text.get());

    atlastool::JsonAtlas atlas;
    try {
        atlas = atlastool::read_json_atlas(std::string_view(text.get(), length), file);
    } catch (const atlastool::ToolError& error) {
        fuzz_check(refusal_is_one_line(error.what()), "a refusal is one printable line naming the file");
        return;
    }
    fuzz_check(!atlas.frames.empty() && atlas.frames.size() <= static_cast<std::size_t>(atlastool::max_json_frames),
               "1 to max_json_frames frames");
    std::set<std::string> names;
    for (const auto& f : atlas.frames) {
        fuzz_check(names.insert(f.name).second, "frame names differ");
        check_frame(f);
    }

    // Written and read again: the same atlas (an advance equal to the width is the
    // reader's default and left out).
    auto again = atlastool::read_json_atlas(atlastool::write_json_atlas(atlas), file);
    fuzz_check(again.frames.size() == atlas.frames.size(), "written and read again: as many frames");
    for (std::size_t i = 0; i < atlas.frames.size(); ++i)
        if (atlas.frames[i].char_width == atlas.frames[i].source_width) again.frames[i].char_width = atlas.frames[i].char_width;
    fuzz_check(again == atlas, "written and read again: the same atlas");

    check_import(atlas, atlas_picture(data[0]));
}

}  // namespace fuzz
