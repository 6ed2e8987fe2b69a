// `atlastool pack --premultiply` and `--filter` (pixels and the description's markers) and `--watch`
// (packing again when a picture changes, saying why when a pack fails).
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/atl_format.h"
#include "atlimage/platform/image.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using atlastool_test::read_bytes;
using atlastool_test::run_tool;
using atlastool_test::ScratchDir;
namespace fs = std::filesystem;

// A w x h picture of one colour, with a transparent border of one pixel.
std::vector<std::uint8_t> framed_png(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // The buffer starts as transparent black and the loops fill only x 1 to w-2 and y 1 to h-2, so
    // a 6 x 5 picture gets 4 x 3 = 12 coloured pixels, and one under 3 on either side gets none.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4), 0);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            auto* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return testing_support::encode_rgba_png(w, h, rgba);
}

// Bytes are copied one for one, with no newline translation, because the tests below search for
// markers with their \r\n line ends.
std::string read_text(const std::string& path) {
    const auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Packs one half-transparent picture twice, with and without --premultiply, so that both the
// changed pixels and the marker are tied to the option.
TEST(PackPremultiply, WritesColourTimesAlphaAndMarksTheDescription) {
    ScratchDir dir;
    atlastool_test::write_bytes(dir / "glow.png", framed_png(6, 5, 200, 100, 50, 128));
    ASSERT_EQ(run_tool({"pack", "-o", dir / "out", "--premultiply", dir / "glow.png"}).status, 0);
    const std::string text = read_text(dir / "out.atl");
    // The \r\n on both sides makes the marker a whole line of its own, not a piece of a longer
    // one.
    EXPECT_NE(text.find("\r\n#alpha: premultiplied\r\n"), std::string::npos) << text;
    const gfx::Pixmap picture = gfx::load_png(dir / "out.png");
    ASSERT_FALSE(picture.empty());
    int visible = 0;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        const std::uint8_t* p = &picture.rgba[i];
        if (p[3] == 0) {
            // The bytes are promoted to int before adding, so the sum cannot wrap round and is
            // zero only when all three channels are.
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << "a transparent texel keeps no colour";
            continue;
        }
        ++visible;
        EXPECT_EQ(p[3], 128);
        // The three products come to 100.39, 50.20 and 25.10, giving 100, 50 and 25; alpha itself
        // stays 128.
        EXPECT_EQ(p[0], 100);  // 200 * 128 / 255, rounded
        EXPECT_EQ(p[1], 50);
        EXPECT_EQ(p[2], 25);
    }
    // Counting the visible texels keeps the loop from passing on an empty page: the frame's inner
    // 4 x 3 must all arrive, however much transparent margin surrounds them.
    EXPECT_EQ(visible, 4 * 3);

    ASSERT_EQ(run_tool({"pack", "-o", dir / "plain", dir / "glow.png"}).status, 0);
    EXPECT_EQ(read_text(dir / "plain.atl").find("#alpha:"), std::string::npos);
}

// --filter nearest marks the description, and the library then makes the atlas's
// texture unfiltered whatever flags the game asked for; linear leaves both alone.
TEST(PackFilter, NearestMarksTheDescriptionAndTheLoadedImage) {
    ScratchDir dir;
    atlastool_test::write_bytes(dir / "tile.png", framed_png(6, 5, 200, 100, 50, 255));
    struct Case {
        std::vector<std::string> options;
        bool marked;
    };
    // Covers no option at all, the value as a separate argument, and the value joined with an
    // equals sign; the first two must both give an unmarked description.
    const Case cases[] = {{{}, false}, {{"--filter", "linear"}, false}, {{"--filter=nearest"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked ? "nearest" : "linear");
        std::vector<std::string> args{"pack", "-o", dir / "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir / "tile.png");
        ASSERT_EQ(run_tool(args).status, 0);
        const std::string text = read_text(dir / "out.atl");
        EXPECT_EQ(text.find("\r\n#filter: nearest\r\n") != std::string::npos, c.marked) << text;
        const auto atl = atlas::TAtl::Load(dir / "out.atl", -1);
        ASSERT_TRUE(atl);
        // The filtered bit must be the opposite of the marker; the masked bit checked next shows
        // that only filtering is dropped.
        EXPECT_EQ((atl->image->flags() & gfx::image_filtered) != 0, !c.marked);
        EXPECT_NE(atl->image->flags() & gfx::image_masked, 0) << "the other flags stay";
        EXPECT_EQ(run_tool({"check", dir / "out.atl"}).status, 0);
    }
    // An unknown filter name is refused with status 2 instead of falling back to a default.
    EXPECT_EQ(run_tool({"pack", "-o", dir / "bad", "--filter", "cubic", dir / "tile.png"}).status, 2);
}

// run_tool blocks until the watch ends, so a second thread edits the picture meanwhile: a broken
// file at about 700 ms, then a good one of another size at about 1600 ms. The watch must outlast
// both, with time left for the last pack.
TEST(PackWatch, PacksAgainWhenAPictureChangesAndKeepsWatchingAfterAFailure) {
    ScratchDir dir;
    atlastool_test::write_bytes(dir / "ship.png", framed_png(8, 8, 10, 200, 10, 255));
    std::thread artist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        atlastool_test::write_text(dir / "ship.png", "not a picture yet");
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        atlastool_test::write_bytes(dir / "ship.png", framed_png(12, 10, 10, 200, 10, 255));
    });
    const auto run = run_tool({"pack", "-o", dir / "out", "--watch", "--watch-for", "3", dir / "ship.png"});
    artist.join();
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t wrote = 0;
    // Stepping one past each hit stops the same text being found again. Two are expected, for the
    // first pack and for the repaired picture; the broken one between them writes nothing.
    for (std::size_t at = 0; (at = run.out.find("wrote ", at)) != std::string::npos; ++at) ++wrote;
    EXPECT_EQ(wrote, 2u) << run.out;
    EXPECT_NE(run.out.find("pack failed: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ship.png"), std::string::npos) << run.out;
    // The last pack is of the new picture, 12 x 10 (its margin is the one trimming keeps).
    EXPECT_NE(read_text(dir / "out.atl").find(", 12, 10, 12, ship, 0"), std::string::npos) << read_text(dir / "out.atl");
}

