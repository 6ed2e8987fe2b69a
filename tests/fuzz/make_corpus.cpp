// Writes the seed corpora of the fuzz targets: fuzz_make_corpus <folder> fills
// <folder>/atl, <folder>/png, <folder>/atlastool_args, <folder>/atlastool_check,
// <folder>/page_index and <folder>/json_atlas (tests/fuzz/corpus holds its output,
// committed).
//
// The seeds are small and of our own making: PNGs of every colour type, and atlas
// descriptions that between them use every line kind, both line endings, a late header,
// "$" and "%" counts, sparse and negative frames, a glyph font, every field after the
// eighth column (valid, out of bounds, malformed, unknown), and each companion choice of
// atl_target.cpp (the first three bytes of an atl seed are its options).
#include "tests/support/png_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gfx::encode_png;

// The stream is tested once, after the write: a file that could not be opened leaves the stream
// failed, the write then does nothing, and the same test catches both cases. An existing file is
// truncated first. A failure ends the whole program with status 1, leaving the seeds written so
// far in place.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Fills in a picture with made-up samples, so a seed only has to name its size, colour type, bit
// depth and interlacing. Palette pictures (type 3) come back without a palette; the caller must
// add one and mask the samples to indices it holds.
gfx::RawPicture recipe(int width, int height, int colour_type, int bit_depth, bool interlaced) {
    gfx::RawPicture s;
    s.width = width;
    s.height = height;
    s.colour_type = colour_type;
    s.bit_depth = bit_depth;
    s.interlaced = interlaced;
    // Samples per pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1
    // for grey (0) and palette (3).
    const int channels = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
    // Rows are rounded up to whole bytes, since pixels narrower than a byte are packed: 10 grey
    // pixels of 1 bit give (10 + 7) / 8 = 2 bytes, 5 palette pixels of 4 bits give (20 + 7) / 8 =
    // 3.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(channels * bit_depth) + 7) / 8;
    // The bytes run 11, 48, 85, 122 and so on, modulo 256. As 37 is odd, no value repeats within
    // 256 bytes, so misplaced samples show; the largest picture here, 9 x 9 RGB, has 243.
    for (std::size_t i = 0; i < row_bytes * static_cast<std::size_t>(height); ++i)
        s.samples.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return s;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> png_seeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    seeds.emplace_back("rgba8.png", encode_png(recipe(4, 3, 6, 8, false)));
    seeds.emplace_back("rgb8_interlaced.png", encode_png(recipe(9, 9, 2, 8, true)));
    gfx::RawPicture palette = recipe(5, 4, 3, 4, false);
    // Four RGB entries: black, red, green, blue. The alpha list below covers just the first two,
    // which PNG allows; the entries after it count as opaque.
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.palette_alpha = {0, 128};
    // Each byte holds two 4-bit indices, and the mask keeps both within 0 to 3, the palette's
    // range: the first sample, 0x0B, becomes 0x03, the indices 0 and 3.
    for (auto& b : palette.samples) b &= 0x33;
    seeds.emplace_back("palette4_trns.png", encode_png(palette));
    gfx::RawPicture palette8 = recipe(3, 3, 3, 8, true);
    palette8.palette = {10, 20, 30, 40, 50, 60};
    // One index per byte here and two palette entries, so only the lowest bit may stay.
    for (auto& b : palette8.samples) b &= 1;
    seeds.emplace_back("palette8_interlaced.png", encode_png(palette8));
    seeds.emplace_back("grey1.png", encode_png(recipe(10, 2, 0, 1, false)));
    seeds.emplace_back("grey16_interlaced.png", encode_png(recipe(3, 5, 0, 16, true)));
    seeds.emplace_back("grey_alpha8.png", encode_png(recipe(2, 2, 4, 8, false)));
    gfx::RawPicture keyed = recipe(2, 3, 2, 16, false);
    keyed.trns_key = {0x0B0B, 0x3030, 0x5555};
    seeds.emplace_back("rgb16_key.png", encode_png(keyed));
    return seeds;
}

