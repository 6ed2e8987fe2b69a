// `atlastool preview`: the benchmark's own atlas outlined entry by entry with a legend of
// its groups, a crafted description's mistakes marked in red where they are, and bad
// input refused without a file. Regions of the picture are compared, never whole files,
// so a change of font leaves the tests standing.
#include "tool_fixture.h"

#include "atlimage/atl.h"
#include "atlimage/text_convert.h"
#include "tools/atlastool/preview.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace atlastool_test;
using atlastool::Preview;
using atlastool::PreviewBox;

std::uint32_t rgb_at(const gfx::Pixmap& p, int x, int y) { return pixel_at(p, x, y) >> 8; }

Preview preview_of(const std::string& atl, int scale) {
    const auto report = atlas::check_description(atl);
    EXPECT_TRUE(report.readable()) << report.error.message();
    gfx::Pixmap image = gfx::load_png(atlas::detail::companion_image_path(atl));
    gfx::apply_mask(image, 0, 0, 0);
    return atlastool::draw_preview(report, image, "atlone.atl", scale);
}

// Pixels of the box's border that have `colour`, and how many border pixels there are.
std::pair<int, int> border_pixels(const gfx::Pixmap& p, const PreviewBox& b, std::uint32_t colour) {
    int have = 0;
    int all = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) {
            if (x != b.x && y != b.y && x != b.x + b.width - 1 && y != b.y + b.height - 1) continue;
            ++all;
            if (rgb_at(p, x, y) == colour) ++have;
        }
    return {have, all};
}

int pixels_of(const gfx::Pixmap& p, const PreviewBox& b, std::uint32_t colour) {
    int n = 0;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) n += rgb_at(p, x, y) == colour ? 1 : 0;
    return n;
}

