// Placement and output size of the packer, on frames made in memory.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "tools/atlastool/packer.h"
#include "tools/atlastool/tool_error.h"

#include <set>

namespace {

using namespace atlastool_test;
using atlastool::Group;
using atlastool::PackOptions;
using atlastool::SizeMode;

atlastool::Frame solid_frame(int w, int h) {
    atlastool::Frame f;
    f.pixels.width = w;
    f.pixels.height = h;
    f.pixels.has_alpha = true;
    f.pixels.rgba.assign(static_cast<std::size_t>(w * h) * 4, 200);
    f.char_width = w;
    return f;
}

// One group per size, named g0, g1, ...
std::vector<Group> groups_of(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<Group> groups;
    for (const auto& [w, h] : sizes) {
        std::string name = "g";
        name += std::to_string(groups.size());
        groups.push_back({name, name + ".png", {solid_frame(w, h)}});
    }
    return groups;
}

TEST(AtlastoolPacker, DefaultSizeIsTheSmallestPowerOfTwoPairThatFits) {
    struct Case {
        const char* label;
        std::vector<std::pair<int, int>> sizes;
        int padding;
        int width, height;
    };
    const Case cases[] = {
        {"one square", {{16, 16}}, 0, 16, 16},
        {"four squares", {{16, 16}, {16, 16}, {16, 16}, {16, 16}}, 0, 32, 32},
        // 32x32 and 64x16 have the same area: the squarer wins.
        {"three squares", {{16, 16}, {16, 16}, {16, 16}}, 0, 32, 32},
        // 64x32 and 32x64 have the same area and skew: the wider wins.
        {"five squares", {{16, 16}, {16, 16}, {16, 16}, {16, 16}, {16, 16}}, 0, 64, 32},
        {"wide picture", {{20, 10}}, 1, 32, 16},
        {"tall strip", {{4, 100}}, 1, 4, 128},
        // Padding goes between entries, not after the last one on an edge ...
        {"padding at the edges", {{16, 16}, {15, 16}}, 1, 32, 16},
        // ... but two 16-pixel entries plus a gutter no longer fit in 32.
        {"padding between", {{16, 16}, {16, 16}}, 1, 64, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PackOptions options;
        options.padding = c.padding;
        const auto atlas = atlastool::pack_groups(groups_of(c.sizes), options);
        EXPECT_EQ(atlas.image.width, c.width);
        EXPECT_EQ(atlas.image.height, c.height);
    }
}

// Entries keep `padding` pixels between their extruded areas and stay inside the picture.
TEST(AtlastoolPacker, EntriesKeepTheirGutterAndStayInside) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 40; ++i) sizes.push_back({3 + (i * 7) % 29, 2 + (i * 11) % 23});
    struct Case {
        int padding, extrude;
        SizeMode mode;
    };
    const Case cases[] = {{0, 0, SizeMode::pow2}, {1, 0, SizeMode::pow2}, {2, 3, SizeMode::pow2},
                          {1, 1, SizeMode::tight}};
    for (const auto& c : cases) {
        SCOPED_TRACE("padding " + std::to_string(c.padding) + ", extrude " + std::to_string(c.extrude));
        PackOptions options;
        options.padding = c.padding;
        options.extrude = c.extrude;
        options.size_mode = c.mode;
        const auto atlas = atlastool::pack_groups(groups_of(sizes), options);
        ASSERT_EQ(atlas.entries.size(), sizes.size());
        const int e = c.extrude;
        for (std::size_t i = 0; i < atlas.entries.size(); ++i) {
            const auto& a = atlas.entries[i];
            EXPECT_EQ(a.width, sizes[i].first);
            EXPECT_EQ(a.height, sizes[i].second);
            EXPECT_GE(a.x - e, 0);
            EXPECT_GE(a.y - e, 0);
            EXPECT_LE(a.x + a.width + e, atlas.image.width);
            EXPECT_LE(a.y + a.height + e, atlas.image.height);
            for (std::size_t j = 0; j < i; ++j) {
                const auto& b = atlas.entries[j];
                // Gaps between the extruded areas along x and y; one of them must hold the padding.
                const int gap_x = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width) - 2 * e;
                const int gap_y = std::max(a.y, b.y) - std::min(a.y + a.height, b.y + b.height) - 2 * e;
                EXPECT_GE(std::max(gap_x, gap_y), c.padding) << a.name << " and " << b.name;
            }
        }
    }
}

