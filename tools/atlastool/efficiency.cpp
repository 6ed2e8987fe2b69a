// Measures how much of the atlas texture the packer fills.
//
// Makes 50 sprites of mixed sizes from a fixed seed (small bullets and icons, medium
// ships, a few large pieces, some wide or tall), packs them with the options given
// below and with each packer (MaxRects, the default, and the skyline), and prints the
// packing efficiency: the sum of the entries' areas over the area of the power-of-two
// texture the library makes for the atlas.
//
//   atlastool_efficiency [--seed N] [--count N] [--seeds N]
//   atlastool_efficiency --inputs INPUT...     (pack's inputs: a real sprite set)
//   atlastool_efficiency --write DIR [--seed N] [--count N]
//                                              (the generated set as PNG files, each
//                                               framed by a transparent margin, for
//                                               comparing packers that read files)
//
// It prints one set in detail and the mean over several seeds.
#include "tools/atlastool/packer.h"
#include "tools/atlastool/png_writer.h"
#include "tools/atlastool/inputs.h"
#include "tools/atlastool/tool_error.h"

#include <chrono>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// splitmix64: a fixed sequence on every platform, unlike the standard distributions.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1)); }
};

std::vector<atlastool::Group> make_sprites(std::uint64_t seed, int count) {
    Random random{seed};
    std::vector<atlastool::Group> groups;
    for (int i = 0; i < count; ++i) {
        int w = 0;
        int h = 0;
        const int kind = random.between(0, 9);
        if (kind < 4) {  // bullets, icons
            w = random.between(4, 24);
            h = random.between(4, 24);
        } else if (kind < 8) {  // ships, characters
            w = random.between(24, 96);
            h = random.between(24, 96);
        } else if (kind < 9) {  // large pieces
            w = random.between(96, 200);
            h = random.between(64, 160);
        } else {  // strips
            const bool wide = random.between(0, 1) == 1;
            w = wide ? random.between(100, 240) : random.between(8, 24);
            h = wide ? random.between(8, 24) : random.between(100, 240);
        }
        atlastool::Frame frame;
        frame.pixels.width = w;
        frame.pixels.height = h;
        frame.pixels.has_alpha = true;
        frame.pixels.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
        frame.char_width = w;
        groups.push_back({"sprite" + std::to_string(i), "generated", {std::move(frame)}});
    }
    return groups;
}

struct Setting {
    const char* label;
    int padding, extrude;
    atlastool::PackerKind packer;
};

// "texture": entry area over the power-of-two texture; "packed": over the smallest bin
// of the texture's width that the packer fills (its height found by halving), which
// shows the packer itself whatever power of two it lands on.
struct Efficiency {
    int width, height;  // of the power-of-two texture
    double texture, packed;
    double seconds;     // of one pack at the power-of-two size
};

bool fits(const std::vector<atlastool::Group>& sprites, atlastool::PackOptions options, int width, int height) {
    options.size_mode = atlastool::SizeMode::fixed;
    options.fixed_width = width;
    options.fixed_height = height;
    try {
        atlastool::pack_groups(sprites, options);
        return true;
    } catch (const atlastool::ToolError&) {  // DoesNotFit, or one picture taller than the bin
        return false;
    }
}