// An atl seed: options byte, the tail companion's length, the description, the tail.
std::vector<std::uint8_t> atl_seed(std::uint8_t options, const std::string& description,
                                   const std::vector<std::uint8_t>& tail = {}) {
    // The length is stored low byte first and is written even when there is no tail, so the
    // description starts at byte 3 in every seed. Two bytes hold it, so a tail must stay below
    // 65536 bytes.
    std::vector<std::uint8_t> bytes = {options, static_cast<std::uint8_t>(tail.size() & 0xFF),
                                       static_cast<std::uint8_t>(tail.size() >> 8)};
    bytes.insert(bytes.end(), description.begin(), description.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Builds the descriptions first, then pairs each with an options byte; one description may serve
// several seeds. The first of each pair is the file name and must be unique within this list, or
// the later seed overwrites the earlier one.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> atl_seeds() {
    // CRLF line ends, with the frames of a group listed from last to first, so a reader cannot
    // rely on rows arriving in frame order. One width, 5.5, is not whole.
    const std::string sprites =
        "#sheets/sprites.atl\r\n"
        "#frames: 6\r\n"
        "#name, x, y, w, h, charW, parent, frame\r\n"
        "ship_3, 0, 0, 8, 6, 0, ship_1, 2\r\n"
        "ship_2, 8, 0, 8, 6, 0, ship_1, 1\r\n"
        "ship_1, 16, 0, 8, 6, 0, ship_1, 0\r\n"
        "shot, 24, 0, 2, 4, 0, shot, 0\r\n"
        "rock_2, 0, 6, 5.5, 5, 0, rock_1, 1\r\n"
        "rock_1, 6, 6, 5, 5, 0, rock_1, 0\r\n";
    std::string font = "#frames: 12\n#name, x, y, w, h, charW, parent, frame\n";
    // The glyphs stand side by side, 2 wide, and the charW column cycles through 0 to 3: i = 5
    // gives "glyph5, 10, 0, 2, 3, 1, font, 5".
    for (int i = 0; i < 12; ++i) {
        font += "glyph" + std::to_string(i) + ", " + std::to_string(i * 2) + ", 0, 2, 3, " + std::to_string(i % 4) +
                ", font, " + std::to_string(i) + "\n";
    }
    font += "glyph_x, 0, 3, 4, 4, 3, font, 12\n";  // beyond N: left out
    // One row stands before the count, two rows claim frame 3 of the same group, a bare carriage
    // return sits inside a row, one row has too few columns and one too many. The last line has no
    // line end, so reading must stop at the end of the text.
    const std::string odd =
        "a, 1, 1, 2, 2, 0, g, 3\n"
        "#frames: $5 entries\n"
        "  #not a comment, 0, 0, 1, 1, 0,  g, 0\n"
        "b, 0, 0, -3.5, 1e3, %101, g, -1\n"
        "c, 2,\r 2, 1, 1, 0, g, 3\n"
        "d,1,2\n"
        "e, 0, 0, 1, 1, 0, g, 1, extra, more";
    // The count line is there but no line of column names, and the count of 3 exceeds the single
    // row.
    const std::string no_header = "#frames:3\nx, 0, 0, 1, 1, 0, g, 0\n";
    // The three bytes are the UTF-8 byte order mark, so the "#" is not the first byte of the text.
    // A hex escape takes in all hex digits after it; it ends here only because "#" is not one.
    const std::string bom = "\xEF\xBB\xBF#frames: 2\nx, 0, 0, 1, 1, 0, g, 0\n";
    // An array rather than a string built from the literal, which would end at the first NUL.
    // sizeof counts the embedded NULs, and the 1 taken off below is the terminator the compiler
    // adds.
    const char nul_text[] = "#frames: 3\0x, 0, 0, 1, 1, 0, g, 0\0\0y, 1, 0, 1, 1, 0, g, 1";
    const std::string nul_lines(nul_text, sizeof nul_text - 1);
    const std::vector<std::uint8_t> tail_png = testing_support::encode_rgba_png(2, 2, std::vector<std::uint8_t>(16, 200));
    // Every key after the eighth column, valid, out of bounds, malformed and unknown.
    const std::string fielded =
        "#frames: 7\r\n"
        "walk_0, 0, 0, 3, 2, 5, walk, 0, src=1 2 5 6, pivot=2.5 6, ms=120\r\n"
        "walk_1, 0, 0, 3, 2, 5, walk, 1, src=1 2 5 6, pivot=2.5 6, ms=80, nine=1 1 1 1\r\n"
        "box, 3, 0, 4, 4, 4, box, 0, nine=1 1 2 0, pivot=-1.5 0.25\r\n"
        "far, 0, 2, 2, 2, 2, far, 0, src=70000 -1 2 2, pivot=1e9 nan, ms=0, nine=3 0 3 0\r\n"
        "odd, 0, 2, 2, 2, 2, odd, 0, src=0 0 2, pivot=1,2, ms=12ms, nine=, future=1, plain, =\r\n"
        "twice, 1, 2, 2, 2, 2, twice, 0, ms=10, ms=20, src=0 0 2 2, src=1 1 4 4\r\n"
        "glyph, 2, 2, 1, 1, 3, font, 0, pivot=0 1\r\n";

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // The low three bits of the options bytes below take each value from 0 to 7 at least once;
    // keep that when changing a seed, or a companion choice loses its start input. For example
    // 0x1A is choice 2 with bits 3 and 4 set, 0x2C is choice 4 with bits 3 and 5.
    seeds.emplace_back("sprites_gl.bin", atl_seed(0x11, sprites));
    seeds.emplace_back("sprites_sdl.bin", atl_seed(0x1A, sprites));
    seeds.emplace_back("font_proportional.bin", atl_seed(0x03, font));
    seeds.emplace_back("font_fixed.bin", atl_seed(0x2C, font));
    seeds.emplace_back("odd_rows.bin", atl_seed(0x15, odd));
    seeds.emplace_back("no_header.bin", atl_seed(0x01, no_header));
    seeds.emplace_back("bom.bin", atl_seed(0x02, bom));
    seeds.emplace_back("nul_lines.bin", atl_seed(0x04, nul_lines));
    // The only seed with a tail, and the only one with companion choice 6.
    seeds.emplace_back("tail_png.bin", atl_seed(0x16, sprites, tail_png));
    seeds.emplace_back("no_companion.bin", atl_seed(0x00, sprites));
    seeds.emplace_back("broken_companion.bin", atl_seed(0x07, sprites));
    seeds.emplace_back("fields_gl.bin", atl_seed(0x11, fielded));
    seeds.emplace_back("fields_sdl.bin", atl_seed(0x3A, fielded));
    return seeds;
}

// An atlastool_args seed: the chooser byte, then the arguments separated by NUL.
std::vector<std::uint8_t> args_seed(std::uint8_t chooser, const std::vector<std::string>& args) {
    std::vector<std::uint8_t> bytes = {chooser};
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The NUL goes between arguments, not after the last, so a trailing NUL means one more,
        // empty argument. The names seed below ends that way on purpose of its final "".
        if (i > 0) bytes.push_back(0);
        bytes.insert(bytes.end(), args[i].begin(), args[i].end());
    }
    return bytes;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> atlastool_args_seeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // Mixes the "--key value" and "--key=value" spellings, and ends with "--" so that a path
    // starting with a dash can follow.
    seeds.emplace_back("pack.bin", args_seed(0, {"-o", "art/sprites", "--padding", "2", "--extrude=1", "--max-size",
                                                 "2048", "--size", "64x32", "ships.png:32x16", "boss.png",
                                                 "ui/ok.png=button", "--", "-dash.png"}));
    seeds.emplace_back("pack_sizes.bin", args_seed(0, {"--size=tight", "--output=out", "a.png", "--size", "pow2"}));
    seeds.emplace_back("pack_bad.bin", args_seed(0, {"--padding", "-1", "--max-size", "99999999999", "x"}));
    seeds.emplace_back("font.bin", args_seed(1, {"-o", "art/sans", "--size", "16", "--name", "sans", "Sans.ttf"}));
    seeds.emplace_back("font_bad_name.bin", args_seed(1, {"--size=8", "-o", "x", "#font.ttf"}));
    // Besides the plain forms: a second "=", a zero width, a size without its height, an empty
    // path, an empty name, and leading zeros with a size-like text after the name.
    seeds.emplace_back("inputs.bin", args_seed(2, {"a.png", "dir/b.png:16x8", "c=d.png=name", "e.png:0x3", "f.png:3x",
                                                   ":4x4=n", "g.png=", "h.png:007x010=h:1x1"}));
    seeds.emplace_back("names.bin", args_seed(3, {"ship", " lead", "trail ", "a, b", "a,b", "#x", "tab\there", ""}));
    seeds.emplace_back("font_chars.bin", args_seed(1, {"-o", "x", "--size", "9", "--chars", "32-126,0xA0-0xFF",
                                                       "--uniform-cells", "Sans.ttf"}));
    // Values on both sides of the limits (31 and 32, 65535 and 65536), a reversed range, an empty
    // part between commas, a prefix without digits, a missing end, and a range of one value in
    // both letter cases.
    seeds.emplace_back("chars.bin", args_seed(4, {"32-126", "160-255,0x400-0x45F", "0x20", "65535", "65536", "31",
                                                  "50-40", "1,,2", "0x", "-5", "32-", "0XFFFF-0xffff"}));
    seeds.emplace_back("check.bin", args_seed(5, {"a.atl", "--", "-x.atl", "-"}));
    seeds.emplace_back("preview.bin", args_seed(6, {"-o", "p.png", "--scale=2", "--scale", "0", "a.atl"}));
    return seeds;
}