TEST(AtlastoolPacker, TightAndFixedSizes) {
    const auto groups = groups_of({{20, 10}, {7, 5}});
    PackOptions options;
    options.padding = 1;
    options.size_mode = SizeMode::tight;
    const auto tight = atlastool::pack_groups(groups, options);
    int right = 0;
    int bottom = 0;
    for (const auto& e : tight.entries) {
        right = std::max(right, e.x + e.width);
        bottom = std::max(bottom, e.y + e.height);
    }
    EXPECT_EQ(tight.image.width, right);
    EXPECT_EQ(tight.image.height, bottom);
    // Efficiency is measured against the power-of-two texture the library makes.
    EXPECT_DOUBLE_EQ(atlastool::packing_efficiency(tight),
                     (20.0 * 10 + 7 * 5) / (atlas::TAtl::NextPow2(right) * atlas::TAtl::NextPow2(bottom)));

    options.size_mode = SizeMode::fixed;
    options.fixed_width = 100;
    options.fixed_height = 11;
    const auto fixed = atlastool::pack_groups(groups, options);
    EXPECT_EQ(fixed.image.width, 100);
    EXPECT_EQ(fixed.image.height, 11);
    options.fixed_width = 27;  // 20 + 1 + 7 would need 28
    options.fixed_height = 10;
    EXPECT_THROW(atlastool::pack_groups(groups, options), atlastool::DoesNotFit);
}

TEST(AtlastoolPacker, RefusesWhatCannotBePacked) {
    PackOptions options;
    options.max_size = 64;
    options.extrude = 2;
    // 62 pixels plus extrusion on both sides is 66: too wide even alone.
    try {
        atlastool::pack_groups(groups_of({{8, 8}, {62, 4}}), options);
        ADD_FAILURE() << "no error";
    } catch (const atlastool::DoesNotFit&) {
        ADD_FAILURE() << "an entry too large alone must name its file";
    } catch (const atlastool::ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("g1.png"), std::string::npos) << error.what();
    }
    auto twice = groups_of({{8, 8}, {8, 8}});
    twice[1].name = "g0";
    EXPECT_THROW(atlastool::pack_groups(twice, {}), atlastool::ToolError);
    EXPECT_THROW(atlastool::pack_groups({}, {}), atlastool::ToolError);
}

}  // namespace

namespace {

// A 5 x 5 frame: a red texel at (1, 1) and a blue one at (4, 4), all else transparent.
atlastool::Frame two_dot_frame() {
    atlastool::Frame f;
    f.pixels.width = 5;
    f.pixels.height = 5;
    f.pixels.has_alpha = true;
    f.pixels.rgba.assign(5 * 5 * 4, 0);
    const auto set = [&f](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const auto at = static_cast<std::size_t>(y * 5 + x) * 4;
        f.pixels.rgba[at] = r;
        f.pixels.rgba[at + 1] = g;
        f.pixels.rgba[at + 2] = b;
        f.pixels.rgba[at + 3] = 255;
    };
    set(1, 1, 255, 0, 0);
    set(4, 4, 0, 0, 255);
    f.char_width = 5;
    return f;
}

// Bleeding: every transparent texel takes the colour of its nearest visible texel and
// keeps alpha 0; the visible texels stay as they were. Without it they stay black.
TEST(AtlastoolPacker, TransparentTexelsTakeTheNearestVisibleColour) {
    struct Case {
        int x, y;
        std::uint32_t bled;  // RGBA with bleeding
    };
    const Case cases[] = {
        {0, 0, 0xff000000}, {2, 2, 0xff000000}, {3, 0, 0xff000000},  // nearer the red dot
        {4, 3, 0x0000ff00}, {3, 4, 0x0000ff00}, {4, 2, 0x0000ff00},  // nearer the blue dot
        {1, 1, 0xff0000ff}, {4, 4, 0x0000ffff},                      // the dots themselves
    };
    for (const bool bleed : {true, false}) {
        SCOPED_TRACE(bleed ? "bleeding" : "--no-bleed");
        PackOptions options;
        options.padding = 0;
        options.bleed = bleed;
        const auto atlas = atlastool::pack_groups({{"dots", "dots.png", {two_dot_frame()}}}, options);
        ASSERT_EQ(atlas.image.width, 8);
        for (const auto& c : cases) {
            const bool visible = (c.bled & 0xff) != 0;
            EXPECT_EQ(pixel_at(atlas.image, c.x, c.y), bleed || visible ? c.bled : 0u) << c.x << "," << c.y;
        }
        // The texels beyond the frame (the picture is 8 x 8) bleed too, from the blue dot.
        EXPECT_EQ(pixel_at(atlas.image, 7, 7), bleed ? 0x0000ff00u : 0u);
    }
}

// A frame with same_as shows the rectangle of an earlier frame and takes no room.
TEST(AtlastoolPacker, FramesCanShareTheRectangleOfAnEarlierFrame) {
    Group group{"g", "g.png", {solid_frame(8, 8), solid_frame(4, 4), {}, {}}};
    group.frames[2].same_as = 0;
    group.frames[2].char_width = 3;
    group.frames[3].same_as = 1;
    PackOptions options;
    options.padding = 0;
    const auto atlas = atlastool::pack_groups({group}, options);
    ASSERT_EQ(atlas.entries.size(), 4u);
    EXPECT_EQ(atlas.image.width * atlas.image.height, 16 * 8) << "two pictures, not four";
    const auto& e = atlas.entries;
    EXPECT_EQ(std::tie(e[2].x, e[2].y, e[2].width, e[2].height), std::tie(e[0].x, e[0].y, e[0].width, e[0].height));
    EXPECT_EQ(std::tie(e[3].x, e[3].y, e[3].width, e[3].height), std::tie(e[1].x, e[1].y, e[1].width, e[1].height));
    EXPECT_EQ(e[2].char_width, 3) << "the advance stays the frame's own";
    EXPECT_EQ(e[2].name, "g_2");
}

}  // namespace

