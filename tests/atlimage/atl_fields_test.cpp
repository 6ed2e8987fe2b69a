// Fields after the eighth column (trim source, pivot, frame time, nine-slice), entry
// names, and the page index of an atlas set: read, bounded, written, checked, loaded and
// drawn as the whole picture would be.
#include "atlimage/atl_check.h"
#include "atlimage/atl_fields.h"
#include "atlimage/atl_format.h"
#include "atlimage/atl_image.h"
#include "atlimage/atl_pages.h"
#include "atlimage/atl_set.h"

#include "atl_fixtures.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using atlas::format::Fields;
using atlas::format::Insets;
using atlas::format::Pivot;
using atlas::format::Source;

// The eight columns every case below shares: a 10 x 8 rectangle.
constexpr std::string_view columns = "e, 4, 4, 10, 8, 10, g, 0";

// The argument order is that of Fields: src, pivot, ms, nine. A field left out stays unset, which
// is how the tests say that it must not be read.
Fields make(std::optional<Source> src = {}, std::optional<Pivot> pivot = {}, std::optional<std::int32_t> ms = {},
            std::optional<Insets> nine = {}) {
    return Fields{src, pivot, ms, nine};
}

Fields fields_of(std::string_view extra, std::vector<atlas::format::FieldProblem>* problems = nullptr) {
    const std::string line = std::string(columns) + std::string(extra);
    const auto row = atlas::format::read_row(line);
    return atlas::format::read_fields(row, problems);
}

// Each case must give exactly the expected fields and at most one problem. A bad field is dropped
// on its own and stays unset; it does not make the row unreadable.
TEST(Fields, ReadStrictlyAndBoundedByThePicture) {
    struct Case {
        const char* extra;
        Fields fields;
        const char* problem;  // part of the one problem reported, or "" for none
    };
    const Fields none;
    // Without src the picture is the 10 x 8 rectangle; with src it has the size in the last two
    // numbers. A pivot of 60 -30 passes with src=0 0 40 40, since the limits become 80 and -40. In
    // nine, the first and third insets share the width: 10 + 20 = 30 fits a picture 40 wide but
    // would not fit 10. Of a key given twice the first value stays.
    const Case cases[] = {
        {"", none, ""},
        {", src=2 3 16 12", make(Source{2, 3, 16, 12}), ""},
        {", pivot=8 11.5", make(std::nullopt, Pivot{8, 11.5f}), ""},
        {", ms=120", make(std::nullopt, std::nullopt, 120), ""},
        {", nine=2 2 3 3", make(std::nullopt, std::nullopt, std::nullopt, Insets{2, 2, 3, 3}), ""},
        {", nine=1 1 1 1, ms=40, pivot=-2 0, src=0 0 10 8",
         make(Source{0, 0, 10, 8}, Pivot{-2, 0}, 40, Insets{1, 1, 1, 1}), ""},
        // Pivot and nine-slice are measured by the src picture when there is one.
        {", src=0 0 40 40, pivot=60 -30, nine=10 10 20 20", make(Source{0, 0, 40, 40}, Pivot{60, -30}, std::nullopt,
                                                                 Insets{10, 10, 20, 20}), ""},
        {", future=1 2", none, "unknown key \"future\""},
        {", plain", none, "is not a KEY=VALUE field"},
        {", =3", none, "is not a KEY=VALUE field"},
        {", ms=12.5", none, "ms takes one whole number"},
        {", ms=", none, "ms takes one whole number"},
        {", ms=+5", none, "ms takes one whole number"},
        {", src=1 2 3", none, "src takes four whole numbers"},
        {", src=1 2 3 4 5", none, "src takes four whole numbers"},
        {", pivot=1 2x", none, "pivot takes two numbers"},
        {", ms=99999999999", none, "ms takes one whole number"},
        {", ms=5, ms=6", make(std::nullopt, std::nullopt, 5), "given twice"},
        {", ms=0", none, "a frame time is 1 to 3600000 ms"},
        {", src=-1 0 16 16", none, "does not fit"},
        {", src=7 0 16 16", none, "does not fit"},  // 7 + 10 > 16
        {", src=0 1 10 8", none, "does not fit"},   // 1 + 8 > 8
        {", src=0 0 70000 8", none, "does not fit"},
        {", pivot=21 0", none, "further outside the picture"},   // beyond 2 x 10
        {", pivot=0 -8.5", none, "further outside the picture"},  // beyond -8
        {", pivot=nan 0", none, "further outside the picture"},
        {", nine=6 0 5 0", none, "do not fit"},  // 6 + 5 > 10
        {", nine=0 -1 0 0", none, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::vector<atlas::format::FieldProblem> problems;
        EXPECT_EQ(fields_of(c.extra, &problems), c.fields);
        if (std::string_view(c.problem).empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front().message;
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].message.find(c.problem), std::string::npos) << problems[0].message;
            // unknown_key separates a key this reader does not know from a known key with a bad
            // value.
            EXPECT_EQ(problems[0].unknown_key, std::string_view(c.problem).starts_with("unknown key"));
        }
    }
}

