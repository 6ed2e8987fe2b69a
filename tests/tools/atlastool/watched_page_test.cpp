// The page --watch keeps: after pictures change in place, the PNG it writes by drawing,
// bleeding and compressing only what changed decodes to the page drawn whole.
#include "tool_fixture.h"

#include "tools/atlastool/packer.h"
#include "tools/atlastool/watched_page.h"

namespace {

using atlastool::Group;
using atlastool::PackOptions;

// A frame of `w` x `h` with a few visible blobs whose colours and places follow `seed`,
// the rest transparent: bleeding has far to reach, and trimming leaves holes.
atlastool::Frame blobs(int w, int h, std::uint32_t seed) {
    atlastool::Frame f;
    f.pixels = {w, h, true, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0)};
    std::uint32_t state = seed;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int blob = 0; blob < 3; ++blob) {
        const int cx = static_cast<int>(next() % static_cast<std::uint32_t>(w));
        const int cy = static_cast<int>(next() % static_cast<std::uint32_t>(h));
        const auto colour = next();
        for (int y = std::max(cy - 2, 0); y < std::min(cy + 3, h); ++y)
            for (int x = std::max(cx - 2, 0); x < std::min(cx + 3, w); ++x) {
                auto* p = &f.pixels.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4];
                p[0] = static_cast<std::uint8_t>(colour);
                p[1] = static_cast<std::uint8_t>(colour >> 8);
                p[2] = static_cast<std::uint8_t>(colour >> 16);
                p[3] = static_cast<std::uint8_t>(64 + blob * 60);
            }
    }
    f.char_width = w;
    return f;
}

std::vector<Group> sprites(std::uint32_t changed_group, std::uint32_t version) {
    std::vector<Group> groups;
    for (std::uint32_t g = 0; g < 12; ++g) {
        const std::string name = "s" + std::to_string(g);
        const std::uint32_t seed = g * 7919u + (g == changed_group ? version : 0u);
        groups.push_back({name, name + ".png", {blobs(24 + static_cast<int>(g % 4) * 9, 20 + static_cast<int>(g % 3) * 13, seed)}});
    }
    return groups;
}

// The page drawn whole from the same entries, as a plain pack draws it.
gfx::Pixmap whole_page(const atlastool::PackedAtlas& placed, const std::vector<Group>& groups, const PackOptions& options) {
    atlastool::PackedAtlas atlas = placed;
    atlastool::draw_page(atlas, groups, options);
    if (options.premultiply) atlastool::premultiply(atlas.image);
    return atlas.image;
}

TEST(WatchedPage, RedrawingWhatChangedGivesThePageDrawnWhole) {
    struct Case {
        const char* what;
        bool premultiply;
        int extrude;
        bool bleed;
    };
    const Case kinds[] = {{"bled", false, 0, true}, {"extruded", false, 1, true}, {"premultiplied", true, 0, true},
                          {"not bled", false, 0, false}};
    for (const auto& kind : kinds) {
        PackOptions options;
        options.trim = true;
        options.size_mode = atlastool::SizeMode::tight;
        options.premultiply = kind.premultiply;
        options.extrude = kind.extrude;
        options.bleed = kind.bleed;
        options.draw = false;
        atlastool::WatchedPage page;
        std::vector<Group> groups = sprites(99, 0);
        const atlastool::PackedSet first = atlastool::pack_pages(groups, options);
        ASSERT_EQ(first.pages.size(), 1u);
        ASSERT_TRUE(gfx::decode_png(page.draw(first.pages[0], groups, options)).rgba ==
                    whole_page(first.pages[0], groups, options).rgba);
        options.keep = &first.layout;
        // Changes in the first, a middle and the last group, one after another, and
        // back to the start; each kept the layout or placed anew.
        const std::pair<std::uint32_t, std::uint32_t> changes[] = {{0, 1}, {6, 2}, {11, 3}, {6, 0}, {99, 0}};
        for (const auto& [group, version] : changes) {
            SCOPED_TRACE(std::string(kind.what) + ", group " + std::to_string(group) + " version " + std::to_string(version));
            groups = sprites(group, version);
            const atlastool::PackedSet again = atlastool::pack_pages(groups, options);
            const gfx::Pixmap written = gfx::decode_png(page.draw(again.pages[0], groups, options));
            const gfx::Pixmap expected = whole_page(again.pages[0], groups, options);
            EXPECT_EQ(written.width, expected.width);
            EXPECT_EQ(written.height, expected.height);
            EXPECT_TRUE(written.rgba == expected.rgba);
            EXPECT_TRUE(page.page().rgba == expected.rgba);
        }
    }
}

}  // namespace
