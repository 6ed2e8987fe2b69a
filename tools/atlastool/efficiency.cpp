// Measures how much of the atlas texture the packer fills.
//
// Makes 50 sprites of mixed sizes from a fixed seed (small bullets and icons, medium
// ships, a few large pieces, some wide or tall), packs them with the options given
// below, and prints the packing efficiency: the sum of the entries' areas over the
// area of the power-of-two texture the library makes for the atlas.
//
//   atlastool_efficiency [--seed N] [--count N] [--seeds N]
//
// It prints one set in detail and the mean over several seeds.
#include "tools/atlastool/packer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
};

// "texture": entry area over the power-of-two texture; "packed": over the area the
// entries span (the --size tight picture), which shows the packer itself.
struct Efficiency {
    int width, height;  // of the power-of-two texture
    double texture, packed;
};

Efficiency measure(const std::vector<atlastool::Group>& sprites, const Setting& setting) {
    atlastool::PackOptions options;
    options.padding = setting.padding;
    options.extrude = setting.extrude;
    const auto atlas = atlastool::pack_groups(sprites, options);
    options.size_mode = atlastool::SizeMode::tight;
    const auto tight = atlastool::pack_groups(sprites, options);
    const double texture = atlastool::packing_efficiency(atlas);
    const double used = texture * static_cast<double>(atlas.image.width) * atlas.image.height;
    return {atlas.image.width, atlas.image.height, texture,
            used / (static_cast<double>(tight.image.width) * tight.image.height)};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    int count = 50;
    int seeds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seeds") == 0) seeds = std::atoi(argv[i + 1]);
    }
    if (count < 1 || seeds < 1) {
        std::fprintf(stderr, "usage: %s [--seed N] [--count N] [--seeds N]\n", argv[0]);
        return 2;
    }

    const Setting settings[] = {{"padding 0", 0, 0}, {"padding 1 (default)", 1, 0}, {"padding 1, extrude 2", 1, 2}};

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
