// Checks the sprite files drawn by make_art: that the generator reproduces the
// committed files exactly, that every file has the pixel format the game's
// loader expects, and that the atlas and its description agree with the
// separate images.
#include "tools/make_art/atlas.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two ways of testing meet here. The GeneratedFile tests run the generator as a separate program
// into a temporary folder and compare its files with those under kAssets. The format, frame and
// atlas tests read just the committed files, so their findings hold for the generator's output
// through that comparison. For them read_png loads the stored form, visible_pixels turns it into
// RGBA, and cell cuts out one frame, with kSprites giving the expected sizes and kEntries the
// places in the atlas.
const fs::path kAssets = ASSETS_DIR;

// A file that cannot be opened gives an empty vector and no error, so a caller has to check for
// emptiness itself.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- PNG reading, without libpng transforms, so the stored format is seen ----

struct Png {
    // Becomes true once the file has been read through to its end. While it is false the other
    // fields may be unset or partly filled.
    bool ok = false;
    int width = 0, height = 0, bit_depth = 0, colour_type = -1;
    std::vector<png_color> palette;
    bool has_trns = false;
    std::vector<png_byte> trns;
    std::vector<std::uint8_t> data;  // rows as stored, no padding
};

// Owns the two libpng structures and frees them on every way out of read_png. The order of the
// members matters: info is made from png, so png has to be initialised first. Either may be null
// if libpng could not allocate it.
struct PngReader {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Fills `out` from an open file and returns false on a libpng error. The caller owns `rows`
// because an error leaves by longjmp, which runs no destructors: a vector local to this function
// would not be freed properly.
bool read_into(PngReader& r, FILE* file, Png& out, std::vector<png_bytep>& rows) {
    // libpng jumps back to this point when a later call fails, so it must come before the first
    // read.
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, file);
    png_read_info(r.png, r.info);
    out.width = static_cast<int>(png_get_image_width(r.png, r.info));
    out.height = static_cast<int>(png_get_image_height(r.png, r.info));
    out.bit_depth = png_get_bit_depth(r.png, r.info);
    out.colour_type = png_get_color_type(r.png, r.info);
    png_colorp plte = nullptr;
    int plte_size = 0;
    if (png_get_PLTE(r.png, r.info, &plte, &plte_size)) out.palette.assign(plte, plte + plte_size);
    png_bytep trns = nullptr;
    int trns_size = 0;
    // The size of the alpha list may be smaller than the palette; visible_pixels deals with the
    // entries it leaves out.
    if (png_get_tRNS(r.png, r.info, &trns, &trns_size, nullptr)) {
        out.has_trns = true;
        // For an image without a palette tRNS holds a colour and no alpha list, and the pointer
        // stays null. has_trns still records that the chunk is there.
        if (trns) out.trns.assign(trns, trns + trns_size);
    }
    const std::size_t row_bytes = png_get_rowbytes(r.png, r.info);
    // The buffer gets its final size before the row pointers are taken, since resizing it later
    // could move the bytes and leave those pointers dangling.
    out.data.resize(row_bytes * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) rows.push_back(out.data.data() + row_bytes * static_cast<std::size_t>(y));
    png_read_image(r.png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data is reported as an error
    // too.
    png_read_end(r.png, nullptr);
    return true;
}

Png read_png(const fs::path& path) {
    Png out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    PngReader reader;
    std::vector<png_bytep> rows;
    // info is null when either structure could not be made, so this one test covers both and keeps
    // read_into from using a null png.
    if (reader.info) out.ok = read_into(reader, file, out, rows);
    std::fclose(file);
    return out;
}

// ---- What the loader sees: RGBA with the mask colour or tRNS applied ----

struct Px {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Px&) const = default;
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<Px> px;
    Px at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// Expects 8-bit samples, either palette indices at one byte a pixel or RGBA at four; the position
// arithmetic below depends on it. An image that was never opened has size 0 by 0 and gives an
// empty result.
Pixels visible_pixels(const Png& png) {
    Pixels out{png.width, png.height, {}};
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            Px p;
            if (png.colour_type == PNG_COLOR_TYPE_PALETTE) {
                const std::uint8_t index = png.data[static_cast<std::size_t>(y) * png.width + x];
                // at() throws for an index beyond the palette, which fails the test instead of
                // reading past the end.
                const png_color c = png.palette.at(index);
                p = {c.red, c.green, c.blue, 255};
                // A tRNS list may be shorter than the palette, and the entries after its end are
                // opaque: with a list of one alpha, index 0 takes that alpha and index 1 gets 255.
                // When a list exists, black is an ordinary colour.
                if (png.has_trns)
                    p.a = index < png.trns.size() ? png.trns[index] : 255;
                else if (c.red == 0 && c.green == 0 && c.blue == 0)
                    p.a = 0;  // black is the mask colour of images without alpha
            } else {
                // Pixel (2, 1) of an image 64 wide starts at byte (1 * 64 + 2) * 4 = 264.
                const std::uint8_t* q = &png.data[(static_cast<std::size_t>(y) * png.width + x) * 4];
                p = {q[0], q[1], q[2], q[3]};
            }
            out.px.push_back(p);
        }
    }
    return out;
}

