// make_art OUTDIR
//
// Draws the game's sprites and writes the separate images, the packed atlas
// image and its description into OUTDIR. The output is identical on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "atlas.h"
#include "canvas.h"
#include "png_out.h"
#include "sprites.h"

namespace {

struct PaletteSprite {
    const char* file;
    const char* parent;
    art::Canvas drawing;
    art::Background background;
    int cell_w, cell_h;
};

struct RgbaSprite {
    const char* file;
    const char* parent;
    art::Canvas drawing;
    int cell_w, cell_h;
};

void make_art(const std::filesystem::path& out_dir) {
    using namespace art;
    std::filesystem::create_directories(out_dir);

    std::vector<PaletteSprite> palette_sprites;
    palette_sprites.push_back({"mother.helmet.png", "mother.helmet_2", draw_mothership_sheet(),
                               Background::TransparentIndex, kMotherCellW, kMotherCellH});
    palette_sprites.push_back({"aliensc1.5.png", "aliensc1.5_2", draw_alien_sheet(), Background::MaskBlack,
                               kAlienCellW, kAlienCellH});
    palette_sprites.push_back({"saucer.5.png", "saucer.5", draw_saucer(), Background::MaskBlack, kSaucerW, kSaucerH});
    palette_sprites.push_back({"alienshots.5.png", "alienshots.5_2", draw_alien_shot_sheet(), Background::MaskBlack,
                               kShotCellW, kShotCellH});
    palette_sprites.push_back({"alienMGUN.5.png", "alienMGUN.5", draw_gun_bullet(), Background::MaskBlack, kBulletW,
                               kBulletH});

    std::vector<RgbaSprite> rgba_sprites;
    rgba_sprites.push_back({"part.png", "part_2", draw_particle_sheet(), kParticleCell, kParticleCell});
    rgba_sprites.push_back({"testa.png", "testa", draw_face(), kFaceSize, kFaceSize});

    // The atlas is built from what the loader will see in each file, so the
    // palette images go through their indexed form first.
    std::vector<Canvas> loaded;
    loaded.reserve(palette_sprites.size());
    std::vector<SpriteSheet> sheets;
    for (const PaletteSprite& s : palette_sprites) {
        const IndexedImage indexed = to_indexed(s.drawing, s.background);
        write_file(out_dir / s.file, encode_png(indexed));
        loaded.push_back(to_rgba(indexed));
        sheets.push_back({s.parent, &loaded.back(), s.cell_w, s.cell_h});
    }
    for (const RgbaSprite& s : rgba_sprites) {
        write_file(out_dir / s.file, encode_png(s.drawing));
        sheets.push_back({s.parent, &s.drawing, s.cell_w, s.cell_h});
    }

    write_file(out_dir / "atlone.png", encode_png(compose_atlas(sheets)));
    const std::string description = atlas_description();
    write_file(out_dir / "atlone.atl", std::vector<std::uint8_t>(description.begin(), description.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argc > 0 ? argv[0] : "make_art");
        return 2;
    }
    try {
        make_art(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