// No label overprints another label or the legend.
void expect_labels_apart(const Preview& preview) {
    const auto meet = [](const PreviewBox& a, const PreviewBox& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (std::size_t i = 0; i < preview.labels.size(); ++i) {
        const auto& a = preview.labels[i];
        EXPECT_FALSE(meet(a.box, preview.legend_area)) << a.text << " runs into the legend";
        EXPECT_LE(a.box.x + a.box.width, preview.picture.width) << a.text;
        for (std::size_t j = i + 1; j < preview.labels.size(); ++j)
            EXPECT_FALSE(meet(a.box, preview.labels[j].box)) << a.text << " overprints " << preview.labels[j].text;
    }
}

TEST(AtlastoolPreview, TheBenchmarksAtlasShowsItsEntriesAndGroups) {
    const std::map<std::string, int> groups = {{"mother.helmet_2", 3}, {"part_2", 8},    {"testa", 1},
                                               {"aliensc1.5_2", 3},    {"saucer.5", 1},  {"alienshots.5_2", 4},
                                               {"alienMGUN.5", 1}};
    const auto atl = atlas::TAtl::Load(ATLONE_ATL, -1);
    ASSERT_TRUE(atl);
    const gfx::Pixmap& atlas_picture = atl->image->picture();
    for (const int scale : {1, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Preview preview = preview_of(ATLONE_ATL, scale);
        const gfx::Pixmap& p = preview.picture;
        EXPECT_TRUE(preview.marks.empty());

        // The legend: seven groups, their frame counts, nothing missing, distinct
        // colours that are not the red of findings, each swatch filled with its colour.
        ASSERT_EQ(preview.legend.size(), 7u);
        std::set<std::uint32_t> colours;
        std::map<std::string, std::uint32_t> colour_of;
        for (const auto& row : preview.legend) {
            SCOPED_TRACE(row.group);
            ASSERT_EQ(groups.count(row.group), 1u);
            EXPECT_EQ(row.frames, groups.at(row.group));
            EXPECT_TRUE(row.missing.empty());
            EXPECT_NE(row.colour, atlastool::finding_red);
            colours.insert(row.colour);
            colour_of[row.group] = row.colour;
            EXPECT_EQ(pixels_of(p, row.swatch, row.colour), row.swatch.width * row.swatch.height);
            EXPECT_EQ(pixels_of(p, row.row, atlastool::finding_red), 0);
        }
        EXPECT_EQ(colours.size(), 7u);

        // Exactly the 21 entries, each outlined in its group's colour at its place.
        ASSERT_EQ(preview.outlines.size(), 21u);
        for (const auto& o : preview.outlines) {
            SCOPED_TRACE("line " + std::to_string(o.line));
            const std::size_t e = static_cast<std::size_t>(o.line - 4);  // rows start on line 4
            EXPECT_EQ(o.colour, colour_of[o.group]);
            EXPECT_EQ(o.box.x, preview.image.x + static_cast<int>(atl->u0[e] * 512) * scale);
            EXPECT_EQ(o.box.y, preview.image.y + static_cast<int>(atl->v0[e] * 512) * scale);
            EXPECT_EQ(o.box.width, atl->widths[e] * scale);
            EXPECT_EQ(o.box.height, atl->heights[e] * scale);
            const auto [have, all] = border_pixels(p, o.box, o.colour);
            EXPECT_EQ(have, all);
        }

        // The image itself: an opaque pixel of the face of "testa" (entry 11, at
        // 130, 79), and a transparent corner showing the checkerboard.
        const int fx = 130 + 32;
        const int fy = 79 + 40;
        ASSERT_EQ(pixel_at(atlas_picture, fx, fy) & 0xff, 0xffu);
        for (int dy = 0; dy < scale; ++dy)
            EXPECT_EQ(rgb_at(p, preview.image.x + fx * scale + dy, preview.image.y + fy * scale + dy),
                      pixel_at(atlas_picture, fx, fy) >> 8);
        ASSERT_EQ(pixel_at(atlas_picture, 500, 500) & 0xff, 0u);
        const std::uint32_t corner = rgb_at(p, preview.image.x + 500 * scale, preview.image.y + 500 * scale);
        EXPECT_TRUE(corner == 0xffffff || corner == 0xcccccc) << std::hex << corner;
        EXPECT_FALSE(preview.dark_background) << "coloured art keeps the light checkerboard";
        expect_labels_apart(preview);
    }
}

TEST(AtlastoolPreview, TheCommandWritesThePictureItDraws) {
    ScratchDir dir;
    const ToolRun run = run_tool({"preview", "-o", dir / "shown/atlone.png", "--scale", "2", ATLONE_ATL});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("no findings"), std::string::npos) << run.out;
    const gfx::Pixmap written = gfx::load_png(dir / "shown/atlone.png");
    const Preview drawn = preview_of(ATLONE_ATL, 2);
    ASSERT_EQ(written.width, drawn.picture.width);
    ASSERT_EQ(written.height, drawn.picture.height);
    EXPECT_TRUE(written.rgba == drawn.picture.rgba);
}

// Overlapping entries, an entry outside the image, an empty entry, a row beyond the
// count and a missing frame: red marks at those places, the findings printed as check
// prints them, status 1.
TEST(AtlastoolPreview, MistakesAreMarkedInRedWhereTheyAre) {
    ScratchDir dir;
    write_bytes(dir / "bad.png", testing_support::encode_rgba_png(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 0)));
    write_text(dir / "bad.atl",
               "#frames: 5\r\n"
               "ship_0, 0, 0, 24, 24, 24, ship, 0\r\n"     // line 2
               "ship_2, 16, 16, 24, 24, 24, ship, 2\r\n"   // line 3: overlaps line 2
               "rock_0, 50, 40, 30, 30, 30, rock, 0\r\n"   // line 4: outside
               "dot_0, 10, 50, 0, 0, 0, dot, 0\r\n"        // line 5: empty
               "far_0, 40, 0, 16, 16, 16, far, 0\r\n"      // line 6: fine
               "extra, 2, 40, 8, 8, 8, extra, 0\r\n");     // line 7: beyond the count
    const ToolRun run = run_tool({"preview", "-o", dir / "bad_preview.png", "--scale", "2", dir / "bad.atl"});
    ASSERT_NO_FATAL_FAILURE(expect_labels_apart(atlastool::draw_preview(atlas::check_description(dir / "bad.atl"),
                                                                        gfx::Pixmap{}, "bad.atl", 1)));
    EXPECT_EQ(run.status, 1) << run.err;
    const ToolRun check = run_tool({"check", dir / "bad.atl"});
    EXPECT_EQ(run.out.substr(0, check.out.size()), check.out) << "the findings as check prints them";
    const gfx::Pixmap written = gfx::load_png(dir / "bad_preview.png");
    ASSERT_FALSE(written.empty());

    const auto report = atlas::check_description(dir / "bad.atl");
    const Preview preview = atlastool::draw_preview(report, gfx::Pixmap{}, "bad.atl", 2);
    const gfx::Pixmap& p = preview.picture;
    EXPECT_TRUE(written.rgba == p.rgba);

    struct Want {
        int line;
        atlas::FindingKind kind;
        int x, y;  // in image pixels: the mark's top-left corner
    };
    const Want wants[] = {
        {3, atlas::FindingKind::overlap, 16, 16},
        {4, atlas::FindingKind::outside, 50, 40},
        {5, atlas::FindingKind::empty_rect, 10, 50},
        {7, atlas::FindingKind::beyond_count, 2, 40},
    };
    ASSERT_EQ(preview.marks.size(), std::size(wants));
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        const auto& want = wants[i];
        const auto& mark = preview.marks[i];
        SCOPED_TRACE("line " + std::to_string(want.line));
        EXPECT_EQ(mark.line, want.line);
        EXPECT_EQ(mark.kind, want.kind);
        const int x = preview.image.x + want.x * 2;
        const int y = preview.image.y + want.y * 2;
        if (want.kind == atlas::FindingKind::empty_rect) {
            // A cross centred on the point.
            EXPECT_EQ(rgb_at(p, x, y), atlastool::finding_red);
            EXPECT_EQ(rgb_at(p, x - 4, y - 4), atlastool::finding_red);
            EXPECT_EQ(rgb_at(p, x + 4, y - 4), atlastool::finding_red);
        } else {
            EXPECT_EQ(mark.box.x, x);
            EXPECT_EQ(mark.box.y, y);
            const auto [have, all] = border_pixels(p, mark.box, atlastool::finding_red);
            EXPECT_EQ(have, all);
        }
    }
    // The entry outside the image reaches past the image's area on the picture.
    EXPECT_GT(preview.marks[1].box.x + preview.marks[1].box.width, preview.image.x + preview.image.width);
    EXPECT_LE(preview.marks[1].box.x + preview.marks[1].box.width, p.width);
    // Both partners of the overlap are outlined.
    EXPECT_EQ(preview.marks[0].other_line, 2);
    // (The label of the entry that overlaps it may cross its border.)
    const auto [partner_red, partner_all] = border_pixels(p, preview.marks[0].other, atlastool::finding_red);
    EXPECT_GE(partner_red * 10, partner_all * 9);
    EXPECT_EQ(preview.marks[0].other.x, preview.image.x);
    // Every finding's message is in the legend, in red, in the report's order.
    ASSERT_EQ(preview.findings.size(), report.findings.size());
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const auto& f = report.findings[i];
        EXPECT_EQ(preview.findings[i].text, "line " + std::to_string(f.line) + ": " + f.message);
        ASSERT_FALSE(preview.findings[i].rows.empty());
        for (const auto& row : preview.findings[i].rows) EXPECT_GT(pixels_of(p, row, atlastool::finding_red), 0);
    }
    // The pixels the two ships share are tinted red.
    const std::uint32_t shared = rgb_at(p, preview.image.x + 20 * 2, preview.image.y + 20 * 2);
    EXPECT_GT(shared >> 16, (shared >> 8 & 0xff) + 60) << std::hex << shared;
    // The fine entry has no red on it, and only the group that lacks a frame has red in
    // its legend row.
    for (const auto& o : preview.outlines) {
        if (o.group == "far") {
            EXPECT_EQ(pixels_of(p, o.box, atlastool::finding_red), 0);
        }
    }
    ASSERT_EQ(preview.legend.size(), 4u);
    for (const auto& row : preview.legend) {
        SCOPED_TRACE(row.group);
        EXPECT_EQ(row.missing, row.group == "ship" ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(pixels_of(p, row.row, atlastool::finding_red) > 0, row.group == "ship");
    }
}

