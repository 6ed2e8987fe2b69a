// make_art OUTDIR
//
// Draws the game's sprites and writes the separate images, the packed atlas
// image and its description into OUTDIR. The output is identical on every run.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "atlas.h"
#include "canvas.h"
#include "sprites.h"

namespace {

// The settings the committed files were made with: palette rows unfiltered, RGBA rows
// Paeth-filtered, zlib level 9.
constexpr gfx::PngOptions palette_png{9, gfx::PngRowFilter::none};
constexpr gfx::PngOptions rgba_png{9, gfx::PngRowFilter::paeth};

// Turns a failed write into an exception, which ends the run through the handler in main().
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    gfx::Error error;
    if (!gfx::write_file(path.string(), bytes, &error)) throw std::runtime_error(error.message());
}

// An empty buffer is taken as an encoding failure. Checking it before the write keeps an empty
// file from replacing a picture.
void write_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) throw std::runtime_error(path.string() + ": libpng cannot encode the picture");
    write_bytes(path, bytes);
}

// The drawing is the whole sheet, while cell_w and cell_h measure a single frame in it. The parent
// name goes to the atlas step, the file name only to the separate image.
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

// Draws everything first, then writes the separate images, and the atlas with its description
// last. An exception part way leaves the files already written in place.
void make_art(const std::filesystem::path& out_dir) {
    using namespace art;
    // Creates missing parent directories too; a directory that already exists is not an error.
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
    // The sheets keep pointers to elements of this vector. Without the reserve, a later push_back
    // could reallocate it and leave the earlier pointers dangling.
    loaded.reserve(palette_sprites.size());
    std::vector<SpriteSheet> sheets;
    for (const PaletteSprite& s : palette_sprites) {
        // Throws if the drawing breaks the palette rules, before this sprite's file is touched.
        const IndexedImage indexed = to_indexed(s.drawing, s.background);
        write_png(out_dir / s.file, gfx::encode_png(to_palette_picture(indexed), palette_png));
        loaded.push_back(to_rgba(indexed));
        sheets.push_back({s.parent, &loaded.back(), s.cell_w, s.cell_h});
    }
    // These need no palette round trip, so the sheet points straight at the drawing. The loop
    // variable must stay a reference: a copy would die at the end of each pass and leave the
    // pointer dangling.
    for (const RgbaSprite& s : rgba_sprites) {
        write_png(out_dir / s.file, gfx::encode_png(s.drawing.to_pixmap(), rgba_png));
        sheets.push_back({s.parent, &s.drawing, s.cell_w, s.cell_h});
    }

    // The sheets only borrow their canvases, so both loaded and rgba_sprites must still be alive
    // and unchanged here.
    write_png(out_dir / "atlone.png", gfx::encode_png(compose_atlas(sheets).to_pixmap(), rgba_png));
    const std::string description = atlas_description();
    write_bytes(out_dir / "atlone.atl", std::vector<std::uint8_t>(description.begin(), description.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        // argc can be 0, in which case argv[0] is null and must not be printed.
        std::fprintf(stderr, "usage: %s OUTDIR\n", argc > 0 ? argv[0] : "make_art");
        // Exit status 2 means wrong usage, 1 a failed run and 0 success.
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
