// Premultiplied atlases on the real back-ends, read back by pixels: a sprite with a
// transparent border, turned, scaled and linearly filtered, shows no dark fringe when its
// atlas is premultiplied (no bleeding needed), and matches the straight-alpha atlas with
// bleeding within one level per channel. The straight atlas without bleeding shows the
// fringe, so the comparison can see one. Skips a back-end that cannot open here.
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int screen = 96;
constexpr int side = 16;

enum class Texels { straight_black, straight_bled, premultiplied };

// A 16 x 16 picture: a yellow disc with a soft edge, in a transparent border whose
// colour is black (no bleeding), the disc's own yellow (bled), or 0 (premultiplied).
std::vector<std::uint8_t> disc(Texels texels) {
    std::vector<std::uint8_t> rgba(side * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - 8.0, y + 0.5 - 8.0);
            const int alpha = static_cast<int>(std::lround(std::clamp((6.0 - d) * 128.0, 0.0, 255.0)));
            auto* p = &rgba[static_cast<std::size_t>(y * side + x) * 4];
            p[3] = static_cast<std::uint8_t>(alpha);
            const int r = 255, g = 220;
            if (texels == Texels::premultiplied) {
                p[0] = static_cast<std::uint8_t>((r * alpha + 127) / 255);
                p[1] = static_cast<std::uint8_t>((g * alpha + 127) / 255);
            } else if (alpha > 0 || texels == Texels::straight_bled) {
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
            }
        }
    }
    return rgba;
}

std::shared_ptr<atlas::TAtl> load(Texels texels) {
    const char* names[] = {"black", "bled", "premultiplied"};
    const std::string base = std::string("premultest/") + names[static_cast<int>(texels)];
    static bool registered[3] = {};
    if (!registered[static_cast<int>(texels)]) {
        registered[static_cast<int>(texels)] = true;
        atl_test::register_block(base + ".png", atl_test::rgba_png(side, side, disc(texels)));
        std::string description = "#frames: 1\n";
        if (texels == Texels::premultiplied) description += "#alpha: premultiplied\n";
        description += "disc, 0, 0, 16, 16, 16, disc, 0\n";
        atl_test::register_block(base + ".atl", description);
    }
    return atlas::TAtl::Load("incbin::" + base + ".atl", -1);
}

using BackendFactory = gfx::BackendOpener;

// The disc drawn turned and scaled, through the state and with its own transform, on
// blue; faded too, so that vertex alpha meets premultiplied colours.
std::vector<std::uint8_t> draw(const std::shared_ptr<atlas::TAtl>& atl) {
    gfx::clear_screen();
    auto image = atlas::TAtlImage::Create(atl, "disc");
    gfx::set_transform(27, 2.6f, 2.6f);
    image->Draw(30.3f, 30.6f, 0);
    gfx::set_transform(0, 1, 1);
    gfx::DrawParams params;
    params.x = 66.4f;
    params.y = 64.2f;
    params.scale_x = 1.7f;
    params.scale_y = 2.2f;
    params.rotation = -40;
    params.alpha = 0.6f;
    image->Draw(0, params);
    return gfx::read_pixels(0, 0, screen, screen);
}

struct Difference {
    int largest = 0;
    int over_one = 0;  // channel values more than one level apart
};

Difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const int off = std::abs(a[i] - b[i]);
        d.largest = std::max(d.largest, off);
        d.over_one += off > 1;
    }
    return d;
}

class PremultipliedOnScreen : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { gfx::close_display(); }
};

TEST_P(PremultipliedOnScreen, NoDarkFringeAndTheSamePictureAsBleeding) {
    const std::string name = GetParam();
    const BackendFactory make = name == "OpenGL" ? BackendFactory(gfx::make_gl_window_backend)
                                                 : BackendFactory(gfx::make_sdl_window_backend);
    gfx::select_backend(make);
    if (!gfx::open_display(screen, screen)) GTEST_SKIP() << "no " << name << " display here";
    gfx::set_clear_colour(0, 0, 255);

    const auto black = load(Texels::straight_black);
    const auto bled = load(Texels::straight_bled);
    const auto premultiplied = load(Texels::premultiplied);
    ASSERT_TRUE(black && bled && premultiplied);
    ASSERT_TRUE(premultiplied->image->premultiplied());
    const auto with_black = draw(black);
    const auto with_bleeding = draw(bled);
    const auto with_premultiplied = draw(premultiplied);
    ASSERT_EQ(with_black.size(), static_cast<std::size_t>(screen * screen * 4));

    const Difference fringe = compare(with_black, with_bleeding);
    const Difference premultiplied_off = compare(with_premultiplied, with_bleeding);
    std::cout << name << ": straight alpha without bleeding differs by up to " << fringe.largest
              << " levels (the dark fringe); premultiplied by up to " << premultiplied_off.largest << " ("
              << premultiplied_off.over_one << " of " << screen * screen * 3 << " values by more than one)\n";
    EXPECT_GT(fringe.largest, 20);
    // Colours rounded to 8 bits once more in the premultiplied texels can put a rare value
    // at a soft edge a second level off; everything else is within one level.
    EXPECT_LE(premultiplied_off.largest, 2);
    EXPECT_LE(premultiplied_off.over_one, screen * screen * 3 / 1000);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, PremultipliedOnScreen, ::testing::Values("OpenGL", "SdlRenderer"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