// Coordinates far outside the image are cut to the area shown: the picture stays small
// and the far entries are still marked.
TEST(AtlastoolPreview, FarAwayRectanglesAreCutToTheAreaShown) {
    const auto report = atlas::check_description_text("#frames: 3\n"
                                                      "huge, -1e30, 5, 1e31, 8, 0, a, 0\n"
                                                      "far, 1e38, 1e38, 1e38, 1e38, 0, b, 0\n"
                                                      "ok, 2, 2, 4, 4, 4, c, 0\n",
                                                      64, 64);
    const Preview preview = atlastool::draw_preview(report, gfx::Pixmap{}, "far.atl", 1);
    EXPECT_LT(preview.picture.width, 64 * 3 + 700);  // the legend lists the findings' messages
    EXPECT_LT(preview.picture.height, 64 * 3 + 100);
    ASSERT_EQ(preview.outlines.size(), 3u);
    for (const auto& o : preview.outlines) {
        EXPECT_GE(o.box.x, 0);
        EXPECT_LE(o.box.x + o.box.width, preview.picture.width);
    }
    EXPECT_FALSE(preview.marks.empty());
}

// A font atlas: white glyphs get a dark checkerboard, every glyph is labelled with its
// character (U+XXXX for the blank space), no label overprints another or the legend, at
// scale 1, where most labels go beside or away from their cells, and at scale 3.
TEST(AtlastoolPreview, AFontAtlasShowsItsCharactersOnDarkGround) {
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
    ScratchDir dir;
    ASSERT_EQ(run_tool({"font", "-o", dir / "sans", "--size", "16", "--chars", "32-126,0x410-0x44F", font}).status, 0);
    const auto report = atlas::check_description(dir / "sans.atl");
    gfx::Pixmap image = gfx::load_png(dir / "sans.png");
    for (const int scale : {1, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const Preview preview = atlastool::draw_preview(report, image, "sans.atl", scale);
        EXPECT_TRUE(preview.dark_background);
        ASSERT_EQ(preview.legend.size(), 1u);
        EXPECT_TRUE(preview.legend[0].font);
        EXPECT_TRUE(preview.legend[0].missing.empty()) << "the frames entry 0 holds draw nothing: no mistake";
        std::map<int, std::string> label_of;
        for (const auto& o : preview.outlines) {
            EXPECT_TRUE(o.glyph);
            label_of[o.frame] = o.label;
            if (!o.label.empty()) {
                EXPECT_GT(o.label_box.width, 0) << o.label;
            }
        }
        EXPECT_EQ(label_of[0], "U+0020");
        EXPECT_EQ(label_of['A' - 32], "A");
        EXPECT_EQ(label_of[0x416 - 32], "\u0416");
        EXPECT_EQ(label_of[0x44F - 32], "\u044F");
        int labelled = 0;
        for (const auto& [frame, label] : label_of) labelled += label.empty() ? 0 : 1;
        EXPECT_EQ(labelled, 159);
        expect_labels_apart(preview);
        // The checkerboard is dark where the image is transparent.
        const std::uint32_t corner = rgb_at(preview.picture, preview.image.x + preview.image.width - 1,
                                            preview.image.y + preview.image.height - 1);
        EXPECT_LT(corner & 0xff, 0x40u) << std::hex << corner;
    }
}

TEST(AtlastoolPreview, BadInputWritesNothing) {
    ScratchDir dir;
    write_text(dir / "broken.atl", "#frames: 1\r\na_0, 0, 0, 4, 4, 4, a, 0\r\n");
    write_text(dir / "broken.png", "not a picture");
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* named;
    };
    const Case cases[] = {
        {"broken image", {"preview", "-o", dir / "out/p.png", dir / "broken.atl"}, "broken.png"},
        {"missing description", {"preview", "-o", dir / "out/p.png", dir / "none.atl"}, "none.atl"},
        {"no output", {"preview", dir / "broken.atl"}, "-o"},
        {"scale 0", {"preview", "-o", dir / "out/p.png", "--scale", "0", ATLONE_ATL}, "--scale"},
        {"a scale too large for a PNG", {"preview", "-o", dir / "out/p.png", "--scale", "40", ATLONE_ATL}, "--scale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(dir.files(), (std::vector<std::string>{"broken.atl", "broken.png"}));
    }
}

}  // namespace