// Writing and reading must be exact inverses, compared with == on floats. 1/3 has no finite
// decimal form, so the writer has to give enough digits to restore the same float.
TEST(Fields, WrittenRowsReadBackWithTheirFields) {
    const Fields cases[] = {
        make(),
        make(Source{1, 2, 30, 40}),
        make(Source{0, 0, 12, 9}, Pivot{6, 8.25f}, 100, Insets{2, 3, 4, 5}),
        make(std::nullopt, Pivot{-0.1f, 1.0f / 3.0f}),
    };
    for (const Fields& fields : cases) {
        atlas::format::Row row;
        row.name = "walk_0";
        row.x = 4;
        row.y = 5;
        row.w = 10;
        row.h = 8;
        row.charW = 10;
        row.group = "walk";
        std::string out;
        atlas::format::write_row(row, fields, out);
        ASSERT_TRUE(out.ends_with("\r\n"));
        // read_row is given a line without its ending, so the two bytes of "\r\n" are cut off
        // first.
        const auto back = atlas::format::read_row(std::string_view(out).substr(0, out.size() - 2));
        EXPECT_EQ(back.group, "walk");
        EXPECT_EQ(back.frame, 0);
        // Unset fields write no extra columns, so a plain row stays a plain row of eight.
        EXPECT_EQ(back.has_extra, !fields.empty()) << out;
        std::vector<atlas::format::FieldProblem> problems;
        EXPECT_EQ(atlas::format::read_fields(back, &problems), fields) << out;
        EXPECT_TRUE(problems.empty()) << out;
    }
}

TEST(Fields, CheckReportsIgnoredFieldsOnTheirLines) {
    const std::string description =
        "#frames: 3\n"
        "a, 0, 0, 8, 8, 8, a, 0, src=0 0 16 16, pivot=8 16\n"
        "b, 10, 0, 8, 8, 8, b, 0, ms=-5, colour=red\n"
        "c, 20, 0, 8, 8, 8, c, 0, nine=4 4 4 4\n";
    const auto report = atlas::check_description_text(description, 64, 64);
    ASSERT_TRUE(report.readable());
    std::string all;
    for (const auto& f : report.findings) all += std::to_string(f.line) + ": " + f.message + "\n";
    ASSERT_EQ(report.findings.size(), 2u) << all;
    for (const auto& finding : report.findings) {
        EXPECT_EQ(finding.line, 3);
        EXPECT_EQ(finding.kind, atlas::FindingKind::field);
    }
    EXPECT_NE(all.find("ms=-5: a frame time"), std::string::npos) << all;
    EXPECT_NE(all.find("unknown key \"colour\""), std::string::npos) << all;
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_EQ(report.rows[0].fields.src, (Source{0, 0, 16, 16}));
    EXPECT_EQ(report.rows[2].fields.nine, (Insets{4, 4, 4, 4}));
}

// ---- a loaded atlas ------------------------------------------------------------------------

// Entry 0 is a 16 x 12 picture trimmed to its 6 x 5 pixels at (3, 2); entry 1 is the
// whole picture; entry 2 has fields that all break their bounds.
constexpr std::string_view trimmed_description =
    "#frames: 4\n"
    "walk_0, 20, 4, 6, 5, 16, walk, 0, src=3 2 16 12, pivot=8 12, ms=80\n"
    "whole, 0, 20, 16, 12, 16, whole, 0, nine=2 2 2 2\n"
    "broken, 40, 0, 4, 4, 4, broken, 0, src=2 2 5 5, pivot=99 0, ms=0, nine=3 0 3 0\n"
    "walk_1, 20, 4, 6, 5, 16, walk, 1, src=1 0 16 12, ms=120\n";

// Each test runs once per frame kind against a display that records quads. set_transform changes
// state that outlives a test, so TearDown sets it back to no rotation and scale 1.
class Trimmed : public ::testing::TestWithParam<gfx::FrameKind> {
protected:
    void SetUp() override {
        display = std::make_unique<atl_test::RecordingDisplay>(GetParam());
        atl = atl_test::load_description(trimmed_description, 64, 32);
        ASSERT_TRUE(atl);
    }
    void TearDown() override {
        gfx::set_transform(0, 1, 1);
        display.reset();
    }
    std::vector<gfx::RecordingBackend::Quad>& quads() { return display->backend().quads; }

    std::unique_ptr<atl_test::RecordingDisplay> display;
    std::shared_ptr<atlas::TAtl> atl;
};

// Sizes given to callers are those of the untrimmed picture: widths[0] is the 16 from src, not the
// 6 stored in the atlas. EntryPlacement says where the stored pixels sit inside that picture, (3,
// 2); EntryRect says where they sit in the atlas, at x 20.
TEST_P(Trimmed, SizesPivotsAndTimesAreTheWholePictures) {
    EXPECT_EQ(atl->widths[0], 16);
    EXPECT_EQ(atl->heights[0], 12);
    const auto placed = atl->EntryPlacement(0);
    EXPECT_EQ(placed.x, 3);
    EXPECT_EQ(placed.y, 2);
    EXPECT_EQ(placed.w, 6);
    EXPECT_EQ(placed.h, 5);
    const auto rect = atl->EntryRect(0);
    EXPECT_EQ(rect.x, 20);
    EXPECT_EQ(rect.w, 6);
    const auto whole = atl->EntryPlacement(1);
    EXPECT_EQ(whole.x, 0);
    EXPECT_EQ(whole.w, 16);
    EXPECT_EQ(atl->EntryPivot(0), (Pivot{8, 12}));
    EXPECT_EQ(atl->EntryMs(0), 80);
    EXPECT_EQ(atl->EntryNine(1), (Insets{2, 2, 2, 2}));
    // Fields out of bounds are ignored, the row itself is read as before.
    EXPECT_EQ(atl->EntryFields(2), nullptr);
    // Why entry 2 lost its fields: src 2 + 4 is more than 5, the pivot is too far out, ms is 0 and
    // the insets 3 + 3 exceed 4. Without src, its width is the 4 of its own rectangle.
    EXPECT_EQ(atl->widths[2], 4);
    EXPECT_EQ(atl->EntryPlacement(2).w, 4);
    EXPECT_FALSE(atl->EntryPivot(7).has_value());
    EXPECT_EQ(atl->EntryMs(-1), 0);
}