// An atlastool_check seed: the companion chooser, then the description.
std::vector<std::uint8_t> check_seed(std::uint8_t chooser, const std::string& description) {
    std::vector<std::uint8_t> bytes = {chooser};
    bytes.insert(bytes.end(), description.begin(), description.end());
    return bytes;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> atlastool_check_seeds() {
    // Squares of 8 placed 10 apart, which leaves a gap of 2 between neighbours.
    const std::string clean =
        "#frames: 4\n#name, x, y, w, h, charW, parent, frame\n"
        "a_1, 0, 0, 8, 8, 0, a, 1\na_0, 10, 0, 8, 8, 0, a, 0\nb, 20, 0, 8, 8, 0, b, 0\nc, 30, 0, 8, 8, 0, c, 0\n";
    // The two rows named "a" also share group and frame, and their rectangles overlap in a 4 x 4
    // area. Other lines vary the header's spelling, put a space before "#", give frame 5 against a
    // count of 3, or leave the group empty.
    const std::string faulty =
        "\xEF\xBB\xBF#frames: 3\n#Frames: 9\n# frames : 2\n"
        "a, 0, 0, 8, 8, 0, g, 0\na, 4, 4, 8, 8, 0, g, 0\n"
        " #b, 290, 190, 20, 20, x, g , 5\nc, 1, 2\n\nd, 0, 0, 0, 0, 0, , -1, more\n";
    // Edges meet without overlapping: l ends at x = 10, where r begins, while n starts half a unit
    // below l's bottom edge. A second, smaller count follows the rows.
    const std::string touching =
        "#frames: 3\nl, 0, 0, 10, 10, 0, g, 0\nr, 10, 0, 10, 10, 0, g, 1\nn, 0, 10.5, 10, 10, 0, g, 2\n"
        "#frames: 1\n";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // The choosers 0 to 3 all occur in this list, covering both bits that select the companion.
    seeds.emplace_back("clean.bin", check_seed(2, clean));
    seeds.emplace_back("faulty_wide.bin", check_seed(3, faulty));
    seeds.emplace_back("touching.bin", check_seed(2, touching));
    seeds.emplace_back("no_companion.bin", check_seed(0, clean));
    seeds.emplace_back("broken_companion.bin", check_seed(1, clean));
    const std::string fielded =
        "#frames: 4\n"
        "a_0, 0, 0, 3, 2, 5, a, 0, src=1 2 5 6, pivot=2.5 6, ms=120, nine=1 1 1 1\n"
        "a_1, 0, 0, 3, 2, 5, a, 1, src=1 2 5 6, ms=80\n"
        "b, 4, 4, 8, 8, 8, b, 0, src=0 0 4 4, pivot=99 -99, ms=0, nine=9 0 9 0, what=1, bare\n"
        "c, 20, 0, 4, 4, 4, c, 0, pivot=1 2 3, ms=1e3, src=1 1 4 4, pivot=0 0\n";
    seeds.emplace_back("fields.bin", check_seed(2, fielded));
    // Rectangles of several heights, a tall one reaching past the small ones beside it.
    const std::string heights =
        "#frames: 5\nt, 0, 0, 2, 30, 0, t, 0\ns_0, 3, 0, 1, 1, 0, s, 0\ns_1, 3, 2, 1, 1, 0, s, 1\n"
        "m, 1, 20, 4, 6, 0, m, 0\nf, 6, 0, 0.5, 0.25, 0, f, 0\n";
    // Taken by rising y, both s rectangles have ended (y = 1 and y = 3) before m starts at 20, but
    // t still runs to 30 and overlaps m between x = 1 and x = 2. A check that forgets t too early
    // misses that pair.
    seeds.emplace_back("heights.bin", check_seed(2, heights));
    return seeds;
}

// A page_index seed: the options byte (bit 0: load the set too), then the index.
std::vector<std::uint8_t> page_index_seed(std::uint8_t options, const std::string& index) {
    std::vector<std::uint8_t> bytes = {options};
    bytes.insert(bytes.end(), index.begin(), index.end());
    return bytes;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> page_index_seeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    seeds.emplace_back("two_pages.bin", page_index_seed(1, "#atlas pages: 2\r\na.atl\r\nb/c.atl\r\n"));
    // Differs from the seed above in line ends, and adds an empty line, a comment between the
    // paths and a last path without a line end.
    seeds.emplace_back("three_pages.bin", page_index_seed(1, "#atlas pages: 3\nd.atl\n\n# a comment\nb/c.atl\na.atl"));
    seeds.emplace_back("missing_page.bin", page_index_seed(1, "#atlas pages: 1\nnothere.atl\n"));
    // Options 0, so the index is only read, not loaded. The paths are a parent folder, an absolute
    // path, one with a backslash and one with an "incbin::" prefix.
    seeds.emplace_back("refused_paths.bin",
                       page_index_seed(0, "#atlas pages: 4\n../up.atl\n/abs.atl\nwin\\dows.atl\nincbin::x.atl\n"));
    seeds.emplace_back("bad_counts.bin", page_index_seed(0, "#atlas pages: 1025\na.atl\n"));
    seeds.emplace_back("too_many_lines.bin", page_index_seed(1, "#atlas pages: 1\na.atl\nb/c.atl\n"));
    seeds.emplace_back("not_an_index.bin", page_index_seed(1, "#frames: 1\na, 0, 0, 1, 1, 0, a, 0\n"));
    return seeds;
}

// A json_atlas seed: the picture's size byte, then the JSON text.
std::vector<std::uint8_t> json_seed(std::uint8_t size_byte, const std::string& text) {
    std::vector<std::uint8_t> bytes = {size_byte};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> json_atlas_seeds() {
    // Byte 0x12: a 7 x 4 picture.
    const std::string hash = R"({"frames": {
 "walk_0": {"frame": {"x": 0, "y": 0, "w": 3, "h": 2}, "rotated": false, "trimmed": true,
  "spriteSourceSize": {"x": 1, "y": 2, "w": 3, "h": 2}, "sourceSize": {"w": 5, "h": 6},
  "pivot": {"x": 0.5, "y": 1}, "duration": 120, "nineSlice": {"left": 1, "top": 1, "right": 2, "bottom": 0}},
 "walk/1.png": {"frame": {"x": 3, "y": 0, "w": 4, "h": 4}, "charWidth": 9, "unknown": [1, {"x": null}]},
 "gem": {"frame": {"x": 0, "y": 2, "w": 2, "h": 2}, "sourceSize": {"w": 2, "h": 2}}},
 "meta": {"image": "sheet.png", "size": {"w": 7, "h": 4}, "format": "RGBA8888", "scale": "1"}})";
    // Used with size byte 0x00, a 1 x 1 picture. The empty frame a_1 sits at x = 1, right on the
    // picture's edge, and at offset 3, 3 in a 3 x 3 source: 3 + 0 still fits.
    const std::string array = R"({"frames": [
 {"filename": "a_0", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
 {"filename": "a_1", "frame": {"x": 1, "y": 0, "w": 0, "h": 0}, "sourceSize": {"w": 3, "h": 3},
  "spriteSourceSize": {"x": 3, "y": 3}}],
 "meta": {"image": "a.png"}})";
    const std::string refused = R"({"frames": {"r": {"frame": {"x": 0, "y": 0, "w": 1.5, "h": -1}, "rotated": true,
 "pivot": {"x": 1e308, "y": "0"}, "duration": 0}, "w_1": {}, "w_01": {}, "#c_0": {}}, "meta": {"image": "../x.png"}})";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    // The frames reach the picture's edges exactly: "walk/1.png" ends at 3 + 4 = 7 and "gem" at 2
    // + 2 = 4, so a bounds test that is off by one shows.
    seeds.emplace_back("hash.bin", json_seed(0x12, hash));
    seeds.emplace_back("array.bin", json_seed(0x00, array));
    seeds.emplace_back("refused.bin", json_seed(0x55, refused));
    // Forty nested arrays, properly closed, to exercise the reader's handling of depth.
    seeds.emplace_back("deep.bin", json_seed(0x11, "{\"frames\": " + std::string(40, '[') + std::string(40, ']') + "}"));
    // In a raw literal the backslashes reach the JSON reader as they are, so it has to decode the
    // NUL, the surrogate pair and the line feed in the frame's name itself.
    seeds.emplace_back("escapes.bin", json_seed(0x11, R"({"frames": {"\u0000\ud83d\ude00\n_2": {"frame": {"x": 0,
 "y": 0, "w": 1, "h": 1}}}, "meta": {"image": "\u00e9.png"}})"));
    return seeds;
}

}  // namespace

// Nothing here depends on time or chance, so a second run builds the same seeds. Status 2 means
// wrong arguments, 1 a file that could not be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The braced list needs one common type, so each seed function must return the same kind of
    // vector; the folder names decay to const char* and may differ in length. The whole list is
    // built before the first folder is made.
    for (const auto& [folder, seeds] : {std::pair{"png", png_seeds()}, std::pair{"atl", atl_seeds()},
                                        std::pair{"atlastool_args", atlastool_args_seeds()},
                                        std::pair{"atlastool_check", atlastool_check_seeds()},
                                        std::pair{"page_index", page_index_seeds()},
                                        std::pair{"json_atlas", json_atlas_seeds()}}) {
        // Creates missing parents too and accepts a folder that exists. Files already in it are
        // not cleared, so a seed that was renamed or dropped stays until it is deleted by hand.
        std::filesystem::create_directories(root / folder);
        for (const auto& [name, bytes] : seeds) write_file(root / folder / name, bytes);
    }
    return 0;
}