// Equal as far as anyone can see: same alpha, and same colour where not transparent.
bool same_visible(Px a, Px b) { return a.a == b.a && (a.a == 0 || (a.r == b.r && a.g == b.g && a.b == b.b)); }

// ---- The required files ----

enum class Format { PaletteWithTrns, PaletteMaskedBlack, Rgba };

struct Sprite {
    const char* file;
    const char* group;  // atlas parent name
    int width, height;
    Format format;
    int cell_w, cell_h;
};

// The expected sheets, each a grid of equal cells with one frame to a cell. `group` must equal the
// parent name in the atlas table, because sprite_of_group finds the sheet by it. The cells number
// 3 + 8 + 1 + 3 + 1 + 4 + 1 = 21, the frame count the description has to state.
constexpr std::array<Sprite, 7> kSprites{{
    {"mother.helmet.png", "mother.helmet_2", 294, 78, Format::PaletteWithTrns, 98, 78},
    {"part.png", "part_2", 64, 512, Format::Rgba, 64, 64},
    {"testa.png", "testa", 64, 64, Format::Rgba, 64, 64},
    {"aliensc1.5.png", "aliensc1.5_2", 96, 16, Format::PaletteMaskedBlack, 32, 16},
    {"saucer.5.png", "saucer.5", 32, 14, Format::PaletteMaskedBlack, 32, 14},
    {"alienshots.5.png", "alienshots.5_2", 64, 8, Format::PaletteMaskedBlack, 16, 8},
    {"alienMGUN.5.png", "alienMGUN.5", 4, 12, Format::PaletteMaskedBlack, 4, 12},
}};

// Where each frame sits: the generator's own table. The rectangles themselves are pinned
// by the loader's tests of the committed atlone.atl, which the first test below ties
// byte for byte to what the generator writes.
using Entry = art::AtlasEntry;
constexpr const auto& kEntries = art::kAtlasEntries;

const Sprite& sprite_of_group(std::string_view group) {
    for (const Sprite& s : kSprites)
        if (group == s.group) return s;
    // A parent name without a sheet is an error in one of the two tables, so it ends the running
    // test.
    throw std::out_of_range("no sprite for " + std::string(group));
}

// Cell `index` of a sheet, counting left to right, then top to bottom.
Pixels cell(const Pixels& sheet, int cell_w, int cell_h, int index) {
    // part.png has 64 / 64 = 1 column, so its cell 3 starts at (0, 192). alienshots.5.png has 64 /
    // 16 = 4 columns, so its cell 2 starts at (32, 0).
    const int columns = sheet.width / cell_w;
    const int x0 = (index % columns) * cell_w, y0 = (index / columns) * cell_h;
    Pixels out{cell_w, cell_h, {}};
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x) out.px.push_back(sheet.at(x0 + x, y0 + y));
    return out;
}

int cell_count(const Sprite& s) { return (s.width / s.cell_w) * (s.height / s.cell_h); }

// ---- Running the generator ----

std::string quoted(const fs::path& path) {
    // The quotes keep a path with spaces together as one argument when the shell splits the
    // command.
    std::string out(1, '"');
    out += path.string();
    out += '"';
    return out;
}