Efficiency measure(const std::vector<atlastool::Group>& sprites, const Setting& setting, bool trim = false) {
    atlastool::PackOptions options;
    options.padding = setting.padding;
    options.extrude = setting.extrude;
    options.packer = setting.packer;
    options.trim = trim;
    options.dedup = trim;
    const auto start = std::chrono::steady_clock::now();
    const auto atlas = atlastool::pack_groups(sprites, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double texture = atlastool::packing_efficiency(atlas);
    const double used = texture * static_cast<double>(atlas.image.width) * atlas.image.height;
    int fitting = atlas.image.height;
    int failing = 0;
    while (fitting - failing > 1) {
        const int middle = failing + (fitting - failing) / 2;
        (fits(sprites, options, atlas.image.width, middle) ? fitting : failing) = middle;
    }
    return {atlas.image.width, atlas.image.height, texture,
            used / (static_cast<double>(atlas.image.width) * fitting), seconds};
}

// `atlastool_efficiency --inputs INPUT...`: the same measures on pictures read as
// `atlastool pack` reads them (trimmed and shared as pack does), for real sprite sets.
int measure_inputs(int argc, char** argv, int first) {
    std::vector<atlastool::SheetInput> inputs;
    for (int i = first; i < argc; ++i) inputs.push_back(atlastool::parse_sheet_input(argv[i]));
    const auto groups = atlastool::load_inputs(inputs, std::int64_t{1} << 30);
    std::size_t frames = 0;
    for (const auto& g : groups) frames += g.frames.size();
    std::printf("%zu frames in %zu groups, trimmed, identical pictures once, padding 1\n", frames, groups.size());
    std::printf("  %-10s %-10s %-9s %-8s %s\n", "packer", "texture", "texture%", "packed%", "seconds");
    for (const auto packer : {atlastool::PackerKind::skyline, atlastool::PackerKind::maxrects}) {
        const Setting s{packer == atlastool::PackerKind::skyline ? "skyline" : "maxrects", 1, 0, packer};
        const Efficiency e = measure(groups, s, true);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", e.width, e.height);
        std::printf("  %-10s %-10s %-9.1f %-8.1f %.3f\n", s.label, size, e.texture * 100.0, e.packed * 100.0,
                    e.seconds);
    }
    return 0;
}

// Writes the generated sprites as DIR/sprite<i>x.png (names that end in no number, so
// pack keeps each a group of its own), each inside a transparent margin of 0 to 15
// pixels per side that trimming takes off again.
int write_set(const char* folder, std::uint64_t seed, int count) {
    std::filesystem::create_directories(folder);
    Random random{seed ^ 0x5eedull};
    for (const auto& group : make_sprites(seed, count)) {
        const gfx::Pixmap& sprite = group.frames.front().pixels;
        const int left = random.between(0, 15), top = random.between(0, 15);
        gfx::Pixmap framed;
        framed.width = sprite.width + left + random.between(0, 15);
        framed.height = sprite.height + top + random.between(0, 15);
        framed.has_alpha = true;
        framed.rgba.assign(static_cast<std::size_t>(framed.width) * static_cast<std::size_t>(framed.height) * 4, 0);
        const auto shade = static_cast<std::uint8_t>(random.between(40, 250));
        for (int y = 0; y < sprite.height; ++y)
            for (int x = 0; x < sprite.width; ++x) {
                std::uint8_t* at = &framed.rgba[(static_cast<std::size_t>(top + y) * static_cast<std::size_t>(framed.width) +
                                                 static_cast<std::size_t>(left + x)) * 4];
                at[0] = shade;
                at[1] = static_cast<std::uint8_t>(x * 5);
                at[2] = static_cast<std::uint8_t>(y * 3);
                at[3] = 255;
            }
        const auto bytes = atlastool::encode_tool_png(framed);
        std::ofstream out(std::string(folder) + "/" + group.name + "x.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write the set\n", folder);
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    int count = 50;
    int seeds = 20;
    if (argc > 1 && std::strcmp(argv[1], "--inputs") == 0) {
        try {
            return measure_inputs(argc, argv, 2);
        } catch (const atlastool::ToolError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 2;
        }
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seeds") == 0) seeds = std::atoi(argv[i + 1]);
    }
    if (argc > 2 && std::strcmp(argv[1], "--write") == 0) return write_set(argv[2], seed, std::max(count, 1));
    if (count < 1 || seeds < 1) {
        std::fprintf(stderr, "usage: %s [--seed N] [--count N] [--seeds N]\n", argv[0]);
        return 2;
    }

    using atlastool::PackerKind;
    const Setting settings[] = {
        {"skyline, padding 0", 0, 0, PackerKind::skyline},
        {"maxrects, padding 0", 0, 0, PackerKind::maxrects},
        {"skyline, padding 1", 1, 0, PackerKind::skyline},
        {"maxrects, padding 1", 1, 0, PackerKind::maxrects},
        {"skyline, pad 1, ext 2", 1, 2, PackerKind::skyline},
        {"maxrects, pad 1, ext 2", 1, 2, PackerKind::maxrects},
    };

    std::printf("%d sprites of mixed sizes\n\n", count);
    std::printf("seed %llu:\n", static_cast<unsigned long long>(seed));
    std::printf("  %-24s %-10s %-9s %s\n", "options", "texture", "texture%", "packed%");
    const auto sprites = make_sprites(seed, count);
    for (const Setting& s : settings) {
        const Efficiency e = measure(sprites, s);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", e.width, e.height);
        std::printf("  %-24s %-10s %-9.1f %.1f\n", s.label, size, e.texture * 100.0, e.packed * 100.0);
    }

    std::printf("\nmean over seeds 1 to %d:\n", seeds);
    std::printf("  %-24s %-9s %s\n", "options", "texture%", "packed%");
    for (const Setting& s : settings) {
        double texture_sum = 0;
        double packed_sum = 0;
        for (int k = 1; k <= seeds; ++k) {
            const Efficiency e = measure(make_sprites(static_cast<std::uint64_t>(k), count), s);
            texture_sum += e.texture;
            packed_sum += e.packed;
        }
        std::printf("  %-24s %-9.1f %.1f\n", s.label, texture_sum / seeds * 100.0, packed_sum / seeds * 100.0);
    }
    return 0;
}