namespace {

// A w x h frame, transparent but for an opaque block at (bx, by) of bw x bh whose texels
// all differ (bw == 0: nothing visible); the block's colours do not depend on where it
// stands, only on `seed`.
atlastool::Frame framed(int w, int h, int bx, int by, int bw, int bh, int seed = 0) {
    atlastool::Frame f;
    f.pixels.width = w;
    f.pixels.height = h;
    f.pixels.has_alpha = true;
    f.pixels.rgba.assign(static_cast<std::size_t>(w * h) * 4, 0);
    for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x) * 4;
            f.pixels.rgba[at] = static_cast<std::uint8_t>(10 + (x - bx) * 9 + seed);
            f.pixels.rgba[at + 1] = static_cast<std::uint8_t>(20 + (y - by) * 7);
            f.pixels.rgba[at + 2] = 99;
            f.pixels.rgba[at + 3] = 255;
        }
    f.char_width = w;
    return f;
}

// Trimming keeps the visible box plus one texel of margin (within the picture), says
// where it stood in src, and stores exactly those texels.
TEST(AtlastoolPacker, TrimmingCropsToTheVisibleTexelsWithAMargin) {
    struct Case {
        const char* label;
        int w, h, bx, by, bw, bh;
        int cx, cy, cw, ch;  // the expected crop
        bool src;            // whether the row gets src=
    };
    const Case cases[] = {
        {"border of 3 all round", 12, 10, 3, 3, 6, 4, 2, 2, 8, 6, true},
        {"visible at the top-left corner", 12, 10, 0, 0, 4, 4, 0, 0, 5, 5, true},
        {"margin clamped on every side", 8, 8, 1, 0, 6, 8, 0, 0, 8, 8, false},
        {"a single visible texel", 9, 9, 4, 4, 1, 1, 3, 3, 3, 3, true},
        {"nothing visible: one texel", 7, 5, 0, 0, 0, 0, 0, 0, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PackOptions options;
        options.padding = 0;
        options.trim = true;
        options.bleed = false;
        const auto frame = framed(c.w, c.h, c.bx, c.by, c.bw, c.bh);
        const auto atlas = atlastool::pack_groups({{"g", "g.png", {frame}}}, options);
        ASSERT_EQ(atlas.entries.size(), 1u);
        const auto& e = atlas.entries[0];
        EXPECT_EQ(std::tie(e.width, e.height), std::tie(c.cw, c.ch));
        ASSERT_EQ(e.fields.src.has_value(), c.src);
        if (c.src) {
            EXPECT_EQ(*e.fields.src, (atlas::format::Source{c.cx, c.cy, c.w, c.h}));
        }
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x)
                ASSERT_EQ(pixel_at(atlas.image, e.x + x, e.y + y), pixel_at(frame.pixels, c.cx + x, c.cy + y))
                    << x << "," << y;
    }
}