// `args` goes to the shell as it is, so a path in it has to be passed through quoted() first,
// while plain words become separate arguments.
int run_make_art(const std::string& args) {
    std::string command = quoted(MAKE_ART_EXE);
    command += ' ';
    command += args;
    command += " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code must be extracted. Anything but
    // a normal exit becomes -1, so it cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the generator once for the whole suite and shares the result through static members,
// because GoogleTest makes a new fixture object for every test.
class GeneratedFile : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        out_dir_ = fs::temp_directory_path() / ("make_art_test_" + std::to_string(::getpid()));
        // An earlier process may have had the same id and left files behind, which could stand in
        // for files the generator failed to write.
        fs::remove_all(out_dir_);
        // The code is only stored here; each test asserts it, so a failed run shows up in every
        // one of them.
        exit_code_ = run_make_art(quoted(out_dir_));
    }
    static void TearDownTestSuite() { fs::remove_all(out_dir_); }

    static inline fs::path out_dir_;
    static inline int exit_code_ = -1;
};

TEST_P(GeneratedFile, MatchesTheCommittedFileByteForByte) {
    ASSERT_EQ(exit_code_, 0);
    const auto committed = read_bytes(kAssets / GetParam());
    const auto generated = read_bytes(out_dir_ / GetParam());
    // Two missing files would both read as empty and compare equal, so the committed one must have
    // content.
    ASSERT_FALSE(committed.empty()) << "missing " << (kAssets / GetParam());
    EXPECT_EQ(generated.size(), committed.size());
    // Comparing inside EXPECT_TRUE keeps the bytes out of the failure text, which gives the remedy
    // instead.
    EXPECT_TRUE(generated == committed) << GetParam() << " differs: run the art target and commit the result";
}

