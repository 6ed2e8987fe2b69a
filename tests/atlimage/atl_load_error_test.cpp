// Why TAtl::Load failed: each reason a caller can meet, with the file it names.
// This executable refuses single allocations above 32 MiB (see operator new below), so
// that an oversized but legal picture shows the out-of-memory path.
#include "atlimage/atl.h"
#include "tests/support/png_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Provokes failures of TAtl::Load and gfx::load_anim_image with files made on the spot, then
// checks the code, the file and the one-line message left in gfx::Error. An entry of cases
// prepares an emptied directory and returns the path the error must name; one loop works out from
// that path what to load and runs the checks. The operators below replace the global ones, so
// plain new anywhere in the executable goes through limited_new, which still grants exactly
// 33554432 bytes.
constexpr std::size_t allocation_ceiling = 32u << 20;

void* limited_new(std::size_t size) {
    if (size > allocation_ceiling) throw std::bad_alloc();
    // malloc may return null for size 0, which would pass for exhaustion here, while operator new
    // has to return a usable pointer; hence one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return limited_new(size); }
void* operator new[](std::size_t size) { return limited_new(size); }
// limited_new takes its memory from malloc, so the matching deletes, sized forms included, have to
// hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using gfx::ErrorCode;

const std::string description = "#frames: 1\nball, 0, 0, 4, 4, 4, ball, 0\n";

void write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller goes on to load it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string small_png() {
    return as_string(testing_support::encode_rgba_png(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255)));
}

// A grey 1-bit picture: a few bytes of file, width * height * 4 bytes once decoded.
std::string grey_png(int width, int height) {
    gfx::RawPicture recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colour_type = 0;
    recipe.bit_depth = 1;
    // Rows are padded to whole bytes: 4096 pixels take 512 bytes, so a 4096 x 4096 picture has 2
    // MiB of samples and can itself be built under the ceiling.
    recipe.samples.assign(static_cast<std::size_t>((width + 7) / 8) * height, 0);
    return as_string(gfx::encode_png(recipe));
}

class AtlLoadError : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("atl_load_error_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Undoes what UnreadableFileSaysSo did; where a.png does not exist, the failure lands in
        // ignored instead of being thrown.
        fs::permissions(dir_ / "a.png", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

struct Case {
    const char* name;
    // Prepares dir/a.atl and dir/a.png; returns the file the reason must name.
    std::string (*prepare)(const fs::path& dir);
    ErrorCode code;
    // An empty part is found in any text, so "" leaves the detail unchecked.
    const char* detail_part;  // a piece of the detail text, or "" when none is expected
};

const Case cases[] = {
    {"description missing", [](const fs::path& dir) { return (dir / "a.atl").string(); }, ErrorCode::not_found, ""},
    {"description is a folder",
     [](const fs::path& dir) {
         fs::create_directory(dir / "a.atl");
         return (dir / "a.atl").string();
     },
     ErrorCode::not_regular_file, ""},
    {"description name too long for the file system",
     [](const fs::path& dir) { return (dir / (std::string(300, 'n') + ".atl")).string(); }, ErrorCode::unreadable,
     "too long"},
    {"image missing",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         return (dir / "a.png").string();
     },
     ErrorCode::not_found, ""},
    {"image is a folder",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         fs::create_directory(dir / "a.png");
         return (dir / "a.png").string();
     },
     ErrorCode::not_regular_file, ""},
    {"image is not a PNG",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         write(dir / "a.png", "GIF89a, not a PNG at all");
         return (dir / "a.png").string();
     },
     ErrorCode::not_png, ""},
    {"image cut short: libpng's message",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         // 40 bytes hold the 8-byte signature, the 25-byte IHDR chunk and 7 bytes more: a whole
         // header, then a break inside the next chunk.
         write(dir / "a.png", small_png().substr(0, 40));
         return (dir / "a.png").string();
     },
     ErrorCode::png_error, "truncated"},
    {"image with a broken header: libpng's message",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         std::string png = small_png();
         // Offset 24 is 8 bytes of signature, 8 of chunk length and type, then 4 each of width and
         // height. The chunk's checksum stays as it was and no longer fits either.
         png[24] = 7;  // IHDR bit depth 7
         return write(dir / "a.png", png), (dir / "a.png").string();
     },
     ErrorCode::png_error, "IHDR"},
    {"image over the size limit",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         // Decoded this is only 80000 bytes, so the refusal has to come from the dimensions and
         // not from the allocation ceiling.
         write(dir / "a.png", grey_png(20000, 1));
         return (dir / "a.png").string();
     },
     ErrorCode::too_large, "20000x1"},
    {"image larger than memory allows",
     [](const fs::path& dir) {
         write(dir / "a.atl", description);
         write(dir / "a.png", grey_png(4096, 4096));  // 64 MiB of RGBA
         return (dir / "a.png").string();
     },
     ErrorCode::out_of_memory, ""},
};