// FindEntry looks at the first column, not at the group: "walk" is a group here and no entry, so
// it gives -1. An empty name is not matched either, although EntryName returns one for a bad
// index.
TEST_P(Trimmed, NamesAreKeptAndFound) {
    EXPECT_EQ(atl->EntryName(0), "walk_0");
    EXPECT_EQ(atl->EntryName(3), "walk_1");
    EXPECT_EQ(atl->EntryName(4), "");
    EXPECT_EQ(atl->EntryName(-1), "");
    EXPECT_EQ(atl->FindEntry("broken"), 2);
    EXPECT_EQ(atl->FindEntry("walk"), -1);
    EXPECT_EQ(atl->FindEntry(""), -1);
}

// The trimmed entry's quad is the part of the whole picture's quad where its pixels
// stood, under any handle, rotation and scale, in both ways of drawing.
TEST_P(Trimmed, DrawsWhereTheWholePictureWould) {
    struct Case {
        float degrees, sx, sy, hx, hy;
    };
    // The last case combines a mirror, a quarter turn and a half-pixel handle, where a wrong order
    // of scaling and rotating would show. Handles are in pixels of the whole picture.
    const Case cases[] = {{0, 1, 1, 0, 0}, {0, 1, 1, 8, 6}, {30, 2, 1.5f, 8, 12}, {-90, -1, 1, 3.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, scale " << c.sx << "," << c.sy << ", handle "
                                        << c.hx << "," << c.hy);
        gfx::set_transform(c.degrees, c.sx, c.sy);
        for (const bool on_renderer : {false, true}) {
            quads().clear();
            if (on_renderer)
                atl->DrawEntry(gfx::default_renderer(), 100, 60, 0, c.hx, c.hy);
            else
                atl->DrawEntry(100, 60, 0, c.hx, c.hy);
            ASSERT_EQ(quads().size(), 1u);
            const auto& q = quads()[0].corners;
            // The whole 16 x 12 picture's transform, applied to the corners of the
            // trimmed pixels (3..9 by 2..7).
            const double r = c.degrees * 3.14159265358979323846 / 180.0;
            // Corners run from the top left clockwise, with y growing downwards.
            const double px[4] = {3, 9, 9, 3}, py[4] = {2, 2, 7, 7};
            for (int i = 0; i < 4; ++i) {
                // Move to the handle, scale, rotate, then add the draw point. Unrotated with
                // handle (8, 6), the first corner is 100 + (3 - 8) = 95 and 60 + (2 - 6) = 56.
                const double dx = (px[i] - c.hx) * c.sx, dy = (py[i] - c.hy) * c.sy;
                EXPECT_NEAR(q[i].x, 100 + dx * std::cos(r) - dy * std::sin(r), 1e-3) << "corner " << i;
                EXPECT_NEAR(q[i].y, 60 + dx * std::sin(r) + dy * std::cos(r), 1e-3) << "corner " << i;
            }
            EXPECT_EQ(q[0].u, atl->u0[0]);
            EXPECT_EQ(q[2].v, atl->v1[0]);
        }
    }
}

TEST_P(Trimmed, ImagesDrawAboutThePivotAndTimeTheirFrames) {
    auto walk = atlas::TAtlImage::Create(atl, "walk");
    ASSERT_EQ(walk->lastFrame, 1);
    // Mid-handled: the middle of the whole picture, (8, 6), lands on the point.
    walk->Draw(50, 50, 0);
    // About the pivot: (8, 12), the feet.
    walk->usePivot = true;
    walk->Draw(50, 50, 0);
    // A frame without a pivot keeps the mid handle.
    walk->Draw(50, 50, 1);
    ASSERT_EQ(quads().size(), 3u);
    // Quad 0 lies at 50 - 8 + 3 = 45 and 50 - 6 + 2 = 46, the trim offset added to the mid handle.
    // With the pivot, y becomes 50 - 12 + 2 = 40. Frame 1 has no pivot and is trimmed at (1, 0),
    // giving 43 and 44.
    EXPECT_FLOAT_EQ(quads()[0].corners[0].x, 50 - 8 + 3);
    EXPECT_FLOAT_EQ(quads()[0].corners[0].y, 50 - 6 + 2);
    EXPECT_FLOAT_EQ(quads()[1].corners[0].x, 50 - 8 + 3);
    EXPECT_FLOAT_EQ(quads()[1].corners[0].y, 50 - 12 + 2);
    EXPECT_FLOAT_EQ(quads()[2].corners[0].x, 50 - 8 + 1);
    EXPECT_FLOAT_EQ(quads()[2].corners[0].y, 50 - 6 + 0);

    EXPECT_EQ(walk->FrameMs(0), 80);
    EXPECT_EQ(walk->FrameMs(1), 120);
    // A frame past the last one has no time of its own, so the caller's default of 55 comes back.
    EXPECT_EQ(walk->FrameMs(2, 55), 55);
    // 80 ms of frame 0, then 120 ms of frame 1, looping every 200 ms.
    const std::pair<std::int64_t, std::int32_t> times[] = {{0, 0}, {79, 0}, {80, 1}, {199, 1}, {200, 0}, {1085, 1}};
    // 1085 is five loops of 200 ms plus 85, which falls in frame 1; 80 and 200 are each the first
    // millisecond of a new frame.
    for (const auto& [ms, frame] : times) EXPECT_EQ(walk->FrameAt(ms), frame) << ms << " ms";
    // Time before the start shows frame 0, and so does an image without frames, whose loop length
    // would be 0.
    EXPECT_EQ(walk->FrameAt(-5), 0);
    EXPECT_EQ(atlas::TAtlImage::Create(atl, "nope")->FrameAt(500), 0);
}

// This also covers the Trimmed tests further down, since they are registered under the same
// fixture.
INSTANTIATE_TEST_SUITE_P(BothFrameKinds, Trimmed,
                         ::testing::Values(gfx::FrameKind::opengl, gfx::FrameKind::sdl_renderer),
                         [](const auto& param_info) { return std::string(atl_test::frame_kind_name(param_info.param)); });