// Pictures identical after trimming share one rectangle (each row keeps its own src);
// pictures that differ in one texel do not; without dedup nothing is shared.
TEST(AtlastoolPacker, IdenticalPicturesAreStoredOnce) {
    Group group{"g", "g.png",
                {framed(10, 10, 2, 2, 4, 4), framed(14, 9, 7, 3, 4, 4), framed(10, 10, 2, 2, 4, 4, 1),
                 framed(5, 5, 0, 0, 0, 0), framed(9, 9, 0, 0, 0, 0)}};
    for (const bool dedup : {true, false}) {
        SCOPED_TRACE(dedup ? "dedup" : "no dedup");
        PackOptions options;
        options.trim = true;
        options.dedup = dedup;
        const auto atlas = atlastool::pack_pages({group}, options);
        ASSERT_EQ(atlas.pages.size(), 1u);
        const auto& e = atlas.pages[0].entries;
        const auto rect = [&](std::size_t i) { return std::tie(e[i].x, e[i].y, e[i].width, e[i].height); };
        EXPECT_EQ(rect(0) == rect(1), dedup) << "same texels at different places";
        EXPECT_NE(rect(0), rect(2)) << "one colour differs";
        EXPECT_EQ(rect(3) == rect(4), dedup) << "two empty pictures";
        EXPECT_EQ(e[1].fields.src, (atlas::format::Source{6, 2, 14, 9}));
        const std::int64_t crop = 6 * 6;
        EXPECT_EQ(atlas.stats.cropped, 3 * crop + 2);
        EXPECT_EQ(atlas.stats.stored, dedup ? 2 * crop + 1 : 3 * crop + 2);
        EXPECT_EQ(atlas.stats.visible, 3 * 16);
    }
}

// Groups that do not fit one page go to further pages, each group whole and in order;
// identical pictures are shared within a page only; a group larger than a page is
// refused by name.
TEST(AtlastoolPacker, PagesHoldWholeGroupsInOrder) {
    PackOptions options;
    options.max_size = 32;
    options.padding = 0;
    options.dedup = true;
    // Four groups of two 16x16 pictures: two groups fill a 32x32 page.
    std::vector<Group> groups;
    for (int g = 0; g < 4; ++g)
        groups.push_back({"g" + std::to_string(g), "g.png", {solid_frame(16, 16), framed(16, 16, 0, 0, 16, 16, g)}});
    const auto set = atlastool::pack_pages(groups, options);
    // The solid picture is shared within a page: g0, g1 and g2 need 4 boxes, one page.
    ASSERT_EQ(set.pages.size(), 2u);
    EXPECT_EQ(set.pages[0].entries.size(), 6u);
    EXPECT_EQ(set.pages[1].entries.size(), 2u);
    EXPECT_EQ(set.stats.stored, 6 * 16 * 16) << "the solid picture once per page";
    std::vector<std::string> order;
    for (const auto& page : set.pages) {
        std::set<std::string> in_page;
        for (const auto& e : page.entries) in_page.insert(e.group);
        for (const auto& name : in_page) order.push_back(name);
        EXPECT_LE(page.image.width, 32);
        EXPECT_LE(page.image.height, 32);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"g0", "g1", "g2", "g3"})) << "every group in exactly one page, in order";

    groups.push_back({"big", "big.png", {solid_frame(20, 20), framed(20, 20, 0, 0, 20, 20)}});
    try {
        atlastool::pack_pages(groups, options);
        ADD_FAILURE() << "no error";
    } catch (const atlastool::DoesNotFit& error) {
        EXPECT_NE(std::string(error.what()).find("group \"big\" (big.png)"), std::string::npos) << error.what();
    }
}

// Groups that share an identical picture go onto one page when they fit one together,
// so the picture is stored once: "a" and "c" share one, "b" fits beside neither. Filled
// strictly in order, a, b and c would take a page each and store the shared picture twice.
TEST(AtlastoolPacker, GroupsSharingAPictureShareAPage) {
    PackOptions options;
    options.max_size = 32;
    options.padding = 1;
    options.dedup = true;
    const std::vector<Group> groups{{"a", "a.png", {framed(16, 16, 0, 0, 16, 16, 1)}},
                                    {"b", "b.png", {framed(30, 20, 0, 0, 30, 20, 2)}},
                                    {"c", "c.png", {framed(16, 16, 0, 0, 16, 16, 1)}}};
    const auto set = atlastool::pack_pages(groups, options);
    ASSERT_EQ(set.pages.size(), 2u);
    std::vector<std::vector<std::string>> page_groups;
    for (const auto& page : set.pages) {
        page_groups.emplace_back();
        for (const auto& e : page.entries) page_groups.back().push_back(e.group);
    }
    EXPECT_EQ(page_groups, (std::vector<std::vector<std::string>>{{"a", "c"}, {"b"}}));
    const auto& first = set.pages[0].entries;
    EXPECT_EQ(std::tie(first[0].x, first[0].y), std::tie(first[1].x, first[1].y)) << "one rectangle for both";
    EXPECT_EQ(set.stats.stored, 16 * 16 + 30 * 20);
}

}  // namespace