INSTANTIATE_TEST_SUITE_P(MakeArt, GeneratedFile,
                         ::testing::Values("mother.helmet.png", "part.png", "testa.png", "aliensc1.5.png",
                                           "saucer.5.png", "alienshots.5.png", "alienMGUN.5.png", "atlone.png",
                                           "atlone.atl"),
                         [](const auto& param_info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "atlone.png" becomes "atlone_png"
                             // and "atlone.atl" becomes "atlone_atl".
                             std::string name = param_info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(MakeArtCommandLine, FailsWithoutAnOutputFolder) {
    EXPECT_NE(run_make_art(""), 0);
    // Without quotes the shell passes this as two arguments, one more than the generator takes.
    EXPECT_NE(run_make_art("a b"), 0);
}

TEST(MakeArtCommandLine, FailsWhenTheOutputFolderCannotBeMade) {
    // An ordinary file stands where the parent folder would have to be. No folder can be made
    // below it, whatever rights the test runs with, which a write-protected folder would not
    // guarantee.
    const fs::path blocker = fs::temp_directory_path() / ("make_art_blocker_" + std::to_string(::getpid()));
    // The temporary stream is closed at the end of this statement, so the file is in place before
    // the generator starts.
    std::ofstream(blocker) << "a file, not a folder";
    EXPECT_NE(run_make_art(quoted(blocker / "out")), 0);
    fs::remove(blocker);
}

// ---- Pixel formats ----

TEST(MakeArtSprites, HaveTheirSizeAndPixelFormat) {
    for (const Sprite& s : kSprites) {
        SCOPED_TRACE(s.file);
        const Png png = read_png(kAssets / s.file);
        // Has to be an ASSERT: the checks below take the first palette entry and the first pixel,
        // which an unread image may not have.
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, s.width);
        EXPECT_EQ(png.height, s.height);
        EXPECT_EQ(png.bit_depth, 8);
        switch (s.format) {
            case Format::Rgba:
                EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
                EXPECT_FALSE(png.has_trns);
                break;
            case Format::PaletteWithTrns: {
                EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
                ASSERT_TRUE(png.has_trns);
                // One fully transparent index, all others opaque.
                int transparent = -1, clear_entries = 0;
                // Goes through the palette and not the tRNS list, so that entries beyond the
                // list's end are counted as opaque.
                for (std::size_t i = 0; i < png.palette.size(); ++i) {
                    const int alpha = i < png.trns.size() ? png.trns[i] : 255;
                    EXPECT_TRUE(alpha == 0 || alpha == 255) << "index " << i;
                    if (alpha == 0) ++clear_entries, transparent = static_cast<int>(i);
                }
                EXPECT_EQ(clear_entries, 1);
                // The top left pixel stands for the background. Had no clear entry been found,
                // `transparent` would still be -1, which no stored index equals.
                EXPECT_EQ(png.data.front(), transparent) << "background is not the transparent index";
                break;
            }
            case Format::PaletteMaskedBlack: {
                EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
                EXPECT_FALSE(png.has_trns);
                ASSERT_FALSE(png.palette.empty());
                const png_color c0 = png.palette[0];
                // The OR of the three channels is 0 only when each of them is 0.
                EXPECT_EQ(c0.red | c0.green | c0.blue, 0) << "index 0 is not black";
                // The mask goes by colour and not by index, so a second black entry would make
                // pixels vanish that were meant to be drawn.
                for (std::size_t i = 1; i < png.palette.size(); ++i) {
                    const png_color c = png.palette[i];
                    EXPECT_NE(c.red | c.green | c.blue, 0) << "index " << i << " is black too";
                }
                EXPECT_EQ(png.data.front(), 0) << "background is not black";
                break;
            }
        }
    }
    // The atlas is not in kSprites, so its format is checked separately.
    const Png atlas = read_png(kAssets / "atlone.png");
    ASSERT_TRUE(atlas.ok);
    EXPECT_EQ(atlas.width, 512);
    EXPECT_EQ(atlas.height, 512);
    EXPECT_EQ(atlas.bit_depth, 8);
    EXPECT_EQ(atlas.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
}

TEST(MakeArtSprites, EveryFrameIsDrawnAndDiffersFromTheOthers) {
    for (const Sprite& s : kSprites) {
        SCOPED_TRACE(s.file);
        const Png png = read_png(kAssets / s.file);
        ASSERT_TRUE(png.ok);
        const Pixels sheet = visible_pixels(png);
        std::vector<Pixels> frames;
        for (int f = 0; f < cell_count(s); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            frames.push_back(cell(sheet, s.cell_w, s.cell_h, f));
            int shown = 0;
            for (Px p : frames.back().px) shown += p.a > 0;
            // Multiplying avoids the rounding of a division: a 64 by 64 cell has 4096 pixels and
            // needs 410 drawn, a 4 by 12 cell has 48 and needs 5.
            EXPECT_GE(shown * 10, s.cell_w * s.cell_h) << "less than a tenth of the cell is drawn";
            // Comparing with the earlier frames alone covers each pair once. A difference hidden
            // under full transparency does not count, as nobody would see it.
            for (int g = 0; g < f; ++g) {
                bool differs = false;
                for (std::size_t i = 0; i < frames[f].px.size() && !differs; ++i)
                    differs = !same_visible(frames[f].px[i], frames[g].px[i]);
                EXPECT_TRUE(differs) << "same picture as frame " << g;
            }
        }
    }
}

TEST(MakeArtSprites, AlphaImagesHaveSoftEdgesInsideTheirCells) {
    for (const char* file : {"part.png", "testa.png"}) {
        SCOPED_TRACE(file);
        const Sprite& s = sprite_of_group(file == std::string("part.png") ? "part_2" : "testa");
        const Pixels sheet = visible_pixels(read_png(kAssets / file));
        // An image that could not be opened has width 0 and stops here, before cell() would read
        // pixels that do not exist.
        ASSERT_EQ(sheet.width, s.width);
        for (int f = 0; f < cell_count(s); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Pixels c = cell(sheet, s.cell_w, s.cell_h, f);
            int partial = 0;
            for (Px p : c.px) partial += p.a > 0 && p.a < 255;
            // Counts pixels that are neither clear nor opaque; a 64 wide cell needs at least 65 of
            // them.
            EXPECT_GT(partial, s.cell_w) << "edges are not blended with alpha";
            // Nothing touches the top or side edges, so no glow or hair is cut
            // off (the face's shoulders may meet the bottom edge).
            for (int i = 0; i < s.cell_w; ++i) EXPECT_EQ(c.at(i, 0).a, 0) << "top edge at " << i;
            // The side columns are checked down to the last row, so a drawing that meets the
            // bottom edge still has to leave both bottom corners clear.
            for (int j = 0; j < s.cell_h; ++j) {
                EXPECT_EQ(c.at(0, j).a, 0) << "left edge at " << j;
                EXPECT_EQ(c.at(s.cell_w - 1, j).a, 0) << "right edge at " << j;
            }
        }
    }
}

// ---- The atlas ----

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    // Splits at the full pair only, so a lone CR or LF stays inside its line, where the caller can
    // find it. "a\r\nb\r\n" and "a\r\nb" both give "a" and "b", so the caller must check the final
    // line end itself.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size()) lines.push_back(text.substr(start));  // an unterminated last line
    return lines;
}

TEST(MakeArtAtlasDescription, HasTheHeaderAndOneRowPerEntry) {
    const auto bytes = read_bytes(kAssets / "atlone.atl");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.size(), 1089u);
    // The subtraction in the next check would wrap around for a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is not ended";

    const auto lines = crlf_lines(text);
    // Three header lines and 21 rows. This is an ASSERT because the checks below index the lines
    // directly.
    ASSERT_EQ(lines.size(), 24u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in: " << line;
        EXPECT_FALSE(line.empty() || line.back() == ' ') << "blank or trailing space: '" << line << "'";
    }

    const std::string suffix = "nGFX/atlone.atl";
    EXPECT_EQ(lines[0].size(), 67u);
    EXPECT_EQ(lines[0].substr(0, 2), "#/");
    ASSERT_GE(lines[0].size(), suffix.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix);
    EXPECT_EQ(lines[0].find(' '), std::string::npos);
    EXPECT_EQ(lines[1], "#frames: 21");
    EXPECT_EQ(lines[2], "#name, x, y, w, h, charW, parent, frame");
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const Entry& e = kEntries[i];
        const std::string row = std::string(e.name) + ", " + std::to_string(e.x) + ", " + std::to_string(e.y) +
                                ", " + std::to_string(e.w) + ", " + std::to_string(e.h) + ", " +
                                std::to_string(e.char_w) + ", " + std::string(e.parent) + ", " + std::to_string(e.frame);
        EXPECT_EQ(lines[3 + i], row) << "entry " << i;
        // Frame f of group "name_N" is "name_<N + f>"; a group of one frame is its entry.
        const std::size_t cut = e.parent.rfind('_');
        // With parent "part_2", frame 0 is "part_2" itself and frame 3 is "part_" followed by 2 +
        // 3, "part_5". "saucer.5" has no underscore and is used whole, so no number is parsed from
        // it.
        const std::string want = e.frame == 0 || cut == std::string_view::npos
                                     ? std::string(e.parent)
                                     : std::string(e.parent.substr(0, cut + 1)) +
                                           std::to_string(std::stoi(std::string(e.parent.substr(cut + 1))) + e.frame);
        EXPECT_EQ(e.name, want) << "entry " << i;
    }
}