TEST(ReadDescriptionFields, TheDataOnlyReaderKeepsTheFieldsLoadKeeps) {
    const auto stream = gfx::open_memory_stream(
        std::span(reinterpret_cast<const std::uint8_t*>(trimmed_description.data()), trimmed_description.size()));
    ASSERT_TRUE(stream);
    const auto description = atlas::read_description(*stream);
    ASSERT_EQ(description.entries.size(), 4u);
    EXPECT_EQ(description.entries[0].fields.src, (Source{3, 2, 16, 12}));
    EXPECT_EQ(description.entries[0].fields.ms, 80);
    EXPECT_TRUE(description.entries[2].fields.empty());
}

// ---- the page index and sets ---------------------------------------------------------------

TEST(PageIndex, ReadOrRefusedWithTheLine) {
    struct Case {
        const char* text;
        std::vector<std::string> pages;  // joined to the index's folder "art/"
        const char* problem;             // part of the error's detail when refused
    };
    // The accepted cases show what is tolerated: CRLF or LF, blank lines, '#' comments after the
    // header and a last line without an ending. Names are joined to the index's folder. The
    // refused names are those that could point elsewhere: an absolute path, a "..", a backslash,
    // or a colon as in "incbin::". Line numbers count from 1 with the header included.
    const Case cases[] = {
        {"#atlas pages: 2\r\ns-0.atl\r\ns-1.atl\r\n", {"art/s-0.atl", "art/s-1.atl"}, ""},
        {"#atlas pages: 1\n\n# made by hand\nsub/s.atl", {"art/sub/s.atl"}, ""},
        {"#frames: 2\n", {}, "line 1: not a page index"},
        {"#atlas pages: 0\n", {}, "line 1: the page count"},
        {"#atlas pages: 2x\na\nb\n", {}, "line 1: the page count"},
        {"#atlas pages: 99999\n", {}, "line 1: the page count"},
        {"#atlas pages: 2\na.atl\n", {}, "lists 1 pages, its count says 2"},
        {"#atlas pages: 1\na.atl\nb.atl\n", {}, "line 3: more page lines"},
        {"#atlas pages: 1\n/etc/passwd\n", {}, "line 2: page \"/etc/passwd\" refused: an absolute path"},
        {"#atlas pages: 1\nsub/../../x.atl\n", {}, "line 2: page \"sub/../../x.atl\" refused: a \"..\" segment"},
        {"#atlas pages: 1\n..\\x.atl\n", {}, "a backslash"},
        {"#atlas pages: 1\nincbin::x.atl\n", {}, "a \":\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string_view text(c.text);
        const auto stream =
            gfx::open_memory_stream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        gfx::Error error;
        const auto pages = atlas::format::read_page_index(*stream, "art/index.pages", &error);
        if (std::string_view(c.problem).empty()) {
            ASSERT_TRUE(pages) << error.message();
            EXPECT_EQ(*pages, c.pages);
            EXPECT_FALSE(error);
        } else {
            EXPECT_FALSE(pages);
            EXPECT_EQ(error.code, gfx::ErrorCode::bad_format);
            EXPECT_NE(error.message().find(c.problem), std::string::npos) << error.message();
            EXPECT_EQ(error.where, "art/index.pages");
        }
    }
    // The writer ends lines with CRLF, as write_row does, and puts the names down as given,
    // without a folder.
    std::string written;
    atlas::format::write_page_index({"a-0.atl", "a-1.atl"}, written);
    EXPECT_EQ(written, "#atlas pages: 2\r\na-0.atl\r\na-1.atl\r\n");
}

// Each test gets a fresh folder with two pages of 32 x 32 pixels. The entry name hero_0 is on both
// pages, under group hero on the first and shadow on the second, so a search by entry and one by
// group can be told apart.
class AtlasSet : public ::testing::Test {
protected:
    void SetUp() override {
        display = std::make_unique<atl_test::RecordingDisplay>(gfx::FrameKind::opengl);
        // The fixture's address and the random seed make the name, so that tests running side by
        // side do not share a folder.
        folder = fs::temp_directory_path() / ("atlas_set_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(folder);
        const std::string png = atl_test::position_png(32, 32);
        write("s-0.atl", "#frames: 2\nhero_0, 0, 0, 8, 8, 8, hero, 0\nhero_1, 8, 0, 8, 8, 8, hero, 1\n");
        write("s-0.png", png);
        write("s-1.atl", "#frames: 2\ncoin_0, 0, 0, 4, 4, 4, coin, 0\nhero_0, 4, 0, 4, 4, 4, shadow, 0\n");
        write("s-1.png", png);
        write("s.pages", "#atlas pages: 2\ns-0.atl\ns-1.atl\n");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        display.reset();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
    }

    std::unique_ptr<atl_test::RecordingDisplay> display;
    fs::path folder;
};

// For a name on two pages the first page wins, so the page order in the index decides which hero_0
// is found.
TEST_F(AtlasSet, FindsGroupsAndEntriesAcrossItsPages) {
    gfx::Error error;
    const auto set = atlas::TAtlSet::Load((folder / "s.pages").string(), -1, &error);
    ASSERT_TRUE(set) << error.message();
    ASSERT_EQ(set->pages.size(), 2u);
    EXPECT_EQ(set->PageOf("hero"), set->pages[0]);
    EXPECT_EQ(set->PageOf("coin"), set->pages[1]);
    EXPECT_EQ(set->PageOf("nope"), nullptr);
    EXPECT_EQ(set->Image("coin")->atlas, set->pages[1]);
    EXPECT_EQ(set->Image("coin")->lastFrame, 0);
    // An unknown group still gives an image, with lastFrame -1, so callers get an object and not
    // null.
    EXPECT_EQ(set->Image("nope")->lastFrame, -1);
    const auto coin = set->FindEntry("coin_0");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin.page, set->pages[1]);
    EXPECT_EQ(coin.entry, 0);
    // A name on two pages: the first page's.
    EXPECT_EQ(set->FindEntry("hero_0").page, set->pages[0]);
    EXPECT_FALSE(set->FindEntry("nope"));
    // Each page draws from its own texture.
    set->Image("hero")->Draw(10, 10, 0);
    set->Image("coin")->Draw(10, 10, 0);
    ASSERT_EQ(display->backend().quads.size(), 2u);
    EXPECT_NE(display->backend().quads[0].texture, display->backend().quads[1].texture);

    // A repacked page reloads in place, the others stay as they are.
    const auto coin_image = set->Image("coin");
    // Nothing has been written since the load, so this call has to be quiet; without it, a reload
    // on each call would go unnoticed.
    EXPECT_EQ(set->ReloadIfChanged(nullptr, 0), atlas::TAtl::ReloadStatus::unchanged);
    write("s-1.atl", "#frames: 2\ncoin_0, 0, 0, 4, 4, 4, coin, 0\ncoin_1, 4, 0, 4, 4, 4, coin, 1\n");
    EXPECT_EQ(set->ReloadIfChanged(nullptr, 0), atlas::TAtl::ReloadStatus::reloaded);
    // coin_image was made before the reload and is not made again: an image must follow its atlas
    // when the frames change.
    EXPECT_EQ(coin_image->frames->size(), 2u);
    EXPECT_EQ(set->FindEntry("coin_1").page, set->pages[1]);
    // The header counts 2 entries but one row is there, as in a file caught half written. The set
    // answers waiting and names the file in the error.
    write("s-0.atl", "#frames: 2\nhero_0, 0, 0, 8, 8, 8, hero, 0\n");
    gfx::Error error_now;
    EXPECT_EQ(set->ReloadIfChanged(&error_now, 0), atlas::TAtl::ReloadStatus::waiting);
    EXPECT_NE(error_now.message().find("s-0.atl"), std::string::npos) << error_now.message();
}

TEST_F(AtlasSet, ADescriptionIsASetOfOnePageAndFailuresSayWhich) {
    gfx::Error error;
    const auto single = atlas::TAtlSet::Load((folder / "s-1.atl").string(), -1, &error);
    ASSERT_TRUE(single) << error.message();
    EXPECT_EQ(single->pages.size(), 1u);
    EXPECT_FALSE(error);

    // s-0 is still intact, but a set with one unusable page is refused as a whole.
    fs::remove(folder / "s-1.png");
    EXPECT_FALSE(atlas::TAtlSet::Load((folder / "s.pages").string(), -1, &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
    EXPECT_NE(error.message().find("s-1.png"), std::string::npos) << error.message();

    // Getting bad_format and not not_found shows that the name is refused for its "..", not for a
    // missing file.
    write("bad.pages", "#atlas pages: 1\n../s-0.atl\n");
    EXPECT_FALSE(atlas::TAtlSet::Load((folder / "bad.pages").string(), -1, &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::bad_format);
    EXPECT_FALSE(atlas::TAtlSet::Load((folder / "none.pages").string(), -1, &error));
    EXPECT_EQ(error.code, gfx::ErrorCode::not_found);
}

// The first 24 bytes of a PNG claiming `width` x `height`: all a budget looks at.
std::string png_header_claiming(std::uint32_t width, std::uint32_t height) {
    // The length 16 is needed because the literal contains zero bytes, which would end a plain C
    // string. It covers the 8-byte signature, the chunk length 13 and "IHDR".
    std::string head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores both sizes with the high byte first: 8192 is 0x2000, so the bytes are 0, 0, 32,
    // 0.
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) head += static_cast<char>((v >> shift) & 0xFF);
    return head;
}

// A page listed again is the same page; the pixels of distinct pages are added up from
// their headers, before anything is decoded; no link leads out of the index's folder.
TEST_F(AtlasSet, PagesLoadOnceWithinABudgetAndInsideTheFolder) {
    // 8192 * 8192 is 67108864 pixels, and five of them make the 335544320 in the expected message.
    // The files hold no pixel data, so a loader that decoded before adding up would fail with a
    // different error.
    for (int i = 0; i < 5; ++i) {
        write("big-" + std::to_string(i) + ".atl", "#frames: 1\nb, 0, 0, 8, 8, 8, b, 0\n");
        write("big-" + std::to_string(i) + ".png", png_header_claiming(8192, 8192));
    }
    write("big.pages", "#atlas pages: 5\nbig-0.atl\nbig-1.atl\nbig-2.atl\nbig-3.atl\nbig-4.atl\n");
    std::string eight = "#atlas pages: 8\n";
    // Two spellings of one file in turn; they have to be recognised as the same page.
    for (int i = 0; i < 8; ++i) eight += (i % 2 ? "./s-0.atl\n" : "s-0.atl\n");
    write("eight.pages", eight);
    // A sibling of the test folder, so TearDown does not remove it and the test has to.
    const fs::path outside = folder.string() + "_outside";
    fs::create_directories(outside);
    std::ofstream(outside / "far.atl") << "#frames: 1\nf, 0, 0, 4, 4, 4, f, 0\n";
    std::ofstream(outside / "far.png", std::ios::binary) << atl_test::position_png(8, 8);
    // The name in the index looks local and the link behind it leads to a real description and
    // picture, so the refusal must come from where it leads.
    fs::create_symlink(outside / "far.atl", folder / "near.atl");
    fs::create_symlink(outside / "far.png", folder / "near.png");
    write("linked.pages", "#atlas pages: 1\nnear.atl\n");
    // Links to one page by other names, symbolic and hard: one page still.
    for (const char* kind : {"alias", "hard"})
        for (const char* extension : {".atl", ".png"}) {
            const fs::path target = folder / (std::string("s-0") + extension);
            const fs::path link = folder / (std::string(kind) + extension);
            kind == std::string("alias") ? fs::create_symlink(target, link) : fs::create_hard_link(target, link);
        }
    write("links.pages", "#atlas pages: 3\ns-0.atl\nalias.atl\nhard.atl\n");

    struct Case {
        const char* index;
        std::uint64_t max_pixels;
        gfx::ErrorCode code;   // none: loads
        const char* says;      // in the message when refused
        std::size_t pages;     // when loaded
        std::size_t distinct;
    };
    // The limit is inclusive: two pages of 32 * 32 pixels need 2048, which passes, and 2047 does
    // not. The eight and three listings of one page pass within 1024, so repeated pages are
    // counted once.
    const Case cases[] = {
        {"eight.pages", 32 * 32, gfx::ErrorCode::none, "", 8, 1},
        {"links.pages", 32 * 32, gfx::ErrorCode::none, "", 3, 1},
        {"s.pages", 32 * 32 * 2, gfx::ErrorCode::none, "", 2, 2},
        {"s.pages", 32 * 32 * 2 - 1, gfx::ErrorCode::too_large, "s.pages: over the size limit: its pages' pictures", 0, 0},
        {"big.pages", atlas::TAtlSet::LoadOptions{}.max_pixels, gfx::ErrorCode::too_large, "big-4.png hold 335544320", 0, 0},
        {"linked.pages", atlas::TAtlSet::LoadOptions{}.max_pixels, gfx::ErrorCode::bad_format,
         "near.atl: a link leads out of the index's folder", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " within " + std::to_string(c.max_pixels));
        gfx::Error error;
        const auto set = atlas::TAtlSet::Load((folder / c.index).string(), {.max_pixels = c.max_pixels}, &error);
        EXPECT_EQ(error.code, c.code) << error.message();
        if (c.code != gfx::ErrorCode::none) {
            EXPECT_FALSE(set);
            EXPECT_NE(error.message().find(c.says), std::string::npos) << error.message();
            continue;
        }
        ASSERT_TRUE(set);
        EXPECT_EQ(set->pages.size(), c.pages);
        // Compared by pointer: repeated lines must share one TAtl, not hold equal copies, while
        // pages still has one element per line.
        std::set<const atlas::TAtl*> distinct;
        for (const auto& page : set->pages) distinct.insert(page.get());
        EXPECT_EQ(distinct.size(), c.distinct);
    }
    std::error_code ignored;
    fs::remove_all(outside, ignored);
}

}  // namespace

namespace {

// The line holds decimal code points, 65 for 'A' and 86 for 'V', and not the characters
// themselves. The reader is given the line without its ending.
TEST(KerningLines, ReadWrittenAndRefused) {
    std::string written;
    atlas::format::write_kerning("font", U'A', U'V', -2, written);
    EXPECT_EQ(written, "#kern: font, 65, 86, -2\r\n");
    const auto back = atlas::format::read_kerning(std::string_view(written).substr(0, written.size() - 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->group, "font");
    EXPECT_EQ(back->first, U'A');
    EXPECT_EQ(back->second, U'V');
    EXPECT_EQ(back->adjust, -2);
    // A group name may contain a blank, a code may lie beyond 16 bits, and 256 is the largest
    // adjustment accepted.
    EXPECT_EQ(atlas::format::read_kerning("#kern: my font, 128512, 32, 256")->second, U' ');

    // 1114112 is 0x110000, one past the last Unicode code point, and -257 is one below the range.
    // A column too many is refused like one too few.
    const std::pair<const char*, const char*> refused[] = {
        {"#kern: font, 65, 86", "reads \"#kern: GROUP, FIRST, SECOND, ADJUST\""},
        {"#kern: font, 65, 86, -2, 9", "reads \"#kern: GROUP, FIRST, SECOND, ADJUST\""},
        {"#kern: font, A, 86, -2", "no decimal code point"},
        {"#kern: font, 65, 1114112, -2", "no decimal code point"},
        {"#kern: font, 65, 86, -257", "no whole number from -256 to 256"},
        {"#kern: font, 65, 86, 1.5", "no whole number"},
    };
    for (const auto& [line, why] : refused) {
        gfx::Error problem;
        EXPECT_FALSE(atlas::format::read_kerning(line, &problem)) << line;
        EXPECT_EQ(problem.code, gfx::ErrorCode::bad_format) << line;
        EXPECT_NE(problem.detail.find(why), std::string::npos) << line << ": " << problem.message();
    }
}

}  // namespace

namespace {

TEST(KerningLines, LoadedForTheirGroupAndCheckedAgainstItsGlyphs) {
    // Frames are codes minus 32, so 65 is frame 33 and 86 is frame 54; 'x' is 120 and would need
    // frame 88, which no row has.
    const std::string description =
        "#frames: 3\n"
        "#kern: font, 65, 86, -2\n"
        "#kern: font, 65, 86, 5\n"      // given twice: the first counts
        "#kern: font, 65, 120, -1\n"    // 'x' has no row
        "#kern: nope, 65, 86, -1\n"     // no such group
        "#kern: font, 65, 86\n"         // malformed
        "A, 0, 0, 4, 4, 4, font, 33\n"
        "V, 4, 0, 4, 4, 4, font, 54\n"
        "space, 8, 0, 4, 4, 4, font, 0\n";
    const atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    const auto atl = atl_test::load_description(description, 16, 16);
    ASSERT_TRUE(atl);
    const auto table = atl->KerningOf("font");
    ASSERT_TRUE(table);
    // One pair is left of five lines: the repeat, the pair without a glyph, the unknown group and
    // the malformed line are passed over, and the atlas still loads.
    EXPECT_EQ(table->size(), 1u);
    EXPECT_EQ(table->adjust(U'A', U'V'), -2);
    EXPECT_EQ(table->adjust(U'V', U'A'), 0);
    EXPECT_EQ(atl->KerningOf("nope"), nullptr);
    // 4 + 4 for the two advances, less 2 for the pair, is 6.
    EXPECT_EQ(atlas::TAtlImage::Create(atl, "font")->TextWidth("AV", 0, 0), 6);

    const auto report = atlas::check_description_text(description, 16, 16);
    std::string all;
    for (const auto& f : report.findings) all += std::to_string(f.line) + ": " + f.message + "\n";
    EXPECT_NE(all.find("4: kerning line ignored: group \"font\" has no glyph for code 120"), std::string::npos) << all;
    EXPECT_NE(all.find("5: kerning line ignored: no group \"nope\""), std::string::npos) << all;
    EXPECT_NE(all.find("6: kerning line ignored: a kerning line reads"), std::string::npos) << all;
}

}  // namespace

namespace {

// A draw with its own transform lands exactly where the state-based draw with the same
// transform does, whatever the state holds, and leaves the state alone.
TEST_P(Trimmed, DrawParamsDrawWhatTheStateWouldWithoutTouchingIt) {
    using PivotAt = gfx::DrawParams::Pivot;
    // Each case states one picture twice: as params, and as the handle and scale that the
    // state-based draw needs for it.
    struct Case {
        const char* label;
        std::int32_t entry;
        gfx::DrawParams params;
        float hx, hy;  // the handle the state-based draw needs for the same picture
        float sx, sy;  // and its scale (flips are negative scales there)
    };
    // Position, colour and alpha are the same in each case and differ from the state set later, so
    // a colour taken from the state by mistake shows up.
    auto with = [](PivotAt pivot, float sx, float sy, float degrees, bool fx, bool fy) {
        gfx::DrawParams p;
        p.x = 70;
        p.y = 40;
        p.pivot = pivot;
        p.scale_x = sx;
        p.scale_y = sy;
        p.rotation = degrees;
        p.flip_x = fx;
        p.flip_y = fy;
        p.r = 200;
        p.g = 100;
        p.b = 50;
        p.alpha = 0.5f;
        return p;
    };
    gfx::DrawParams given = with(PivotAt::given, 1, 1, 0, false, false);
    given.pivot_x = 2;
    given.pivot_y = 9;
    // Entry 0 has the pivot (8, 12). Entry 1 has none and falls back to the centre of its 16 x 12
    // picture, (8, 6). A flip mirrors about the pivot, so it equals a negative scale: 1.5 flipped
    // is -1.5. Trimming does not shift a pivot: top left is (0, 0) of the whole picture.
    const Case cases[] = {
        {"the entry's own pivot, trimmed", 0, with(PivotAt::entry, 2, 1, 30, false, false), 8, 12, 2, 1},
        {"no pivot: the centre", 1, with(PivotAt::entry, 1, 1, 0, false, false), 8, 6, 1, 1},
        {"centre, flipped both ways", 0, with(PivotAt::centre, 1.5f, 0.5f, -45, true, true), 8, 6, -1.5f, -0.5f},
        {"top-left, flipped across", 3, with(PivotAt::top_left, 1, 1, 90, true, false), 0, 0, -1, 1},
        {"a given point", 0, given, 2, 9, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        quads().clear();
        gfx::set_transform(c.params.rotation, c.sx, c.sy);
        gfx::set_colour(c.params.r, c.params.g, c.params.b);
        gfx::set_alpha(c.params.alpha);
        atl->DrawEntry(c.params.x, c.params.y, c.entry, c.hx, c.hy);
        // Now a state that would put the sprite elsewhere, in other colours.
        gfx::set_transform(123, 3, 3);
        gfx::set_colour(1, 2, 3);
        gfx::set_alpha(1);
        atl->DrawEntry(c.entry, c.params);
        ASSERT_EQ(quads().size(), 2u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(quads()[1].corners[i].x, quads()[0].corners[i].x, 1e-3) << "corner " << i;
            EXPECT_NEAR(quads()[1].corners[i].y, quads()[0].corners[i].y, 1e-3) << "corner " << i;
            EXPECT_EQ(quads()[1].corners[i].u, quads()[0].corners[i].u);
            EXPECT_EQ(quads()[1].corners[i].v, quads()[0].corners[i].v);
            EXPECT_EQ(quads()[1].corners[i].r, 200);
            EXPECT_EQ(quads()[1].corners[i].a, quads()[0].corners[i].a);
        }
        // The rotation left at 123 shows that the draw did not write its own into the state.
        EXPECT_EQ(gfx::default_renderer().state().rotation, 123.0f);
        gfx::set_colour(255, 255, 255);
    }
    // Through an image: the frame's entry, the same way.
    quads().clear();
    auto walk = atlas::TAtlImage::Create(atl, "walk");
    walk->Draw(1, with(PivotAt::top_left, 1, 1, 0, false, false));
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_FLOAT_EQ(quads()[0].corners[0].x, 70 + 1);  // walk_1 is trimmed at (1, 0)
    // walk has frames 0 and 1, so frame 7 draws nothing and the count stays at 1.
    walk->Draw(7, with(PivotAt::top_left, 1, 1, 0, false, false));
    EXPECT_EQ(quads().size(), 1u);
}

// An entry's region drawn with a transform, alone or in a batch of sprites, gives the
// very vertices the atlas's own draw with that transform gives.
TEST_P(Trimmed, RegionsDrawAloneAndInBatchesAsTheAtlasDraws) {
    using PivotAt = gfx::Transform::Pivot;
    gfx::Renderer& renderer = gfx::default_renderer();
    auto& polygons = display->backend().polygons;
    const struct {
        std::int32_t entry;
        PivotAt pivot;
        float rotation, scale;
        bool flip_x;
        float alpha;
    } cases[] = {
        {0, PivotAt::entry, 30, 2, false, 1}, {1, PivotAt::centre, -45, 0.5f, true, 0.5f},
        {3, PivotAt::top_left, 90, 1, false, 0.25f}, {0, PivotAt::given, 0, 1, true, 1},
    };
    std::vector<gfx::Region> regions;
    std::vector<gfx::Transform> transforms;
    for (const auto& c : cases) {
        regions.push_back(atl->EntryRegion(renderer, c.entry));
        gfx::Transform t;
        t.x = 40.5f;
        t.y = 17.25f;
        t.pivot = c.pivot;
        t.pivot_x = 2;
        t.pivot_y = 9;
        t.rotation = c.rotation;
        t.scale_x = t.scale_y = c.scale;
        t.flip_x = c.flip_x;
        t.alpha = c.alpha;
        t.g = 90;
        transforms.push_back(t);
    }
    // A sprite points at its region, so regions must be complete before this loop; growing it
    // later could move the elements and leave the pointers dangling.
    std::vector<gfx::Sprite> sprites;
    for (std::size_t i = 0; i < regions.size(); ++i) sprites.push_back({&regions[i], transforms[i]});

    polygons.clear();
    for (std::size_t i = 0; i < regions.size(); ++i) atl->DrawEntry(cases[i].entry, transforms[i]);
    // A copy is taken, because polygons is the live record that the next clear empties.
    const auto by_atlas = polygons;
    ASSERT_EQ(by_atlas.size(), regions.size());
    polygons.clear();
    for (std::size_t i = 0; i < regions.size(); ++i) renderer.draw(regions[i], transforms[i]);
    const auto one_by_one = polygons;
    polygons.clear();
    renderer.draw(sprites);
    const std::vector<gfx::RecordingBackend::Polygon>* drawn_ways[] = {&one_by_one, &polygons};
    for (const auto* drawn : drawn_ways) {
        ASSERT_EQ(drawn->size(), by_atlas.size());
        for (std::size_t p = 0; p < by_atlas.size(); ++p) {
            ASSERT_EQ((*drawn)[p].count, by_atlas[p].count) << "sprite " << p;
            EXPECT_EQ((*drawn)[p].texture, by_atlas[p].texture);
            for (int k = 0; k < by_atlas[p].count; ++k) {
                const gfx::Vertex& a = (*drawn)[p].vertices[k];
                const gfx::Vertex& b = by_atlas[p].vertices[k];
                // Exact equality and not a tolerance: the three ways must arrive at the same
                // floats, and a difference in the last bit fails.
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.r == b.r && a.g == b.g &&
                            a.b == b.b && a.a == b.a)
                    << "sprite " << p << " vertex " << k;
            }
        }
    }
    // An entry outside the arrays has a region without texture, which draws nothing.
    const gfx::Region none = atl->EntryRegion(renderer, 99);
    EXPECT_EQ(none.texture, 0u);
    polygons.clear();
    // Texture 0 is the mark of an empty region; a single draw and a batch must both skip it.
    renderer.draw(none, transforms[0]);
    renderer.draw(std::vector<gfx::Sprite>{{&none, transforms[0]}});
    EXPECT_TRUE(polygons.empty());
}

}  // namespace

namespace {

// The names are compared loosely: a different letter case, swapped letters and '-' for '_' still
// find a neighbour, while "explosion" and the empty name find none and the message ends without a
// suggestion.
TEST(GroupLookup, AMissingGroupSaysSoAndNamesTheClosest) {
    const atl_test::RecordingDisplay display(gfx::FrameKind::opengl);
    const auto atl = atl_test::load_description(
        "#frames: 5\nw, 0, 0, 1, 1, 1, walk, 0\nx, 0, 0, 1, 1, 1, wall, 0\ny, 0, 0, 1, 1, 1, jump, 0\n"
        "z, 0, 0, 1, 1, 1, walking_left, 0\nv, 0, 0, 1, 1, 1, talk, 0\n",
        8, 8);
    ASSERT_TRUE(atl);
    gfx::Error why;
    EXPECT_TRUE(atl->FindGroup("walk", &why));
    EXPECT_FALSE(why);
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"Walk", "no such group \"Walk\"; closest: \"walk\", \"talk\", \"wall\""},
        {"jmup", "no such group \"jmup\"; closest: \"jump\""},
        {"walking-left", "no such group \"walking-left\"; closest: \"walking_left\""},
        {"explosion", "no such group \"explosion\""},
        {"", "no such group \"\""},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(atl->FindGroup(c.name, &why)) << c.name;
        EXPECT_EQ(why.code, gfx::ErrorCode::bad_argument);
        EXPECT_EQ(why.detail, c.why);
    }
    EXPECT_EQ(atl->EntryOf("Walk"), 0);  // the old lookup keeps its answer

    gfx::Error error;
    const auto image = atlas::TAtlImage::Create(atl, "Walk", &error);
    EXPECT_EQ(image->lastFrame, -1);
    EXPECT_EQ(error.code, gfx::ErrorCode::bad_argument);
    EXPECT_NE(error.message().find("closest: \"walk\""), std::string::npos) << error.message();
    EXPECT_EQ(atlas::TAtlImage::Create(atl, "walk", &error)->lastFrame, 0);
    // A success clears the error left by the failed call before.
    EXPECT_FALSE(error);
}

}  // namespace
