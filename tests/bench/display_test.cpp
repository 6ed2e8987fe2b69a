// OpenScreen on a back-end that refuses some modes. Switching between the real
// back-ends is tested end to end in frame_loop_test.cpp.
#include "bench/display.h"

#include "atlimage/platform/graphics.h"
#include "tests/support/recording_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Openings of recording back-ends that refuse full screen (or anything at all), and
// remember every mode they were asked for.
struct Refusing {
    std::vector<gfx::DisplayMode> asked;
    bool refuse_windows = false;
    std::shared_ptr<gfx::RecordingBackend> record = std::make_shared<gfx::RecordingBackend>();
};

gfx::BackendOpener refusing_opener(const std::shared_ptr<Refusing>& refusing) {
    return [refusing](const gfx::DisplayMode& mode, gfx::Error* error) -> std::unique_ptr<gfx::Backend> {
        refusing->asked.push_back(mode);
        if (mode.depth != 0 || refusing->refuse_windows) {
            gfx::fail(error, gfx::ErrorCode::display_failed, "refusing back-end", "refused");
            return nullptr;
        }
        return gfx::recording_opener(refusing->record)(mode, error);
    };
}

TEST(DisplayTest, FullScreenThatCannotBeHadFallsBackToAWindow) {
    auto raw = std::make_shared<Refusing>();
    gfx::select_backend(refusing_opener(raw), 2);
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
    auto refusing = std::make_shared<Refusing>();
    refusing->refuse_windows = true;
    gfx::select_backend(refusing_opener(refusing), 2);
    bench::OpenScreen(1);
    EXPECT_FALSE(gfx::display_is_open());
    EXPECT_EQ(gfx::get_blend(), 3);
    gfx::clear_screen();  // drawing without a display does nothing
    gfx::present(false);
}

}  // namespace
