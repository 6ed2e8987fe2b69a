// Hostile inputs to the atlas reader and the PNG loader: each must give its expected
// result (no atlas, an empty or a partial atlas, nothing drawn) without crashing,
// hanging or allocating much more than the input's size.
//
// Allocation is measured by the counting operator new and delete of
// tests/support/heap_counter.cpp: every container and string of the library goes
// through them. libpng's own buffers (malloc) are not counted; they are bounded by the
// image's row size, which the loader's size limit bounds in turn.
#include "atlimage/atl.h"
#include "atlimage/atl_image.h"
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/png_loader.h"
#include "tests/support/recording_backend.h"
#include "tests/support/heap_counter.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_view_literals;

// ---- hostile PNGs --------------------------------------------------------------------

using gfx::encode_png;

void append_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void append_chunk(std::string& out, const char* type, const std::string& data) {
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    append_be32(out, static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A PNG whose header claims `width` by `height` RGBA pixels, followed by a deflate
// stream of 1 MiB of zeros: a well-formed start of a decompression bomb.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    append_be32(header, width);
    append_be32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filter 0, no interlace
    append_chunk(png, "IHDR", header);
    const std::vector<Bytef> zeros(1 << 20, 0);
    uLongf packed_size = compressBound(static_cast<uLong>(zeros.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
    packed.resize(packed_size);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", "");
    return png;
}

std::string as_string(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// An 8 by 8 picture of the given kind.
std::string png_of(int colour_type, int bit_depth, bool interlaced) {
    gfx::RawPicture recipe;
    recipe.width = 8;
    recipe.height = 8;
    recipe.colour_type = colour_type;
    recipe.bit_depth = bit_depth;
    recipe.interlaced = interlaced;
    recipe.samples.assign(8 * 8 * 8, 0x5A);  // enough for every kind; the writer takes what it needs
    return as_string(encode_png(recipe));
}

// A valid 8 by 8 PNG with an sPLT chunk after its header that claims 973 MB and ends
// with the file: libpng allocates what such a chunk claims unless it skips the chunk.
std::string png_with_huge_chunk() {
    const std::string whole = png_of(6, 8, false);
    std::string png = whole.substr(0, 8 + 25);  // signature and IHDR
    append_be32(png, 0x3A00E81Du);
    png += "sPLT";
    png += std::string(64, '\x01');
    return png;
}

enum class Companion {
    rgba, missing, truncated, not_png, zero_size, sixteen_bit, grey, interlaced, bomb, too_many_pixels, huge_chunk
};

std::string companion_bytes(Companion companion) {
    switch (companion) {
        case Companion::rgba: return png_of(6, 8, false);
        case Companion::missing: return {};
        case Companion::truncated: {
            const std::string whole = png_of(6, 8, false);
            return whole.substr(0, whole.size() / 2);
        }
        case Companion::not_png: return "GIF89a\x08\x00\x08\x00 not a PNG at all";
        case Companion::zero_size: return png_claiming(0, 0);
        case Companion::sixteen_bit: return png_of(6, 16, false);
        case Companion::grey: return png_of(0, 8, false);
        case Companion::interlaced: return png_of(6, 8, true);
        case Companion::bomb: return png_claiming(100000, 100000);
        case Companion::too_many_pixels: return png_claiming(gfx::max_png_side, gfx::max_png_side);
        case Companion::huge_chunk: return png_with_huge_chunk();
    }
    return {};
}

// ---- hostile descriptions ------------------------------------------------------------

// Registered blocks are views: their bytes are kept here for the whole run.
void register_block(const std::string& name, std::string bytes) {
    static std::deque<std::string> kept;
    kept.push_back(std::move(bytes));
    gfx::register_embedded_file(name, reinterpret_cast<const unsigned char*>(kept.back().data()), kept.back().size());
}

std::string garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string with_nul_between_bytes(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string rows(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text.append("e").append(n).append(", ").append(n).append(", 0, 1, 1, 0, g, ").append(n).append("\n");
    }
    return text;
}

// "name=e0,e1;" for every group, in key order.
std::string describe_groups(const atlas::TAtl& atl) {
    std::string text;
    for (const auto& [name, frames] : atl.groups) {
        text.append(name).append("=");
        for (std::size_t i = 0; i < frames->size(); ++i) text.append(i ? "," : "").append(std::to_string((*frames)[i]));
        text.append(";");
    }
    return text;
}

constexpr std::size_t mib = 1 << 20;
// What any load may hold besides the input-proportional part: the decoded 8 by 8
// picture, the atlas and image objects, a few small strings.
constexpr std::size_t small_allowance = 64 * 1024;
// The per-entry arrays that a crafted count may make a short description allocate:
// atl.h lets them reach 65536 entries (7 arrays of 4 bytes) whatever its size.
constexpr std::size_t count_floor_allowance = 65536 * 7 * 4 + small_allowance;
// The frame lists' fixed allowance (atl.h): 16 * 65536 slots of 4 bytes, 4 MiB.
constexpr std::size_t frame_list_allowance = atlas::frame_slot_allowance * 4 + small_allowance;
// What atl.h promises for any description of S bytes: within 100 * S + 6 MiB.
constexpr std::size_t bound_factor = 100;
constexpr std::size_t bound_allowance = 6 * mib;

struct HostileCase {
    const char* label;
    std::string description;
    Companion companion = Companion::rgba;
    // Expected: whether Load gives an atlas, its entry count and its groups (nullopt:
    // anything the rows make).
    bool loads = true;
    std::size_t entries = 0;
    std::optional<std::string> groups = "";
    // Peak allocation allowed: `factor` times the input's size (description and PNG)
    // plus `allowance`.
    std::size_t factor = 4;
    std::size_t allowance = small_allowance;
};

// "f0", "f1", ...
std::string font_name(int g) {
    std::string name = "f";
    name += std::to_string(g);
    return name;
}

// `groups` groups of two rows each, frames 0 and `far`, named "f0", "f1", ...
std::string sparse_fonts(int groups, std::int64_t far) {
    std::string text = "#frames: " + std::to_string(2 * groups) + "\n";
    for (int g = 0; g < groups; ++g) {
        const std::string name = font_name(g);
        text.append("a, 0, 0, 1, 1, 1, ").append(name).append(", 0\n");
        text.append("b, 0, 0, 1, 1, 1, ").append(name).append(", ").append(std::to_string(far)).append("\n");
    }
    return text;
}

// What describe_groups gives for sparse_fonts(groups, far): "f0=0,0,...,0,1;f1=2,...".
std::string sparse_fonts_groups(int groups, int far) {
    std::vector<std::string> names;
    for (int g = 0; g < groups; ++g) names.push_back(font_name(g));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        const int g = std::stoi(name.substr(1));
        text.append(name).append("=").append(std::to_string(2 * g));
        for (int f = 1; f < far; ++f) text.append(",0");
        text.append(",").append(std::to_string(2 * g + 1)).append(";");
    }
    return text;
}

// Rows with one new group each, every one naming frame `far`: the most frame-list
// memory a description of its size can ask for.
std::string far_groups(int groups, std::int64_t far) {
    std::string text = "#frames: " + std::to_string(groups) + "\n";
    for (int g = 0; g < groups; ++g)
        text.append(", , , , , , ").append(std::to_string(g)).append(", ").append(std::to_string(far)).append("\n");
    return text;
}

std::vector<HostileCase> hostile_cases() {
    const char nul_lines[] = "#frames: 3\0a, 0, 0, 2, 2, 0, g, 0\0\0b, 2, 0, 2, 2, 0, g, 1";
    const std::string two_rows = "#frames: 2\na, 0, 0, 4, 4, 0, g, 0\nb, 4, 0, 4, 4, 0, g, 1\n";
    const std::string ten_mib(10 * mib, 'x');
    std::vector<HostileCase> cases = {
        {"empty file", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"byte-order mark hides the header", "\xEF\xBB\xBF" + two_rows},
        {"binary garbage", garbage(64 * 1024, 7)},
        {"binary garbage after a header", "#frames: 4\n" + garbage(4096, 11), Companion::rgba, true, 4, std::nullopt},
        {"NUL bytes only", std::string(64 * 1024, '\0')},
        {"NUL bytes as line ends", std::string(nul_lines, sizeof nul_lines - 1),
         Companion::rgba, true, 3, "=1;g=0,2;"},
        {"NUL between every byte", with_nul_between_bytes(two_rows)},
        {"10 MB single line", ten_mib},
        {"10 MB single row with a 10 MB group name", "#frames: 1\na, 1, 2, 3, 4, 5, " + ten_mib + ", 0",
         Companion::rgba, true, 1, std::nullopt},
        {"10 MB of separators", "#frames: 1\n" + [] {
             std::string s;
             for (std::size_t i = 0; i < 5 * mib; ++i) s += ", ";
             return s;
         }(),
         Companion::rgba, true, 1, "=0;"},
        {"#frames: -5", "#frames: -5\n" + rows(3)},
        {"#frames: 2147483647", "#frames: 2147483647\n" + rows(2), Companion::rgba, true, 65536, "g=0,1;", 4,
         count_floor_allowance},
        {"#frames: $FFFFFFFF", "#frames: $FFFFFFFF\n" + rows(3)},
        {"#frames: 4294967297 wraps to 1", "#frames: 4294967297\n" + rows(3), Companion::rgba, true, 1, "g=0;"},
        {"negative frame numbers", "#frames: 4\na, 0, 0, 1, 1, 0, g, -1\nb, 0, 0, 1, 1, 0, g, -2147483648\n"
                                   "c, 0, 0, 1, 1, 0, g, 0\nd, 0, 0, 1, 1, 0, h, $FFFFFFFF\n",
         Companion::rgba, true, 4, "g=2;"},
        {"huge frame numbers", "#frames: 4\na, 0, 0, 1, 1, 0, g, 2147483647\nb, 0, 0, 1, 1, 0, h, 100000000\n"
                               "c, 0, 0, 1, 1, 0, g, 1\nd, 0, 0, 1, 1, 0, k, 4294967295\n",
         Companion::rgba, true, 4, "g=0,2;"},
        {"more rows than N", "#frames: 2\n" + rows(5), Companion::rgba, true, 2, "g=0,1;"},
        {"sixteen fonts with frames 0 and 65503", sparse_fonts(16, 65503), Companion::rgba, true, 32,
         sparse_fonts_groups(16, 65503), 4, frame_list_allowance},
        {"seventeen fonts with frames 0 and 65503", sparse_fonts(17, 65503), Companion::rgba, true, 34, std::nullopt,
         4, frame_list_allowance},
        {"4000 groups each naming frame 65535", far_groups(4000, 65535), Companion::rgba, true, 4000, std::nullopt,
         bound_factor, bound_allowance},
        {"4000 groups each naming frame 999", far_groups(4000, 999), Companion::rgba, true, 4000, std::nullopt,
         bound_factor, bound_allowance},
        {"100000 rows with every field", "#frames: 100000\n" + [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "a, 0, 0, 1, 1, 0, g, 0, src=0 0 9 9, pivot=4 4, ms=1, nine=1 1 1 1\n";
             return s;
         }(),
         Companion::rgba, true, 100000, "g=99999;", bound_factor, bound_allowance},
        {"fields that ask for far more than the file", "#frames: 2\na, 0, 0, 1, 1, 0, g, 0, src=0 0 65536 65536, "
                                                      "nine=0 0 65536 65536, pivot=1e38 0\nb, 0, 0, 1, 1, 0, g, 1, "
                                                      "src=2147483647 0 1 1, ms=2147483647\n",
         Companion::rgba, true, 2, "g=0,1;"},
        {"300000 empty rows", "#frames: 300000\n" + std::string(300000, '\n'), Companion::rgba, true, 300000,
         "=299999;", bound_factor, bound_allowance},
        {"companion PNG missing", two_rows, Companion::missing, false},
        {"companion PNG truncated", two_rows, Companion::truncated, false},
        {"companion is not a PNG", two_rows, Companion::not_png, false},
        {"companion PNG of 0 by 0", two_rows, Companion::zero_size, false},
        {"companion PNG of 16 bits", two_rows, Companion::sixteen_bit, true, 2, "g=0,1;"},
        {"companion PNG in grey", two_rows, Companion::grey, true, 2, "g=0,1;"},
        {"companion PNG interlaced", two_rows, Companion::interlaced, true, 2, "g=0,1;"},
        {"companion PNG claims 100000 by 100000", two_rows, Companion::bomb, false},
        {"companion PNG within the side limit, over the pixel limit", two_rows, Companion::too_many_pixels, false},
        {"companion PNG with a chunk that claims 973 MB", two_rows, Companion::huge_chunk, false},
    };
    return cases;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<gfx::RecordingBackend>();
        backend_ = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        ASSERT_TRUE(gfx::open_display(64, 64));
    }
    void TearDown() override { gfx::close_display(); }

    gfx::RecordingBackend* backend_ = nullptr;
};

TEST_F(HostileInput, DescriptionsAndCompanionsGiveTheirExpectedResult) {
    int serial = 0;
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.label);
        const std::string base = "hostile/case" + std::to_string(++serial);
        const std::string png = companion_bytes(c.companion);
        register_block(base + ".atl", c.description);
        if (c.companion != Companion::missing) register_block(base + ".png", png);

        std::shared_ptr<atlas::TAtl> atl;
        std::size_t peak = 0;
        {
            const testing_support::HeapWatch watch;
            atl = atlas::TAtl::Load("incbin::" + base + ".atl", -1);
            peak = watch.peak();
        }
        EXPECT_LE(peak, c.factor * (c.description.size() + png.size()) + c.allowance);

        EXPECT_EQ(atl != nullptr, c.loads);
        if (!atl || !c.loads) continue;
        EXPECT_EQ(atl->widths.size(), c.entries);
        for (const auto* table : {&atl->heights, &atl->charWidths}) EXPECT_EQ(table->size(), c.entries);
        for (const auto* table : {&atl->u0, &atl->v0, &atl->u1, &atl->v1}) EXPECT_EQ(table->size(), c.entries);
        if (c.groups) {
            EXPECT_EQ(describe_groups(*atl), *c.groups);
        }
        // Whatever the PNG's kind, the atlas image holds the picture as 8-bit RGBA.
        ASSERT_TRUE(atl->image);
        EXPECT_EQ(atl->image->picture().rgba.size(),
                  static_cast<std::size_t>(atl->image->picture().width * atl->image->picture().height) * 4);

        // Entries and frames just outside the tables draw nothing.
        backend_->quads.clear();
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(atl->widths.size(), INT32_MAX));
        atl->DrawEntry(0.0f, 0.0f, -1, 0.0f, 0.0f);
        atl->DrawEntry(0.0f, 0.0f, n, 0.0f, 0.0f);
        for (const auto& group : atl->groups) {
            const auto image = atlas::TAtlImage::Create(atl, group.first);
            image->Draw(0.0f, 0.0f, image->lastFrame + 1);
            image->Draw(0.0f, 0.0f, -1);
        }
        EXPECT_TRUE(backend_->quads.empty());
    }
}