TEST(MakeArtAtlasImage, HoldsEachFrameAtItsRectangleAndNothingElse) {
    const Pixels atlas = visible_pixels(read_png(kAssets / "atlone.png"));
    ASSERT_EQ(atlas.width, 512);
    ASSERT_EQ(atlas.height, 512);

    std::map<std::string, Pixels> sheets;
    // Each sheet is decoded once and kept by group name, since several entries share a parent.
    for (const Sprite& s : kSprites) sheets[s.group] = visible_pixels(read_png(kAssets / s.file));

    // Marks the atlas pixels that belong to some entry; the scan at the end examines the rest.
    std::vector<bool> covered(512 * 512, false);
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        const Sprite& s = sprite_of_group(e.parent);
        // Equal sizes keep the loops below inside the cell that was cut out.
        ASSERT_EQ(s.cell_w, e.w);
        ASSERT_EQ(s.cell_h, e.h);
        const Pixels frame = cell(sheets.at(std::string(e.parent)), s.cell_w, s.cell_h, e.frame);
        int mismatches = 0;
        for (int y = 0; y < e.h; ++y) {
            for (int x = 0; x < e.w; ++x) {
                covered[static_cast<std::size_t>(e.y + y) * 512 + e.x + x] = true;
                // Colours under full transparency may differ between sheet and atlas. Every
                // mismatch is counted, but only the first three are reported singly, so a
                // misplaced frame does not flood the output.
                if (!same_visible(atlas.at(e.x + x, e.y + y), frame.at(x, y)) && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") differs from cell " << e.frame << " of "
                                  << s.file;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // Stricter than the comparison inside the entries: a pixel here must be zero in all four
    // channels, so a colour left under zero alpha counts as stray too.
    int stray = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (!covered[static_cast<std::size_t>(y) * 512 + x] && !(atlas.at(x, y) == Px{}) && ++stray <= 3)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") outside every entry is not (0,0,0,0)";
    EXPECT_EQ(stray, 0);
}

}  // namespace