namespace {

// A kept layout: pictures that still fit their boxes stay where they were and the page
// keeps its size; a picture that grew past its box, or a new one, places all anew.
TEST(AtlastoolPacker, AKeptLayoutHoldsWhileThePicturesFit) {
    atlastool::PackOptions options;
    options.trim = true;
    std::vector<Group> groups = groups_of({{40, 30}, {20, 20}, {64, 8}, {12, 50}, {33, 33}});
    const auto first = atlastool::pack_pages(groups, options);
    ASSERT_EQ(first.pages.size(), 1u);
    EXPECT_FALSE(first.kept_layout);
    options.keep = &first.layout;

    struct Case {
        const char* what;
        int group, width, height;  // the frame that changes, and its new size
        bool kept;
    };
    const Case cases[] = {
        {"the same size", 1, 20, 20, true},
        {"smaller", 0, 30, 10, true},
        {"larger than its box", 3, 12, 51, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Group> changed = groups_of({{40, 30}, {20, 20}, {64, 8}, {12, 50}, {33, 33}});
        changed[static_cast<std::size_t>(c.group)].frames[0] = solid_frame(c.width, c.height);
        const auto again = atlastool::pack_pages(changed, options);
        EXPECT_EQ(again.kept_layout, c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(again.pages[0].image.width, first.pages[0].image.width);
        EXPECT_EQ(again.pages[0].image.height, first.pages[0].image.height);
        for (std::size_t e = 0; e < first.pages[0].entries.size(); ++e) {
            EXPECT_EQ(again.pages[0].entries[e].x, first.pages[0].entries[e].x) << e;
            EXPECT_EQ(again.pages[0].entries[e].y, first.pages[0].entries[e].y) << e;
        }
    }
    std::vector<Group> more = groups_of({{40, 30}, {20, 20}, {64, 8}, {12, 50}, {33, 33}, {5, 5}});
    EXPECT_FALSE(atlastool::pack_pages(more, options).kept_layout) << "a new picture has no box";
}

}  // namespace

namespace {

// With many pictures, one that outgrew its box, or a new one, goes into free space:
// every other box stays where it was, the page keeps its size, and no two boxes (with
// their padding) overlap.
TEST(AtlastoolPacker, AKeptLayoutTakesAGrownOrNewPictureIntoFreeSpace) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 24; ++i) sizes.emplace_back(10 + (i * 7) % 23, 8 + (i * 5) % 19);
    atlastool::PackOptions options;
    options.size_mode = SizeMode::pow2;
    const auto first = atlastool::pack_pages(groups_of(sizes), options);
    ASSERT_EQ(first.pages.size(), 1u);
    options.keep = &first.layout;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        std::size_t moved;  // the entry that may move; the others stay
    };
    std::vector<std::pair<int, int>> grown = sizes;
    grown[5] = {grown[5].first + 9, grown[5].second + 6};
    std::vector<std::pair<int, int>> more = sizes;
    more.emplace_back(12, 12);
    const Case cases[] = {{"grown", grown, 5}, {"new", more, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto again = atlastool::pack_pages(groups_of(c.sizes), options);
        ASSERT_TRUE(again.kept_layout);
        const auto& page = again.pages[0];
        EXPECT_EQ(page.image.width, first.pages[0].image.width);
        EXPECT_EQ(page.image.height, first.pages[0].image.height);
        for (std::size_t e = 0; e < page.entries.size(); ++e) {
            const auto& a = page.entries[e];
            EXPECT_EQ(a.width, c.sizes[e].first);
            EXPECT_LE(a.x + a.width, page.image.width);
            EXPECT_LE(a.y + a.height, page.image.height);
            if (e != c.moved) {
                EXPECT_EQ(a.x, first.pages[0].entries[e].x) << e;
                EXPECT_EQ(a.y, first.pages[0].entries[e].y) << e;
            }
            for (std::size_t f = e + 1; f < page.entries.size(); ++f) {
                const auto& b = page.entries[f];
                const bool apart = a.x + a.width + options.padding <= b.x || b.x + b.width + options.padding <= a.x ||
                                   a.y + a.height + options.padding <= b.y || b.y + b.height + options.padding <= a.y;
                EXPECT_TRUE(apart) << e << " and " << f;
            }
        }
    }
}

}  // namespace