// Descriptions that cannot be opened, named in every way that names nothing readable.
TEST_F(HostileInput, UrlsThatNameNothingReadableGiveNoAtlas) {
    register_block("hostile/known.atl", "#frames: 1\na, 0, 0, 1, 1, 0, g, 0\n");
    register_block("hostile/known.png", companion_bytes(Companion::rgba));

    const auto folder = std::filesystem::temp_directory_path() / ("hostile_input_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "sheet.png");  // a folder where the companion should be
    std::filesystem::create_directories(folder / "folder.atl");
    std::ofstream(folder / "sheet.atl") << "#frames: 1\na, 0, 0, 1, 1, 0, g, 0\n";

    const std::string urls[] = {
        "incbin::",
        "incbin::hostile/unknown.atl",
        "incbin::hostile/known",             // a prefix of a registered name
        "incbin::hostile/known.atl.extra",   // a registered name with more after it
        "incbin::HOSTILE/KNOWN.ATL",         // names compare exactly
        "incbin::hostile/known.atl\n",
        "incbin:hostile/known.atl",          // not the prefix: a missing file
        (folder / "missing.atl").string(),
        (folder / "folder.atl").string(),    // a folder, not a file
        (folder / "sheet.atl").string(),     // its companion is a folder
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const testing_support::HeapWatch watch;
        EXPECT_EQ(atlas::TAtl::Load(url, -1), nullptr);
        EXPECT_LE(watch.peak(), small_allowance);
    }
    EXPECT_NE(atlas::TAtl::Load("incbin::hostile/known.atl", -1), nullptr) << "the control case must load";
    std::filesystem::remove_all(folder);
}

// The PNGs above straight into the decoder: refused ones allocate no pixel memory
// (and, under AddressSanitizer, nothing large with malloc: allocation_limit.cpp).
TEST(HostilePng, OversizedClaimsAreRefusedBeforeAllocating) {
    const std::pair<const char*, Companion> kinds[] = {
        {"100000 by 100000", Companion::bomb},
        {"max_png_side by max_png_side", Companion::too_many_pixels},
        {"0 by 0", Companion::zero_size},
        {"a chunk that claims 973 MB", Companion::huge_chunk},
    };
    for (const auto& [label, kind] : kinds) {
        SCOPED_TRACE(label);
        const std::string png = companion_bytes(kind);
        const testing_support::HeapWatch watch;
        const gfx::Pixmap picture =
            gfx::decode_png({reinterpret_cast<const unsigned char*>(png.data()), png.size()});
        EXPECT_TRUE(picture.empty());
        EXPECT_LE(watch.peak(), small_allowance);
    }
}

// Calls that a caller should not make, on a well-formed atlas: none may draw or read
// outside the tables. The in-range rows show that the same calls do draw.
TEST_F(HostileInput, OutOfRangeDrawingCallsDrawNothing) {
    register_block("hostile/font.atl",
                   "#frames: 3\nspace, 0, 0, 4, 6, 3, font, 0\nbang, 4, 0, 2, 6, 2, font, 1\n"
                   "quote, 0, 0, 3, 6, 3, font, 2\n");
    register_block("hostile/font.png", companion_bytes(Companion::rgba));
    const auto atl = atlas::TAtl::Load("incbin::hostile/font.atl", -1);
    ASSERT_NE(atl, nullptr);
    const auto font = atlas::TAtlImage::Create(atl, "font");
    ASSERT_EQ(font->lastFrame, 2);
    const auto nothing = atlas::TAtlImage::Create(atl, "no such group");
    atlas::TAtlImage unset;
    constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

    struct Call {
        const char* label;
        std::function<void()> call;
        std::size_t quads;
    };
    const Call calls[] = {
        {"DrawEntry 0 (in range)", [&] { atl->DrawEntry(0, 0, 0, 0, 0); }, 1},
        {"DrawEntry N - 1 (in range)", [&] { atl->DrawEntry(0, 0, 2, 0, 0); }, 1},
        {"DrawEntry -1", [&] { atl->DrawEntry(0, 0, -1, 0, 0); }, 0},
        {"DrawEntry N", [&] { atl->DrawEntry(0, 0, 3, 0, 0); }, 0},
        {"DrawEntry INT_MIN", [&] { atl->DrawEntry(0, 0, int_min, 0, 0); }, 0},
        {"DrawEntry INT_MAX", [&] { atl->DrawEntry(0, 0, int_max, 0, 0); }, 0},
        {"Draw lastFrame (in range)", [&] { font->Draw(0, 0, 2); }, 1},
        {"Draw lastFrame + 1", [&] { font->Draw(0, 0, 3); }, 0},
        {"Draw -1", [&] { font->Draw(0, 0, -1); }, 0},
        {"Draw INT_MIN", [&] { font->Draw(0, 0, int_min); }, 0},
        {"Draw INT_MAX", [&] { font->Draw(0, 0, int_max); }, 0},
        {"DrawText glyph range (in range)", [&] { font->DrawText(u" !\""sv, 0, 0, 0, 0); }, 3},
        {"DrawText code 0", [&] { font->DrawText(std::u16string(1, u'\0'), 0, 0, 0, 0); }, 0},
        {"DrawText code 13", [&] { font->DrawText(u"\r"sv, 0, 0, 0, 1); }, 0},
        {"DrawText code 31", [&] { font->DrawText(u"\x1F"sv, 0, 0, 0, 0); }, 0},
        {"DrawText first code past the glyphs", [&] { font->DrawText(u"#"sv, 0, 0, 0, 0); }, 0},
        {"DrawText code 0xFFFF", [&] { font->DrawText(u"\xFFFF"sv, 0, 0, 0, 1); }, 0},
        {"DrawText mixed, only the glyphs draw", [&] { font->DrawText(u"\r!\x1F#\n!\xFFFF"sv, 0, 0, 1, 0); }, 2},
        {"Draw on a group without frames", [&] { nothing->Draw(0, 0, 0); }, 0},
        {"DrawText on a group without frames", [&] { nothing->DrawText(u" !\n"sv, 0, 0, 0, 0); }, 0},
        {"Draw on an image never created", [&] { unset.Draw(0, 0, 0); }, 0},
        {"DrawText on an image never created", [&] { unset.DrawText(u" !"sv, 0, 0, 0, 0); }, 0},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.label);
        backend_->quads.clear();
        c.call();
        EXPECT_EQ(backend_->quads.size(), c.quads);
    }

    // Measures skip what they cannot draw: no advance, no gap, no line height.
    struct Measure {
        const char* label;
        std::int32_t width;  // TextWidth with gap 1, proportional
        std::int32_t height;
        std::int32_t expected_width;
        std::int32_t expected_height;
    };
    const Measure measures[] = {
        {"glyphs only", font->TextWidth(u" !"sv, 1, 0), font->TextHeight(u" !"sv), (3 + 1) + (2 + 1), 6},
        {"codes outside the glyphs add nothing", font->TextWidth(u"\0 \r!\x1F#\xFFFF"sv, 1, 0),
         font->TextHeight(u"\r\x1F"sv), (3 + 1) + (2 + 1), 6},
        {"group without frames", nothing->TextWidth(u" !"sv, 1, 0), nothing->TextHeight(u" \n!"sv), 0, 0},
        {"image never created", unset.TextWidth(u" !"sv, 1, 1), unset.TextHeight(u"\n"sv), 0, 0},
    };
    for (const Measure& m : measures) {
        SCOPED_TRACE(m.label);
        EXPECT_EQ(m.width, m.expected_width);
        EXPECT_EQ(m.height, m.expected_height);
    }

    atl->ReleaseImage();
    backend_->quads.clear();
    atl->DrawEntry(0, 0, 0, 0, 0);
    font->Draw(0, 0, 0);
    EXPECT_TRUE(backend_->quads.empty()) << "an atlas without image draws nothing";
}

}  // namespace
