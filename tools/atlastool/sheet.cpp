/*
 * Turns one command-line input into a group of equally sized RGBA frames, and supplies the name
 * rules and ordering used with such inputs. An argument is first split into path, cell size and
 * name; loading then settles the group's name, reads the file, decodes it and copies the cells out
 * row by row. Failures in parsing and loading leave as ToolError, with the argument or path at the
 * front of the message. The checks run from cheap to costly, so a bad name or an oversized header
 * stops the work before any pixels are decoded.
 */
#include "tools/atlastool/sheet.h"

#include "atlimage/atl_format.h"

#include "tools/atlastool/frame_fields.h"
#include "tools/atlastool/json_atlas.h"
#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace atlastool {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Parses the whole of `text` as a positive decimal integer below 2^31.
std::optional<int> positive_int(std::string_view text) {
    int value = 0;
    // from_chars also takes a minus sign and stops quietly at the first foreign character, hence
    // the tests on value and end: "-4" and "12a" both give nothing. Values beyond int come back as
    // an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

namespace fs = std::filesystem;

// Reads a whole regular file. Streams are not used: reading a folder through an
// ifstream throws from inside the library rather than failing.
std::vector<unsigned char> read_file(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    // Asked before exists(), which counts the unknown status left by such a loop as absent and
    // would report a missing file.
    if (error == std::errc::too_many_symbolic_link_levels)
        throw ToolError(path + ": a loop of symbolic links, not a file");
    if (!fs::exists(status)) throw ToolError(path + ": no such file" + did_you_mean_file(path));
    if (fs::is_directory(status)) throw ToolError(path + ": is a folder, not a file");
    if (!fs::is_regular_file(status)) throw ToolError(path + ": is not a regular file");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw ToolError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells a short read
    // from a complete one.
    if (std::ferror(file.get())) throw ToolError(path + ": cannot read the file");
    return bytes;
}

}  // namespace

SheetInput parse_sheet_input(std::string_view argument) {
    SheetInput input;
    std::string_view rest = argument;
    // The name is taken off first, so the size is looked for only in what is left.
    // "art/a.png:16x24=walk" gives name "walk", then cell 16 by 24, then path "art/a.png".
    if (const auto eq = rest.rfind('='); eq != std::string_view::npos) {
        input.name = std::string(rest.substr(eq + 1));
        if (input.name.empty()) throw ToolError(std::string(argument) + ": empty name after \"=\"");
        rest = rest.substr(0, eq);
    }
    // A final ":<digits>x<digits>" is the cell size.
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const std::string_view size = rest.substr(colon + 1);
        const auto x = size.find('x');
        // A colon followed by something else, as in "a:b.png" or "a.png:16", is not an error: the
        // text stays part of the path.
        const bool shaped = x != std::string_view::npos && x > 0 && x + 1 < size.size() &&
                            std::all_of(size.begin(), size.begin() + static_cast<std::ptrdiff_t>(x), is_digit) &&
                            std::all_of(size.begin() + static_cast<std::ptrdiff_t>(x) + 1, size.end(), is_digit);
        if (shaped) {
            const auto w = positive_int(size.substr(0, x));
            const auto h = positive_int(size.substr(x + 1));
            // Once the shape matches, a bad value is refused rather than read as a path, so
            // "a.png:0x16" stops here, as does a number too large for int.
            if (!w || !h) throw ToolError(std::string(argument) + ": cell size \"" + std::string(size) + "\" must be two whole numbers above 0");
            input.cell_width = *w;
            input.cell_height = *h;
            rest = rest.substr(0, colon);
        }
    }
    // Reached with nothing left by arguments such as "=walk" or ":16x16".
    if (rest.empty()) throw ToolError(std::string(argument) + ": no file name");
    input.path = std::string(rest);
    return input;
}

std::string file_stem(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, so "a.b.png" gives "a.b". A dot in first place is kept, so
    // ".png" stays whole instead of becoming an empty name.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty()) return "is empty";
    // What the format cannot read back (the group name also starts its entries' names),
    // then what the tool refuses besides: names that only look different.
    if (const auto unreadable = atlas::format::text_field_problem(atlas::format::Column::name, name);
        !unreadable.empty())
        return std::string(unreadable);
    if (name.front() == ' ' || name.front() == '\t') return "starts with a blank";
    if (name.back() == ' ' || name.back() == '\t') return "ends with a blank";
    for (const char c : name) {
        // Bytes above 127, as in UTF-8 names, would be negative in a signed char and be taken for
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return "contains a control character";
    }
    return std::nullopt;
}

