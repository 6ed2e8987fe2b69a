// Atlases across threads: loading beside drawing, an atlas handed to the drawing thread
// and dying elsewhere, and a reload from a thread that does not draw. Run under the
// sanitizers by the test script, which is where a race would show.
#include "atlimage/atl_image.h"
#include "atlimage/platform/graphics.h"

#include "atl_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char* const sprites = "#frames: 2\na, 0, 0, 8, 8, 8, walk, 0\nb, 8, 0, 8, 8, 8, walk, 1\n";

// Writes the description and an opaque 16x8 picture into a fresh folder; the
// description's path.
std::string write_atlas(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("atl_thread_" + name);
    fs::create_directories(dir);
    std::ofstream(dir / "art.png", std::ios::binary)
        << atl_test::rgba_png(16, 8, std::vector<std::uint8_t>(16 * 8 * 4, 255));
    std::ofstream(dir / "art.atl") << sprites;
    return (dir / "art.atl").string();
}

TEST(AtlasThreads, LoadingOnAnotherThreadWhileThisOneDraws) {
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl, /*record_quads=*/false);
    const std::string path = write_atlas("load");
    const auto drawn = atlas::TAtl::Load(path, -1);
    ASSERT_TRUE(drawn);
    std::atomic<bool> done{false};
    int loads = 0, failures = 0;
    std::thread loader([&] {
        for (; loads < 200; ++loads) {
            gfx::Error error;
            const auto atl = atlas::TAtl::Load(path, -1, &error);
            if (!atl || atl->EntryCount() != 2) ++failures;
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        for (int i = 0; i < 100; ++i) drawn->DrawEntry(static_cast<float>(i), 5, i % 2, 4, 4);
        gfx::present(false);
        ++frames;
    }
    loader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(loads, 200);
}

TEST(AtlasThreads, ADrawnAtlasDyingOnAnotherThreadFreesItsTextureOnTheDrawingThread) {
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    auto atl = atlas::TAtl::Load(write_atlas("die"), -1);
    ASSERT_TRUE(atl);
    atl->DrawEntry(10, 10, 0, 0, 0);
    ASSERT_EQ(display.backend().textures.size(), 1u);
    std::thread([held = std::move(atl)]() mutable { held.reset(); }).join();
    // The GL context is this thread's: the texture waits for this thread's next present.
    EXPECT_FALSE(display.backend().textures[0].destroyed);
    gfx::present(false);
    EXPECT_TRUE(display.backend().textures[0].destroyed);

    // On the drawing thread itself it goes at once.
    auto again = atlas::TAtl::Load(write_atlas("die_here"), -1);
    again->DrawEntry(10, 10, 0, 0, 0);
    ASSERT_EQ(display.backend().textures.size(), 2u);
    again.reset();
    EXPECT_TRUE(display.backend().textures[1].destroyed);
}

TEST(AtlasThreads, AReloadFromAThreadThatDoesNotDrawIsRefused) {
    atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    const auto atl = atlas::TAtl::Load(write_atlas("reload"), -1);
    ASSERT_TRUE(atl);
    // Not drawn yet: any thread may reload it.
    std::thread([&] { EXPECT_NE(atl->Reload(), atlas::TAtl::ReloadStatus::failed); }).join();

    atl->DrawEntry(10, 10, 0, 0, 0);
    gfx::Error error;
    atlas::TAtl::ReloadStatus status{};
    std::thread([&] { status = atl->Reload(&error); }).join();
    EXPECT_EQ(status, atlas::TAtl::ReloadStatus::failed);
    EXPECT_NE(error.message().find("thread"), std::string::npos) << error.message();
    EXPECT_NE(atl->Reload(&error), atlas::TAtl::ReloadStatus::failed) << error.message();
}

}  // namespace
