// Atlas drawing on the real back-ends, read back by pixels. Needs a display (runs under
// Xvfb); skips when a back-end is not available or cannot open one.
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace {

// Width and height of both the window and the area read back, so Screen can use it as its row
// length.
constexpr int screen = 128;

// The channels are int so that the difference of two can be negative when compared.
struct Rgb {
    int r, g, b;
};
constexpr Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// A 64 x 16 atlas of four solid 16 x 16 squares: red, green, blue, white.
std::shared_ptr<atlas::TAtl> load_squares() {
    // A static initialiser runs once, so the blocks are registered a single time however many
    // tests call this. The atlas itself is loaded anew on each call.
    static const bool registered = [] {
        const Rgb colours[] = {red, green, blue, white};
        std::vector<std::uint8_t> rgba(64 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 64; ++x) {
                auto* px = &rgba[static_cast<std::size_t>(y * 64 + x) * 4];
                // Integer division picks the square: x = 15 gives 0, red, and x = 16 gives 1,
                // green.
                const Rgb& c = colours[x / 16];
                px[0] = static_cast<std::uint8_t>(c.r);
                px[1] = static_cast<std::uint8_t>(c.g);
                px[2] = static_cast<std::uint8_t>(c.b);
                px[3] = 255;
            }
        }
        atl_test::register_block("gltest/squares.png", atl_test::rgba_png(64, 16, rgba));
        // Entries are numbered by row, so DrawEntry knows red, green, blue and white as 0 to 3. In
        // the font group the frame is the character code less 32: 'A' is 65 and finds frame 33,
        // red, and 'B' finds frame 34, green.
        atl_test::register_block("gltest/squares.atl",
                                 "#frames: 4\n"
                                 "red, 0, 0, 16, 16, 16, font, 33\n"
                                 "green, 16, 0, 16, 16, 16, font, 34\n"
                                 "blue, 32, 0, 16, 16, 16, blue, 0\n"
                                 "white, 48, 0, 16, 16, 16, font, 0\n");
        return true;
    }();
    (void)registered;
    return atlas::TAtl::Load("incbin::gltest/squares.atl", -1);
}

using BackendFactory = gfx::BackendOpener;

// Selects a back-end and opens a cleared display; false when that is not possible here.
bool open_on(const BackendFactory& make) {
    // The choice of back-end has to come before open_display, which opens the display on it.
    // Clearing to black removes earlier drawing and gives the background that the checks expect.
    gfx::select_backend(make);
    if (!gfx::open_display(screen, screen)) return false;
    gfx::set_clear_colour(0, 0, 0);
    gfx::clear_screen();
    return true;
}

class Screen {
public:
    // The pixels are copied at construction, so a Screen must be made after the drawing it is to
    // show and before the next switch of back-end.
    Screen() : pixels_(gfx::read_pixels(0, 0, screen, screen)) {}
    // To be checked before at(), which indexes without a range check and would read past a short
    // result.
    bool valid() const { return pixels_.size() == static_cast<std::size_t>(screen * screen * 4); }
    Rgb at(int x, int y) const {
        const auto* p = &pixels_[static_cast<std::size_t>(y * screen + x) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    std::vector<std::uint8_t> pixels_;
};

void expect_colour(const Screen& s, int x, int y, Rgb want, const char* label) {
    const Rgb got = s.at(x, y);
    // A difference of up to 8 per channel is accepted, so small rounding in the back-end's colours
    // does not fail a test.
    EXPECT_TRUE(std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8)
        << label << " at (" << x << ", " << y << "): got " << got.r << "," << got.g << "," << got.b << " want "
        << want.r << "," << want.g << "," << want.b;
}

// The entry drawn at (x, y) with handle (0, 0): 16 x 16 of `colour`, black around it.
void expect_square(const Screen& s, int x, int y, Rgb colour, const char* label) {
    // The samples keep two pixels or more from the square's edges, inside and outside, so an edge
    // that is off by one pixel does not matter. Callers need x of at least 3, and x + 19 and y +
    // 19 below 128, to stay on the screen.
    expect_colour(s, x + 2, y + 2, colour, label);
    expect_colour(s, x + 8, y + 8, colour, label);
    expect_colour(s, x + 13, y + 13, colour, label);
    expect_colour(s, x - 3, y + 8, black, label);
    expect_colour(s, x + 19, y + 8, black, label);
    expect_colour(s, x + 8, y + 19, black, label);
}

class AtlasOnScreen : public ::testing::Test {
protected:
    // Runs after a skip or a failed ASSERT as well, so no display is left open for the next test.
    void TearDown() override { gfx::close_display(); }
};

TEST_F(AtlasOnScreen, DrawEntryShowsTheRightEntryAcrossBackEndSwitches) {
    if (!open_on(gfx::make_gl_window_backend)) GTEST_SKIP() << "no OpenGL display here";
    const auto atl = load_squares();
    ASSERT_TRUE(atl);

    atl->DrawEntry(40, 30, 1, 0, 0);
    atl->DrawEntry(100, 100, 2, 8, 8);  // centred on (100, 100)
    {
        const Screen s;
        ASSERT_TRUE(s.valid());
        expect_square(s, 40, 30, green, "OpenGL, green");
        // The handle is taken off the position: 100 - 8 = 92 is the left and top edge.
        expect_square(s, 92, 92, blue, "OpenGL, blue centred");
    }

    // The atlas is not loaded again, so the same object has to draw correctly on each back-end it
    // meets.
    if (open_on(gfx::make_sdl_window_backend)) {
        atl->DrawEntry(20, 60, 0, 0, 0);
        const Screen s;
        ASSERT_TRUE(s.valid());
        expect_square(s, 20, 60, red, "SDL renderer, red");
    } else {
        std::cerr << "note: no SDL-renderer display here; only OpenGL to OpenGL switched\n";
    }

    // An ASSERT and not a skip, since OpenGL was available at the start of this test.
    ASSERT_TRUE(open_on(gfx::make_gl_window_backend));
    atl->DrawEntry(70, 10, 3, 0, 0);
    const Screen s;
    ASSERT_TRUE(s.valid());
    expect_square(s, 70, 10, white, "OpenGL again, white");
}

TEST_F(AtlasOnScreen, DrawTextPlacesGlyphsFromTheAtlas) {
    if (!open_on(gfx::make_gl_window_backend)) GTEST_SKIP() << "no OpenGL display here";
    const auto atl = load_squares();
    ASSERT_TRUE(atl);
    auto font = atlas::TAtlImage::Create(atl, "font");
    font->midHandle = 0;
    font->DrawText(u"AB\nB", 10, 40, 4, 1);  // cells 16 wide, 4 apart; lines 16 high
    const Screen s;
    ASSERT_TRUE(s.valid());
    // Samples lie in the middle of each cell. A starts at x = 10, and B at 10 + 16 + 4 = 30, so
    // their middles are 18 and 38, and x = 28 falls in the gap from 26 to 29. The second line
    // starts at y = 40 + 16 = 56, with its middle at 64, and begins again at x = 10.
    expect_colour(s, 18, 48, red, "A");
    expect_colour(s, 38, 48, green, "B");
    expect_colour(s, 28, 48, black, "gap");
    expect_colour(s, 18, 64, green, "B on the second line");
    expect_colour(s, 38, 64, black, "end of the second line");
}

}  // namespace
