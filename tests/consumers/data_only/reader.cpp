// An outside program that reads an atlas without drawing anything: the description
// with its names and groups, and the companion picture's pixels. It links
// atlimage::data (or pkg-config atlimage-data) alone, so neither SDL, OpenGL nor
// FreeType is linked into it; tests/consumers/run checks that.
//   reader ATLAS.atl    prints what it found; exit status 0 when it is the benchmark's atlas
#include <atlimage/atl_format.h>
#include <atlimage/platform/png_loader.h>
#include <atlimage/platform/stream.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader ATLAS.atl\n");
        return 2;
    }
    gfx::Error why;
    const auto description = atlas::read_description(argv[1], &why);
    if (!description) {
        std::fprintf(stderr, "reader: %s\n", why.message().c_str());
        return 1;
    }
    const gfx::Pixmap picture = gfx::load_png(gfx::strip_extension(argv[1]) + ".png", &why);
    if (picture.empty()) {
        std::fprintf(stderr, "reader: %s\n", why.message().c_str());
        return 1;
    }
    const auto walk = description->groups.find("part_2");
    std::printf("reader: %zu entries in %zu groups, picture %dx%d, part_2 has %zu frames\n",
                description->entries.size(), description->groups.size(), picture.width, picture.height,
                walk == description->groups.end() ? std::size_t{0} : walk->second.size());
    const bool expected = description->entries.size() == 21 && description->groups.size() == 7 &&
                          walk != description->groups.end() && walk->second.size() == 8;
    return expected ? 0 : 1;
}
