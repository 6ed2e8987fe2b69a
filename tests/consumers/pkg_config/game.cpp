// An outside program built with nothing but pkg-config:
//   c++ -std=c++20 game.cpp $(pkg-config --cflags --libs atlimage)
// Run from assets/nGFX: it loads atlone.atl from the working folder.
#include <atlimage/atl.h>

#include <cstdio>

int main() {
    gfx::Error why;
    const auto atl = atlas::TAtl::Load("atlone.atl", -1, &why);
    if (!atl) {
        std::fprintf(stderr, "pkg_config_game: %s\n", why.message().c_str());
        return 1;
    }
    std::printf("pkg_config_game: %zu entries, image %dx%d\n", atl->widths.size(), atl->Pixels()->width,
                atl->Pixels()->height);
    return atl->widths.size() == 21 ? 0 : 1;
}
