#include "bench/embedded_assets.h"

#include "atlimage/platform/png_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pictures the benchmark carries are made from assets/nGFX when it is built (some
// written again in a form that decodes faster); each must decode to exactly the pixels
// of its committed file, alpha channel or none alike.
TEST(EmbeddedAssetsTest, EveryPictureDecodesToItsCommittedPixels) {
    bench::RegisterEmbeddedFiles();
    for (const char* name : {"mother.helmet.png", "part.png", "testa.png", "aliensc1.5.png", "saucer.5.png",
                             "alienshots.5.png", "alienMGUN.5.png", "atlone.png"}) {
        SCOPED_TRACE(name);
        gfx::Error embedded_error, file_error;
        const gfx::Pixmap embedded = gfx::load_png(std::string("incbin::nGFX/") + name, &embedded_error);
        const gfx::Pixmap committed = gfx::load_png(std::string(ASSETS_DIR "/") + name, &file_error);
        ASSERT_FALSE(committed.empty()) << file_error.message();
        ASSERT_FALSE(embedded.empty()) << embedded_error.message();
        EXPECT_EQ(embedded.width, committed.width);
        EXPECT_EQ(embedded.height, committed.height);
        EXPECT_EQ(embedded.has_alpha, committed.has_alpha);
        EXPECT_TRUE(embedded.rgba == committed.rgba) << "the pixels differ";
    }
}

}  // namespace