// A request (SIGUSR1 here; Enter at a terminal) makes a pack with no change of the
// inputs, and that pack places every picture anew instead of keeping the layout.
TEST(PackWatch, ARequestPlacesEveryPictureAnew) {
    ScratchDir dir;
    atlastool_test::write_bytes(dir / "ship.png", framed_png(8, 8, 10, 200, 10, 255));
    atlastool_test::write_bytes(dir / "rock.png", framed_png(10, 6, 90, 90, 90, 255));
    std::thread artist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        atlastool_test::write_bytes(dir / "ship.png", framed_png(8, 8, 200, 10, 10, 255));  // same size: kept
        // This pause puts the signal at about 1200 ms, after the repack for the new ship and
        // before the watch ends. The default action of SIGUSR1 ends the process, so it must not
        // arrive outside the watch.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ::kill(::getpid(), SIGUSR1);
    });
    const auto run = run_tool({"pack", "-o", dir / "out", "--watch", "--watch-for", "2", dir / "ship.png", dir / "rock.png"});
    artist.join();
    EXPECT_EQ(run.status, 0) << run.err;
    const auto kept = run.out.find("the pictures kept their places");
    const auto asked = run.out.find("placing all anew, as asked\n");
    // Both finds must succeed before the positions are compared: npos is the largest value, so a
    // missing request line would otherwise pass the less-than check.
    ASSERT_NE(kept, std::string::npos) << run.out;
    ASSERT_NE(asked, std::string::npos) << run.out;
    EXPECT_LT(kept, asked) << run.out;
    EXPECT_EQ(run.out.find("the pictures kept their places", asked), std::string::npos) << run.out;
    // The search starts at the newline that ends the first request line, so that line cannot match
    // itself and only a second request would be found.
    EXPECT_EQ(run.out.find("as asked\n", run.out.find('\n', asked)), std::string::npos) << "one request, one repack: " << run.out;
}

// A watched set of several pages: each page is drawn again only where its pictures
// changed, and every page written is the one a plain pack of the same pictures draws.
TEST(PackWatch, PagesOfAWatchedSetMatchAPlainPack) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "art");
    atlastool_test::write_bytes(dir / "art/ship.png", framed_png(12, 12, 10, 200, 10, 255));
    atlastool_test::write_bytes(dir / "art/rock.png", framed_png(12, 12, 90, 90, 90, 255));
    atlastool_test::write_bytes(dir / "art/tree.png", framed_png(12, 12, 20, 120, 20, 200));
    // Two 12-pixel pictures need 24 pixels side by side, more than the 16 allowed, so each picture
    // gets its own page; --no-trim keeps them at their full 12 x 12.
    const std::vector<std::string> options{"--max-size", "16", "--no-trim"};
    // Reads base-0.png, base-1.png and so on up to the first missing number, so a gap shows up as
    // too few pages.
    const auto pages_of = [](const std::string& base) {
        std::vector<gfx::Pixmap> pages;
        for (int i = 0; fs::exists(base + "-" + std::to_string(i) + ".png"); ++i)
            pages.push_back(gfx::load_png(base + "-" + std::to_string(i) + ".png"));
        return pages;
    };
    std::thread artist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        atlastool_test::write_bytes(dir / "art/rock.png", framed_png(12, 12, 200, 30, 30, 255));  // same size
    });
    std::vector<std::string> watch{"pack", "-o", dir / "watched", "--watch", "--watch-for", "2"};
    watch.insert(watch.end(), options.begin(), options.end());
    watch.push_back(dir / "art");
    const auto run = run_tool(watch);
    // Joined before any ASSERT can leave the test, since destroying a thread that is still
    // joinable terminates the program.
    artist.join();
    ASSERT_EQ(run.status, 0) << run.err;
    // Only a "wrote" that follows "watching" counts, which leaves out the pack made before the
    // watch began. If "watching" is absent, the outer search starts at npos and fails too.
    ASSERT_NE(run.out.find("wrote", run.out.find("watching")), std::string::npos) << "no pack after the save: " << run.out;
    // The plain pack runs after the watch, so it reads the folder with the new rock already in it,
    // and with the same options.
    std::vector<std::string> plain{"pack", "-o", dir / "plain"};
    plain.insert(plain.end(), options.begin(), options.end());
    plain.push_back(dir / "art");
    ASSERT_EQ(run_tool(plain).status, 0);
    const auto watched = pages_of(dir / "watched");
    const auto expected = pages_of(dir / "plain");
    ASSERT_EQ(expected.size(), 3u);
    // Equal counts are required here because the loop indexes both lists by the same number; pages
    // are compared in order, so swapped pages would fail as well.
    ASSERT_EQ(watched.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(watched[i].width, expected[i].width);
        EXPECT_EQ(watched[i].height, expected[i].height);
        EXPECT_TRUE(watched[i].rgba == expected[i].rgba) << "page " << i << " differs from a plain pack's";
    }
}

}  // namespace