// Hundreds of groups: the legend flows into columns beside the art instead of a strip
// many times the art's height, every row whole on the picture, apart from the others,
// in order down each column and then across.
TEST(AtlastoolPreview, ManyGroupsGiveALegendInColumnsBesideTheArt) {
    std::string text = "#frames: 300\n";
    for (int i = 0; i < 300; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "e%d, %d, %d, 10, 10, 10, group_%d, 0\n", i, i % 20 * 12, i / 20 * 12, i);
        text += row;
    }
    const auto report = atlas::check_description_text(text, 256, 256);
    const Preview preview = atlastool::draw_preview(report, gfx::Pixmap{}, "many.atl", 1);
    ASSERT_EQ(preview.legend.size(), 300u);
    // One column would be some 4,800 pixels tall; one row of columns some 40,000 wide.
    const PreviewBox& last = preview.legend.back().row;
    const int legend_w = last.x + last.width - preview.legend[0].row.x;
    const int legend_h = preview.picture.height;
    EXPECT_LT(legend_h, 1200);
    EXPECT_LT(legend_w, 2 * legend_h);
    EXPECT_LT(legend_h, 2 * legend_w);
    const auto meet = [](const PreviewBox& a, const PreviewBox& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    int columns = 1;
    for (std::size_t i = 0; i < preview.legend.size(); ++i) {
        const PreviewBox& row = preview.legend[i].row;
        SCOPED_TRACE(preview.legend[i].group);
        EXPECT_GE(row.x, preview.image.x + preview.image.width);
        EXPECT_LE(row.x + row.width, preview.picture.width);
        EXPECT_LE(row.y + row.height, preview.picture.height);
        EXPECT_GT(pixels_of(preview.picture, preview.legend[i].swatch, preview.legend[i].colour), 0);
        if (i == 0) continue;
        const PreviewBox& before = preview.legend[i - 1].row;
        EXPECT_FALSE(meet(row, before));
        const bool below = row.x == before.x && row.y == before.y + before.height;
        const bool next_column = row.x > before.x + before.width && row.y == preview.legend[0].row.y;
        EXPECT_TRUE(below || next_column) << "row " << i;
        columns += next_column ? 1 : 0;
    }
    EXPECT_GT(columns, 2);
}

