// OpenScreen on a back-end that refuses some modes. Switching between the real
// back-ends is tested end to end in frame_loop_test.cpp.
#include "bench/display.h"

#include "atlimage/platform/graphics.h"
#include "platform/recording_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A recording back-end that cannot open full screen (or anything at all), and
// remembers every mode it was asked for.
class RefusingBackend final : public gfx::Backend {
public:
    explicit RefusingBackend(bool refuse_windows) : refuse_windows_(refuse_windows) {}

    std::vector<gfx::DisplayMode> asked;

    gfx::BackendKind kind() const override { return inner_.kind(); }
    const char* name() const override { return "refusing"; }
    gfx::FrameKind frame_kind() const override { return inner_.frame_kind(); }
    bool open(const gfx::DisplayMode& mode, gfx::Error* error) override {
        asked.push_back(mode);
        if (mode.depth != 0 || refuse_windows_) return open_failed(error, "refused");
        return inner_.open(mode, error);
    }
    void close() override { inner_.close(); }
    bool is_open() const override { return inner_.is_open(); }
    int width() const override { return inner_.width(); }
    int height() const override { return inner_.height(); }
    bool is_full_screen() const override { return inner_.is_full_screen(); }
    gfx::TextureHandle create_texture(const std::uint8_t* rgba, int w, int h, bool filtered,
                                      gfx::Error* error) override {
        return inner_.create_texture(rgba, w, h, filtered, error);
    }
    void destroy_texture(gfx::TextureHandle texture) override { inner_.destroy_texture(texture); }
    void set_blend(gfx::BlendMode mode) override { inner_.set_blend(mode); }
    void set_viewport(int x, int y, int w, int h) override { inner_.set_viewport(x, y, w, h); }
    void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) override { inner_.clear(r, g, b); }
    void draw_polygon(gfx::TextureHandle texture, const gfx::Vertex* vertices, int count) override {
        inner_.draw_polygon(texture, vertices, count);
    }
    void flush() override {}
    void present(bool vsync) override { inner_.present(vsync); }
    std::vector<std::uint8_t> read_pixels(int x, int y, int w, int h) override { return inner_.read_pixels(x, y, w, h); }
    gfx::FrameStats current_stats() const override { return inner_.current_stats(); }
    gfx::FrameStats last_frame_stats() const override { return inner_.last_frame_stats(); }

private:
    bool refuse_windows_;
    gfx::RecordingBackend inner_;
};

TEST(DisplayTest, FullScreenThatCannotBeHadFallsBackToAWindow) {
    auto backend = std::make_unique<RefusingBackend>(/*refuse_windows=*/false);
    RefusingBackend* raw = backend.get();
    gfx::select_backend(std::move(backend), 2);
    gfx::set_blend(1);

    bench::OpenScreen(1);
    ASSERT_TRUE(gfx::display_is_open());
    ASSERT_EQ(raw->asked.size(), 2u);
    EXPECT_EQ(raw->asked[0].depth, 32);  // full screen first, as asked
    EXPECT_EQ(raw->asked[1].depth, 0);   // then the window
    for (const gfx::DisplayMode& mode : raw->asked) {
        EXPECT_EQ(mode.width, 800);
        EXPECT_EQ(mode.height, 600);
        EXPECT_EQ(mode.hertz, 60);
        EXPECT_EQ(mode.flags, 2) << "program flags 0 plus the back-end's default 2";
    }
    EXPECT_EQ(gfx::get_blend(), 3);

    raw->asked.clear();
    bench::OpenScreen(0);  // a window is asked for once
    ASSERT_EQ(raw->asked.size(), 1u);
    EXPECT_EQ(raw->asked[0].depth, 0);
    EXPECT_TRUE(gfx::display_is_open());
}

TEST(DisplayTest, NothingToOpenLeavesNoDisplayAndDoesNotCrash) {
    auto backend = std::make_unique<RefusingBackend>(/*refuse_windows=*/true);
    gfx::select_backend(std::move(backend), 2);
    bench::OpenScreen(1);
    EXPECT_FALSE(gfx::display_is_open());
    EXPECT_EQ(gfx::get_blend(), 3);
    gfx::clear_screen();  // drawing without a display does nothing
    gfx::present(false);
}

}  // namespace