Group load_sheet(const SheetInput& input, std::int64_t max_pixels) {
    Group group;
    group.source = input.path;
    group.name = input.name.empty() ? file_stem(input.path) : input.name;
    std::error_code error;
    // Comes before the name check because a path like "art/" has an empty stem and would be blamed
    // for its name. The error_code form does not throw; other trouble with the path is left to
    // read_file.
    if (fs::is_directory(input.path, error))
        throw ToolError(input.path + ": is a folder, not a PNG file");
    if (const auto problem = name_problem(group.name))
        throw ToolError(input.path + ": the group name \"" + group.name + "\" " + *problem +
                        "; choose another with " + input.path + "=NAME");

    const auto bytes = read_file(input.path);
    // A header that yields no size passes on to the decoder, which reports the problem. Clamping
    // at 0 matters because a negative budget cast to unsigned would become a huge limit.
    if (const auto claimed = gfx::png_header_size(bytes);
        claimed && claimed->pixels() > static_cast<std::uint64_t>(std::max<std::int64_t>(max_pixels, 0)))
        throw ToolError(input.path + ": its header claims " + std::to_string(claimed->width) + "x" +
                        std::to_string(claimed->height) + " pixels, more than all pages of the atlas can hold (" +
                        std::to_string(std::max<std::int64_t>(max_pixels, 0)) +
                        " left); raise --max-size or split the atlas");
    gfx::Error why;
    gfx::Pixmap picture = gfx::decode_png(bytes, &why);
    if (picture.empty()) {
        why.where = input.path;  // decoding bytes knows no file name
        throw ToolError(why.message());
    }
    // The library's loader makes black transparent in pictures without alpha; the atlas
    // is RGBA, so the same pixels are made transparent here, once and for all.
    gfx::apply_mask(picture, 0, 0, 0);
    picture.has_alpha = true;

    const int cw = input.cell_width > 0 ? input.cell_width : picture.width;
    const int ch = input.cell_height > 0 ? input.cell_height : picture.height;
    // A cell larger than the picture fails here too, since 64 % 128 is 64, so columns and rows are
    // at least 1 below.
    if (picture.width % cw != 0 || picture.height % ch != 0)
        throw ToolError(input.path + ": the cell size " + std::to_string(cw) + "x" + std::to_string(ch) +
                        " does not divide the " + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height) + " picture");

    const int columns = picture.width / cw;
    const int rows = picture.height / ch;
    // Widened before multiplying: the product of two int counts can exceed int when cells are
    // tiny.
    if (static_cast<long long>(columns) * rows > max_frames_per_sheet)
        throw ToolError(input.path + ": cutting it into " + std::to_string(cw) + "x" + std::to_string(ch) +
                        " cells gives more than " + std::to_string(max_frames_per_sheet) + " frames");
    // Frame numbers follow from this loop order: the cell at row and column becomes frame row *
    // columns + column.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Frame frame;
            frame.pixels.width = cw;
            frame.pixels.height = ch;
            frame.pixels.has_alpha = true;
            frame.pixels.rgba.resize(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch) * 4);
            for (int y = 0; y < ch; ++y) {
                // Byte offset of line y of this cell, at 4 bytes a pixel. In a picture 64 wide
                // with 16x16 cells, row 1, column 2, y 3 gives (19 * 64 + 32) * 4 = 4992.
                const std::size_t from =
                    (static_cast<std::size_t>(row * ch + y) * static_cast<std::size_t>(picture.width) +
                     static_cast<std::size_t>(column * cw)) * 4;
                // Copied line by line because a cell's lines lie a full picture width apart in the
                // source but touch in the frame.
                std::copy_n(&picture.rgba[from], static_cast<std::size_t>(cw) * 4,
                            &frame.pixels.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(cw) * 4]);
            }
            frame.char_width = cw;
            group.frames.push_back(std::move(frame));
        }
    }
    return group;
}

bool natural_less(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && is_digit(a[ei])) ++ei;
            while (ej < b.size() && is_digit(b[ej])) ++ej;
            // Leading zeros do not make a number larger; then the longer run is larger,
            // and runs of one length compare digit by digit.
            std::size_t si = i;
            // Both skips stop before the last digit, so "000" still compares as "0" and not as an
            // empty run.
            std::size_t sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // Digits are compared as text and never converted, so runs of any length work without
            // overflow. For "img2" and "img10" the lengths 1 and 2 decide, and "img2" comes first.
            const std::string_view da = a.substr(si, ei - si);
            const std::string_view db = b.substr(sj, ej - sj);
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            // The same number: fewer leading zeros first ("1" before "01").
            if (ei - i != ej - j) return ei - i < ej - j;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name has run out: the one with less left goes first, so "walk" precedes "walk1". Equal
    // names give false, as a sort's comparison requires.
    return a.size() - i < b.size() - j;
}

}  // namespace atlastool
