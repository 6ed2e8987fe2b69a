/*
 * Checks how a picture is cut into cells, uploaded as one texture and handed out as frames, and
 * how loading applies flags, mask colour and handles. The fixture puts a recording back-end behind
 * the graphics layer, so the tests read uploads and deletions from its texture list instead of a
 * screen. Cutting happens when a TImage is built, while the texture appears with the first frame
 * call and lasts no longer than the display or the image. Back-end, mask colour and automatic
 * handle are global state, so a test that changes them must leave them as the next one expects.
 */
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image.h"
#include "tests/support/recording_backend.h"

#include "tests/support/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

// A picture whose pixel (x, y) has red x, green y, so every texel says where it came from.
gfx::Pixmap coordinate_picture(int width, int height) {
    gfx::Pixmap p;
    p.width = width;
    p.height = height;
    p.has_alpha = true;
    // Texels are appended row by row, so (x, y) starts at byte (y * width + x) * 4. The casts keep
    // the low eight bits: x = 299 is stored as 43.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.rgba.insert(p.rgba.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
    return p;
}

// Gives each test a fresh recording back-end and an open 800 x 600 display. The tests look at its
// records through recorder, which doesn't own the back-end.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<gfx::RecordingBackend>();
        // Taken before the move below, which leaves the unique_ptr empty.
        recorder = backend.get();
        gfx::select_backend(gfx::recording_opener(std::move(backend)));
        gfx::open_display(800, 600);
        // The setting is global and outlives a display, so it is reset here and again in TearDown;
        // one test turns it on.
        gfx::set_auto_mid_handle(false);
    }
    void TearDown() override {
        gfx::close_display();
        gfx::set_auto_mid_handle(false);
    }
    gfx::RecordingBackend* recorder = nullptr;
};

TEST_F(ImageTest, CutsCellsLeftToRightThenTopToBottom) {
    // A 30 x 20 picture holds three columns and two rows of 10 x 10 cells. Starting at cell 2 and
    // taking three gives (20, 0), then (0, 10) and (10, 10) on the next row. Flags of -1 stand for
    // default_image_flags.
    gfx::TImage image(coordinate_picture(30, 20), 10, 10, 2, 3, -1);
    ASSERT_EQ(image.frame_count(), 3);
    EXPECT_EQ(image.cell(0).x, 20);
    EXPECT_EQ(image.cell(0).y, 0);
    EXPECT_EQ(image.cell(1).x, 0);
    EXPECT_EQ(image.cell(1).y, 10);
    EXPECT_EQ(image.cell(2).x, 10);
    EXPECT_EQ(image.flags(), gfx::default_image_flags);
}

TEST_F(ImageTest, LeavesOutCellsThatDoNotFit) {
    // Asking for too many is no error: 99 cells are cut down to the 6 there are. Below, a start at
    // cell 5 leaves only the last one, and a cell wider than the picture, a zero width or an empty
    // picture leaves none.
    EXPECT_EQ(gfx::TImage(coordinate_picture(30, 20), 10, 10, 0, 99, 3).frame_count(), 6);
    EXPECT_EQ(gfx::TImage(coordinate_picture(30, 20), 10, 10, 5, 4, 3).frame_count(), 1);
    EXPECT_EQ(gfx::TImage(coordinate_picture(30, 20), 40, 10, 0, 1, 3).frame_count(), 0);
    EXPECT_EQ(gfx::TImage(coordinate_picture(30, 20), 0, 10, 0, 1, 3).frame_count(), 0);
    EXPECT_EQ(gfx::TImage(gfx::Pixmap{}, 10, 10, 0, 1, 3).frame_count(), 0);
}