TEST_F(AtlLoadError, EachFailureNamesItsFileAndReason) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files of the previous case must go: a leftover a.png would spoil "image missing".
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string file = c.prepare(dir_);

        gfx::Error error;
        error.code = ErrorCode::png_error;  // stale content must not survive
        // A path ending in .atl means the description itself is at fault, so that path is loaded;
        // otherwise the image is, and it is reached through a.atl.
        const std::string atl = file.ends_with(".atl") ? file : path("a.atl");
        EXPECT_EQ(atlas::TAtl::Load(atl, -1, &error), nullptr);
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.where, file);
        EXPECT_NE(error.detail.find(c.detail_part), std::string::npos) << error.detail;
        const std::string line = error.message();
        // rfind from position 0 can match only at the start, so this asks that the line begin with
        // the file, a colon and the reason.
        EXPECT_EQ(line.rfind(file + ": " + std::string(gfx::describe(c.code)), 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        // The two-argument form fails alike, only silently.
        EXPECT_EQ(atlas::TAtl::Load(atl, -1), nullptr);
    }
}

TEST_F(AtlLoadError, UnreadableFileSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    write(dir_ / "a.atl", description);
    write(dir_ / "a.png", small_png());
    fs::permissions(dir_ / "a.png", fs::perms::none);
    gfx::Error error;
    EXPECT_EQ(atlas::TAtl::Load(path("a.atl"), -1, &error), nullptr);
    EXPECT_EQ(error.code, ErrorCode::unreadable) << error.message();
    EXPECT_EQ(error.where, path("a.png"));
}

TEST_F(AtlLoadError, SuccessClearsTheError) {
    write(dir_ / "a.atl", description);
    write(dir_ / "a.png", small_png());
    gfx::Error error;
    error.code = ErrorCode::not_found;
    error.where = "stale";
    const auto atl = atlas::TAtl::Load(path("a.atl"), -1, &error);
    ASSERT_NE(atl, nullptr);
    EXPECT_FALSE(error);
    EXPECT_EQ(error.message(), "");
    EXPECT_EQ(atl->widths.at(0), 4);
}

TEST_F(AtlLoadError, AnimationWithoutCellsSaysSo) {
    write(dir_ / "a.png", small_png());
    gfx::Error error;
    // The PNG is valid; the 0 and the 4 are the cell's width and height, and it is the width that
    // is not positive.
    EXPECT_EQ(gfx::load_anim_image(path("a.png"), 0, 4, 0, 1, -1, &error), nullptr);
    EXPECT_EQ(error.message(), path("a.png") + ": cell size is not positive: 0x4");
}

TEST(EmbeddedLoadError, UnregisteredBlockIsNotFound) {
    gfx::Error error;
    EXPECT_EQ(atlas::TAtl::Load("incbin::no/such.atl", -1, &error), nullptr);
    EXPECT_EQ(error.code, ErrorCode::not_found);
    EXPECT_EQ(error.message(), "incbin::no/such.atl: not found: no embedded file of that name");
}

}  // namespace
