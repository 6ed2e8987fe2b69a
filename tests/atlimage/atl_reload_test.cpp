// Hot reload: the same atlas object and the images made from it take the new art;
// broken or unfinished files leave the old art drawing and say why; files written in
// pieces while the game polls never give a torn atlas.
#include "atlimage/atl_format.h"
#include "atlimage/atl_image.h"

#include "atl_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Status = atlas::TAtl::ReloadStatus;

// Version v of the art: a 64 x 64 picture whose first pixel's red is v * 10 (the rest
// is noise, so that the file is a few kilobytes), and a description naming v in its
// entries, with `frames` frames of group "walk" and, for odd v, a group "odd".
struct Version {
    std::string png;
    std::string description;
};

// "v<version>_<frame>".
std::string entry_name(int v, int frame) {
    std::string name = "v";
    name.append(std::to_string(v)).append("_").append(std::to_string(frame));
    return name;
}

Version version(int v, int frames = 2, bool marker = true) {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        rgba[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    rgba[0] = static_cast<std::uint8_t>(v * 10);
    rgba[3] = 255;
    Version out;
    out.png = atl_test::rgba_png(64, 64, rgba);
    const bool odd = v % 2 == 1;
    std::string rows;
    for (int f = 0; f < frames; ++f) {
        rows += entry_name(v, f);
        rows.append(", ").append(std::to_string(4 * f)).append(", 0, 4, 4, 4, walk, ");
        rows.append(std::to_string(f)).append("\n");
    }
    if (odd) rows += "odd, 0, 8, 8, 8, 8, odd, 0\n";
    out.description = "#frames: " + std::to_string(frames + (odd ? 1 : 0)) + "\n";
    if (marker)
        atlas::format::write_image_marker(
            std::span(reinterpret_cast<const unsigned char*>(out.png.data()), out.png.size()), out.description);
    out.description += rows;
    return out;
}

class Reload : public ::testing::Test {
protected:
    void SetUp() override {
        display = std::make_unique<atl_test::RecordingDisplay>(gfx::FrameKind::opengl, false);
        folder = fs::temp_directory_path() /
                 ("atlas_reload_test_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        display.reset();
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    void write(const char* name, const std::string& bytes) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void write_version(const Version& v) {
        write("art.png", v.png);
        write("art.atl", v.description);
    }
    // The version whose art `atl` shows, by its first pixel.
    static int shown(const atlas::TAtl& atl) { return atl.Pixels()->rgba[0] / 10; }

    std::unique_ptr<atl_test::RecordingDisplay> display;
    fs::path folder;
};

TEST_F(Reload, TheSameAtlasAndItsImagesTakeTheNewArt) {
    write_version(version(1));
    const auto atl = atlas::TAtl::Load(path("art.atl"), -1);
    ASSERT_TRUE(atl);
    const auto walk = atlas::TAtlImage::Create(atl, "walk");
    const auto odd = atlas::TAtlImage::Create(atl, "odd");
    ASSERT_EQ(walk->frames->size(), 2u);
    ASSERT_EQ(odd->frames->size(), 1u);
    EXPECT_EQ(atl->ReloadIfChanged(nullptr, 0), Status::unchanged);

    write_version(version(2, 3));
    gfx::Error error;
    EXPECT_EQ(atl->ReloadIfChanged(&error, 0), Status::reloaded) << error.message();
    EXPECT_FALSE(error);
    EXPECT_EQ(shown(*atl), 2);
    EXPECT_EQ(walk->frames->size(), 3u);  // the very list the image holds
    EXPECT_EQ(walk->atlas, atl);
    EXPECT_TRUE(odd->frames->empty());  // its group is gone: it draws nothing
    EXPECT_EQ(atl->FindEntry("v2_2"), 2);
    EXPECT_EQ(atl->groups.count("odd"), 0u);
    EXPECT_EQ(atl->ReloadIfChanged(nullptr, 0), Status::unchanged);

    const auto embedded = atl_test::load_description("#frames: 1\na, 0, 0, 1, 1, 1, a, 0\n", 8, 8);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->ReloadIfChanged(nullptr, 0), Status::unchanged);
    EXPECT_EQ(embedded->Reload(), Status::unchanged);
}

TEST_F(Reload, BrokenOrUnfinishedFilesKeepTheOldArtAndSayWhy) {
    write_version(version(1));
    const auto atl = atlas::TAtl::Load(path("art.atl"), -1);
    ASSERT_TRUE(atl);

    struct Case {
        const char* label;
        std::function<void()> write;
        Status status;
        const char* why;
    };
    const Version three = version(3), four = version(4, 2, false);
    const Case cases[] = {
        {"a description too large for a poll",
         [&] { fs::resize_file(folder / "art.atl", std::uintmax_t{33} << 20); }, Status::failed,
         "more than the 33554432 a poll reloads"},
        {"a new description before its picture", [&] { write("art.atl", three.description); }, Status::waiting,
         "names another picture"},
        {"a description cut in its last row",
         [&] {
             write("art.png", three.png);
             write("art.atl", three.description.substr(0, three.description.size() - 12));
         },
         Status::waiting, "last row is cut short"},
        {"a description with fewer rows than counted",
         [&] { write("art.atl", three.description.substr(0, three.description.find("odd"))); }, Status::waiting,
         "has 2 of its 3 rows"},
        {"a picture that is no PNG", [&] {
             write("art.atl", four.description);
             write("art.png", "not a png at all");
         },
         Status::failed, "art.png"},
        {"a PNG cut short", [&] { write("art.png", four.png.substr(0, four.png.size() / 2)); }, Status::failed,
         "art.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.write();
        gfx::Error error;
        EXPECT_EQ(atl->ReloadIfChanged(&error, 0), c.status);
        EXPECT_NE(error.message().find(c.why), std::string::npos) << error.message();
        EXPECT_EQ(shown(*atl), 1);
        EXPECT_EQ(atl->FindEntry("v1_0"), 0);
        // Looked at once: not read again until the files change.
        EXPECT_EQ(atl->ReloadIfChanged(&error, 0), Status::unchanged);
    }
    write("art.png", four.png);
    EXPECT_EQ(atl->ReloadIfChanged(nullptr, 0), Status::reloaded);
    EXPECT_EQ(shown(*atl), 4);
}

TEST_F(Reload, AChangeIsTakenOnlyOnceItHasSettled) {
    write_version(version(1));
    const auto atl = atlas::TAtl::Load(path("art.atl"), -1);
    ASSERT_TRUE(atl);
    write_version(version(2));
    EXPECT_EQ(atl->ReloadIfChanged(nullptr, 60000), Status::waiting);
    EXPECT_EQ(atl->ReloadIfChanged(nullptr, 60000), Status::waiting);
    EXPECT_EQ(shown(*atl), 1);
    EXPECT_EQ(atl->Reload(), Status::reloaded);
    EXPECT_EQ(shown(*atl), 2);
}

// A writer rewrites both files in place, in small pieces, version after version, while
// the game polls; every reload must show a description and a picture of one version.
TEST_F(Reload, FilesWrittenInPiecesNeverGiveATornAtlas) {
    write_version(version(1));
    const auto atl = atlas::TAtl::Load(path("art.atl"), -1);
    ASSERT_TRUE(atl);
    const auto walk = atlas::TAtlImage::Create(atl, "walk");
    constexpr int last = 12;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto write_in_pieces = [&](const char* name, const std::string& bytes) {
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            for (std::size_t at = 0; at < bytes.size(); at += 700) {
                out.write(bytes.data() + at, static_cast<std::streamsize>(std::min<std::size_t>(700, bytes.size() - at)));
                out.flush();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        };
        for (int v = 2; v <= last; ++v) {
            const Version art = version(v, 1 + v % 3);
            write_in_pieces("art.png", art.png);  // the picture first, as atlastool does
            write_in_pieces("art.atl", art.description);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    int reloads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (bool finished = false; !finished && std::chrono::steady_clock::now() < deadline;) {
        finished = done.load();  // read before polling, so the last poll sees the last files
        if (atl->ReloadIfChanged(nullptr, 0) != Status::reloaded) continue;
        ++reloads;
        const int v = shown(*atl);
        ASSERT_EQ(atl->EntryName(0), entry_name(v, 0)) << "a torn atlas after " << reloads << " reloads";
        EXPECT_EQ(walk->frames->size(), static_cast<std::size_t>(1 + v % 3));
    }
    writer.join();
    atl->ReloadIfChanged(nullptr, 0);
    EXPECT_GE(reloads, 1);
    EXPECT_EQ(shown(*atl), last);
    EXPECT_EQ(atl->EntryName(0), "v12_0");
}

}  // namespace
