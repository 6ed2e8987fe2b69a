// Trimmed atlases on the real back-ends, read back by pixels: pictures with transparent
// borders packed whole and packed trimmed (with their src fields) draw the same pixels,
// rotated, scaled, mid-handled, about any handle and as glyphs of a font. Needs a
// display (runs under Xvfb); skips a back-end that cannot open one here.
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int screen = 160;
constexpr int picture_w = 24, picture_h = 20, pictures = 3;
constexpr int atlas_w = 128, atlas_h = 32;

struct Rgba {
    std::vector<std::uint8_t> bytes;
    int width, height;
    std::uint8_t* at(int x, int y) { return &bytes[static_cast<std::size_t>(y * width + x) * 4]; }
};

// Picture k: a soft-edged ellipse in a colour gradient, off centre, so that its
// transparent borders differ on every side and from picture to picture.
Rgba picture(int k) {
    Rgba p{std::vector<std::uint8_t>(picture_w * picture_h * 4, 0), picture_w, picture_h};
    const double cx = 9.0 + 3.0 * k, cy = 8.0 + k, rx = 5.0 + k, ry = 4.0 + 0.5 * k;
    for (int y = 0; y < picture_h; ++y) {
        for (int x = 0; x < picture_w; ++x) {
            const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
            const double alpha = std::clamp((1.15 - d) * 4.0, 0.0, 1.0);
            if (alpha <= 0) continue;
            std::uint8_t* px = p.at(x, y);
            px[0] = static_cast<std::uint8_t>(60 + 60 * k + 4 * x);
            px[1] = static_cast<std::uint8_t>(220 - 9 * y);
            px[2] = static_cast<std::uint8_t>(90 + 40 * k);
            px[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return p;
}

struct Box {
    int x, y, w, h;
};

// The pixels with alpha above 0, grown by one pixel (clamped to the picture): what the
// packer keeps, so that filtering at the edge reads the same texels.
Box trim_box(Rgba& p) {
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y)[3] > 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    x0 = std::max(x0 - 1, 0);
    y0 = std::max(y0 - 1, 0);
    x1 = std::min(x1 + 1, p.width - 1);
    y1 = std::min(y1 + 1, p.height - 1);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void blit(Rgba& to, int tx, int ty, Rgba& from, const Box& box) {
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) std::copy_n(from.at(box.x + x, box.y + y), 4, to.at(tx + x, ty + y));
}

// Registers the two atlases of the same three pictures: "whole" with every picture
// whole, "trimmed" with every picture cut to trim_box and placed elsewhere. Each has a
// group "sprite" and a font "font" whose codes 33.. are the pictures and whose space
// (frame 0) is a fully transparent picture: whole, or trimmed to one pixel.
void register_atlases() {
    static const bool registered = [] {
        Rgba whole{std::vector<std::uint8_t>(atlas_w * atlas_h * 4, 0), atlas_w, atlas_h};
        Rgba trimmed = whole;
        std::string whole_rows, trimmed_rows;
        int tx = 1;
        for (int k = 0; k < pictures; ++k) {
            Rgba p = picture(k);
            blit(whole, 26 * k, 2 + k, p, {0, 0, picture_w, picture_h});
            const Box box = trim_box(p);
            const int ty = 9 - k;
            blit(trimmed, tx, ty, p, box);
            const std::string k_text = std::to_string(k), next = std::to_string(k + 1);
            const std::string whole_rect = std::to_string(26 * k) + ", " + std::to_string(2 + k) + ", 24, 20, 20";
            const std::string trimmed_rect = std::to_string(tx) + ", " + std::to_string(ty) + ", " +
                                             std::to_string(box.w) + ", " + std::to_string(box.h) + ", 20";
            const std::string src = ", src=" + std::to_string(box.x) + " " + std::to_string(box.y) + " 24 20";
            whole_rows += "p" + k_text + ", " + whole_rect + ", sprite, " + k_text + "\n";
            whole_rows += "g" + k_text + ", " + whole_rect + ", font, " + next + "\n";
            trimmed_rows += "p" + k_text + ", " + trimmed_rect + ", sprite, " + k_text + src + "\n";
            trimmed_rows += "g" + k_text + ", " + trimmed_rect + ", font, " + next + src + "\n";
            tx += box.w + 2;
        }
        whole_rows += "space, 100, 4, 24, 20, 12, font, 0\n";
        trimmed_rows += "space, 120, 28, 1, 1, 12, font, 0, src=0 0 24 20\n";
        const std::string header = "#frames: " + std::to_string(2 * pictures + 1) + "\n";
        atl_test::register_block("trimtest/whole.png", atl_test::rgba_png(atlas_w, atlas_h, whole.bytes));
        atl_test::register_block("trimtest/whole.atl", header + whole_rows);
        atl_test::register_block("trimtest/trimmed.png", atl_test::rgba_png(atlas_w, atlas_h, trimmed.bytes));
        atl_test::register_block("trimtest/trimmed.atl", header + trimmed_rows);
        return true;
    }();
    (void)registered;
}

using BackendFactory = gfx::BackendOpener;

bool open_on(const BackendFactory& make) {
    gfx::select_backend(make);
    if (!gfx::open_display(screen, screen)) return false;
    gfx::set_clear_colour(30, 40, 50);
    return true;
}

// Draws the scene from `atl` on a cleared screen and reads it back.
std::vector<std::uint8_t> draw_scene(const std::shared_ptr<atlas::TAtl>& atl) {
    gfx::clear_screen();
    auto sprite = atlas::TAtlImage::Create(atl, "sprite");
    auto font = atlas::TAtlImage::Create(atl, "font");
    // Mid-handled frames, turned and scaled.
    gfx::set_transform(30, 1.5f, 1.5f);
    for (int k = 0; k < pictures; ++k) sprite->Draw(30.0f + 45.0f * static_cast<float>(k), 30.4f, k);
    // Any handle, scaled unevenly, mirrored.
    gfx::set_transform(-60, -0.8f, 1.3f);
    for (int k = 0; k < pictures; ++k)
        atl->DrawEntry(30.0f + 45.0f * static_cast<float>(k), 75.0f, atl->groups.at("sprite")->at(k), 5, 17);
    // Upright at whole pixels, top-left handle.
    gfx::set_transform(0, 1, 1);
    sprite->midHandle = 0;
    for (int k = 0; k < pictures; ++k) sprite->Draw(10.0f + 30.0f * static_cast<float>(k), 100.0f, k);
    // Text: glyph cells and advances of the whole pictures.
    font->midHandle = 0;
    font->DrawText(u"! \"#", 8.0f, 130.0f, 1.0f, 0);
    gfx::set_transform(0, 1, 1);
    return gfx::read_pixels(0, 0, screen, screen);
}

struct Difference {
    int largest = 0;
    int pixels = 0;       // pixels that differ at all
    int drawn = 0;        // pixels that are not the clear colour in the whole scene
};

Difference compare(const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& trimmed) {
    Difference d;
    for (std::size_t i = 0; i + 3 < whole.size(); i += 4) {
        int pixel = 0;
        for (std::size_t c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(whole[i + c] - trimmed[i + c]));
        d.largest = std::max(d.largest, pixel);
        d.pixels += pixel > 0;
        d.drawn += whole[i] != 30 || whole[i + 1] != 40 || whole[i + 2] != 50;
    }
    return d;
}

class TrimmedOnScreen : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { gfx::close_display(); }
};

TEST_P(TrimmedOnScreen, DrawsTheSamePixelsAsTheWholePictures) {
    const std::string name = GetParam();
    const BackendFactory make = name == "OpenGL" ? BackendFactory(gfx::make_gl_window_backend)
                                                 : BackendFactory(gfx::make_sdl_window_backend);
    if (!open_on(make)) GTEST_SKIP() << "no " << name << " display here";
    register_atlases();
    const auto whole = atlas::TAtl::Load("incbin::trimtest/whole.atl", -1);
    const auto trimmed = atlas::TAtl::Load("incbin::trimtest/trimmed.atl", -1);
    ASSERT_TRUE(whole && trimmed);
    ASSERT_FALSE(trimmed->extras.empty());
    EXPECT_EQ(trimmed->widths, whole->widths);
    EXPECT_EQ(trimmed->heights, whole->heights);
    auto whole_font = atlas::TAtlImage::Create(whole, "font");
    auto trimmed_font = atlas::TAtlImage::Create(trimmed, "font");
    EXPECT_EQ(trimmed_font->TextWidth(u"! \"#", 1, 0), whole_font->TextWidth(u"! \"#", 1, 0));
    EXPECT_EQ(trimmed_font->TextHeight(u"!\n#"), whole_font->TextHeight(u"!\n#"));

    const auto a = draw_scene(whole);
    const auto b = draw_scene(trimmed);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(screen * screen * 4));
    ASSERT_EQ(b.size(), a.size());
    const Difference d = compare(a, b);
    // ATLAS_TEST_PICTURES=folder keeps both scenes as PNG files, to look at.
    if (const char* folder = std::getenv("ATLAS_TEST_PICTURES")) {
        for (const auto& [label, pixels] : {std::pair{"whole", &a}, std::pair{"trimmed", &b}}) {
            const auto png = testing_support::encode_rgba_png(screen, screen, *pixels);
            std::ofstream(std::string(folder) + "/trim_" + name + "_" + label + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }
    std::cout << name << ": " << d.drawn << " pixels drawn, " << d.pixels << " differ, by at most " << d.largest
              << " levels\n";
    EXPECT_GT(d.drawn, 2000);  // the scene really drew something
    EXPECT_LE(d.largest, 1);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, TrimmedOnScreen, ::testing::Values("OpenGL", "SdlRenderer"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