TEST_F(ImageTest, TextureIsThePictureInThePowerOfTwoCornerWithCellCoordinates) {
    // 300 x 200 is rounded up to 512 x 256. Cell 4 lies in column 1, row 1, hence its corner at
    // (100, 100).
    gfx::TImage image(coordinate_picture(300, 200), 100, 100, 0, 6, gfx::image_filtered);
    auto* frame = image.frame(4);  // second row, middle cell
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(recorder->textures.size(), 1u);
    const auto& texture = recorder->textures[0];
    EXPECT_EQ(texture.width, 512);
    EXPECT_EQ(texture.height, 256);
    EXPECT_TRUE(texture.filtered);
    // Rows in the upload are 512 texels apart, not 300, because the padding belongs to the
    // texture.
    auto texel = [&](int x, int y) { return &texture.rgba[(static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 4]; };
    EXPECT_EQ(texel(299, 199)[0], std::uint8_t(299));
    EXPECT_EQ(texel(299, 199)[1], 199);
    EXPECT_EQ(texel(300, 0)[3], 0);  // padding is transparent
    EXPECT_EQ(texel(0, 200)[3], 0);

    ASSERT_EQ(frame->kind(), gfx::FrameKind::opengl);
    const auto& gl = static_cast<const gfx::TGLImageFrame&>(*frame);
    // Coordinates are fractions of the padded texture, not of the picture: 100 / 512 across but
    // 100 / 256 down.
    EXPECT_FLOAT_EQ(gl.left, 100.0f / 512);
    EXPECT_FLOAT_EQ(gl.top, 100.0f / 256);
    EXPECT_FLOAT_EQ(gl.right, 200.0f / 512);
    EXPECT_FLOAT_EQ(gl.bottom, 200.0f / 256);
    // Six cells are numbered 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(image.frame(6), nullptr);
    EXPECT_EQ(image.frame(-1), nullptr);
}

TEST_F(ImageTest, FramesAreMadeOnceAndAnewForEveryDisplay) {
    gfx::TImage image(coordinate_picture(8, 8), 8, 8, 0, 1, 3);
    // The texture is uploaded by this call; the second call must find the stored frame, which
    // leaves the recorded count at one.
    auto* first = image.frame(0);
    EXPECT_EQ(image.frame(0), first);
    EXPECT_EQ(recorder->textures.size(), 1u);

    // The image itself survives the new display. Its next frame call notices the change and
    // uploads again, and since destroyed textures stay in the record, the new one is entry 1.
    gfx::open_display(640, 480);  // the old display's textures are gone
    EXPECT_TRUE(recorder->textures[0].destroyed);
    ASSERT_NE(image.frame(0), nullptr);
    EXPECT_EQ(recorder->textures.size(), 2u);
    EXPECT_FALSE(recorder->textures[1].destroyed);

    // A switch to a back-end with the other frame kind gives frames of that kind.
    gfx::select_backend(gfx::recording_opener(std::make_shared<gfx::RecordingBackend>(gfx::FrameKind::sdl_renderer)));
    gfx::open_display(800, 600);
    // The check reads the frame's own kind, since recorder still points at the fixture's back-end
    // and not at the one just selected.
    auto* corners = image.frame(0);
    ASSERT_NE(corners, nullptr);
    EXPECT_EQ(corners->kind(), gfx::FrameKind::sdl_renderer);
}

TEST_F(ImageTest, NoFramesWithoutADisplay) {
    gfx::TImage image(coordinate_picture(8, 8), 8, 8, 0, 1, 3);
    // Closed before the first frame call, so there is neither a stored frame to return nor a
    // display to make one on.
    gfx::close_display();
    EXPECT_EQ(image.frame(0), nullptr);
}

TEST_F(ImageTest, DestroyingAnImageFreesItsLiveTexture) {
    {
        gfx::TImage image(coordinate_picture(8, 8), 8, 8, 0, 1, 3);
        // Needed for its side effect: without a frame call there would be no texture for the
        // destructor to free.
        image.frame(0);
    }
    ASSERT_EQ(recorder->textures.size(), 1u);
    EXPECT_TRUE(recorder->textures[0].destroyed);
}

// Loading: masking by the current mask colour and the automatic centre handle.
TEST_F(ImageTest, LoadMasksPicturesWithoutAlphaAndSetsTheCentreHandle) {
    // 3 x 1 palette picture: black, red, blue.
    static const auto bytes = gfx::encode_png(
        gfx::RawPicture{3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2}, {0, 0, 0, 255, 0, 0, 0, 0, 255}, {}, {}});
    // The entry stays registered when the test ends; the bytes are static so that the pointer
    // given here stays valid.
    gfx::register_embedded_file("test/mask.png", bytes.data(), bytes.size());

    auto masked = gfx::load_image("incbin::test/mask.png", -1);
    ASSERT_NE(masked, nullptr);
    // Index 3 is the alpha of the black pixel and 7 that of the red one. Black is the mask colour
    // at this point, and the default flags include masking.
    EXPECT_EQ(masked->picture().rgba[3], 0);
    EXPECT_EQ(masked->picture().rgba[7], 255);
    EXPECT_EQ(masked->handle_x(), 0.0f);

    // Passing image_filtered alone leaves masking out, so black stays opaque.
    auto unmasked = gfx::load_image("incbin::test/mask.png", gfx::image_filtered);
    EXPECT_EQ(unmasked->picture().rgba[3], 255);

    gfx::set_mask_colour(0, 0, 255);
    gfx::set_auto_mid_handle(true);
    auto blue_masked = gfx::load_anim_image("incbin::test/mask.png", 1, 1, 0, 3, -1);
    ASSERT_NE(blue_masked, nullptr);
    EXPECT_EQ(blue_masked->frame_count(), 3);
    EXPECT_EQ(blue_masked->picture().rgba[3], 255);
    // Byte 11 is the alpha of the third pixel (2 * 4 + 3). With blue as the mask colour, that
    // pixel goes clear and black is kept.
    EXPECT_EQ(blue_masked->picture().rgba[11], 0);
    // The centre is that of one 1 x 1 cell, hence 0.5, and not that of the picture, which would be
    // 1.5 across.
    EXPECT_EQ(blue_masked->handle_x(), 0.5f);
    EXPECT_EQ(blue_masked->handle_y(), 0.5f);
    // The fixture doesn't reset the mask colour, so black is put back here for later tests.
    gfx::set_mask_colour(0, 0, 0);

    EXPECT_EQ(gfx::load_image("incbin::test/none.png"), nullptr);
    // A zero cell width makes the loader return null, whereas the TImage constructor gives an
    // image without frames.
    EXPECT_EQ(gfx::load_anim_image("incbin::test/mask.png", 0, 1, 0, 1), nullptr);
}

TEST(NextPow2, RaisesToThePowerOfTwoNotBelow) {
    // The int range's top stays exact: 2^30 + 1 and the largest int both need 2^31.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {-5, 1},   {0, 1},       {1, 1},          {2, 2}, {3, 4}, {64, 64}, {65, 128}, {512, 512}, {513, 1024},
        {1 << 30, 1 << 30}, {(1 << 30) + 1, std::int64_t{1} << 31}, {2147483647, std::int64_t{1} << 31}};
    // Values below one give 1, and exact powers stay as they are: 64 gives 64, but 65 gives 128.
    // The pairs are 64-bit because 2^31 doesn't fit a 32-bit int.
    for (const auto& [n, expected] : cases) EXPECT_EQ(gfx::next_pow2(n), expected) << n;
}

}  // namespace