// A page index: every page drawn into OUT-K.png, or one page with --page N; a page the
// index lacks, or --page on a single description, is refused and writes nothing.
TEST(AtlastoolPreview, APageIndexIsDrawnPageByPageOrOnePage) {
    const ScratchDir dir;
    for (const int i : {0, 1, 2})
        write_sheet(dir / std::string("s").append(std::to_string(i)).append(".png"), {i, 2, 2, 20, 20});
    const auto packed =
        run_tool({"pack", "-o", dir / "set", "--max-size", "64", dir / "s0.png:20x20", dir / "s1.png:20x20",
                  dir / "s2.png:20x20"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    ASSERT_TRUE(fs::exists(dir / "set.pages")) << packed.out;

    const auto all = run_tool({"preview", "-o", dir / "look.png", dir / "set.pages"});
    ASSERT_EQ(all.status, 0) << all.err;
    const auto first = gfx::load_png(dir / "look-0.png");
    const auto second = gfx::load_png(dir / "look-1.png");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_FALSE(fs::exists(dir / "look.png"));
    EXPECT_NE(all.out.find("set-1.atl: no findings"), std::string::npos) << all.out;

    const auto one = run_tool({"preview", "-o", dir / "one.png", "--page", "1", dir / "set.pages"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(read_bytes(dir / "one.png"), read_bytes(dir / "look-1.png"));

    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"preview", "-o", dir / "no.png", "--page", "9", dir / "set.pages"}, "--page 9: " + dir / "set.pages"},
        {{"preview", "-o", dir / "no.png", "--page", "0", dir / "set-0.atl"}, "is one description, not a page index"},
    };
    for (const auto& r : refused) {
        const auto run = run_tool(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "no.png"));
    }
}
