// Helpers shared by the atlastool tests: a scratch folder, running the tool in-process,
// and sprite sheets whose every pixel tells which cell and where in it it came from.
#pragma once

#include "atlimage/platform/png_loader.h"
#include "tests/support/png_writer.h"
#include "tools/atlastool/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace atlastool_test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "atlastool-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        if (info != nullptr) name += std::string("-") + info->name();
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline ToolRun run_tool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun r;
    r.status = atlastool::run(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The RGBA of pixel (x, y) of cell `cell` in sheet `sheet`: every pixel of every cell
// of every sheet differs from the others, and none is black.
inline std::uint32_t cell_pixel(int sheet, int cell, int x, int y) {
    const auto r = static_cast<std::uint32_t>(40 + sheet * 50 + cell * 7) & 0xff;
    const auto g = static_cast<std::uint32_t>(1 + x * 3 + cell * 11) & 0xff;
    const auto b = static_cast<std::uint32_t>(1 + y * 5 + sheet * 13) & 0xff;
    const auto a = static_cast<std::uint32_t>(255 - ((x + y) % 3) * 40);
    return r << 24 | g << 16 | b << 8 | a;
}

struct Sheet {
    int id;
    int columns, rows, cell_width, cell_height;
    int width() const { return columns * cell_width; }
    int height() const { return rows * cell_height; }
};

// The pixels of a sheet, cells numbered left to right, then top to bottom.
inline std::vector<std::uint8_t> sheet_pixels(const Sheet& s) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(s.width() * s.height()) * 4);
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const int cell = (y / s.cell_height) * s.columns + x / s.cell_width;
            const std::uint32_t p = cell_pixel(s.id, cell, x % s.cell_width, y % s.cell_height);
            const std::size_t at = static_cast<std::size_t>(y * s.width() + x) * 4;
            rgba[at] = static_cast<std::uint8_t>(p >> 24);
            rgba[at + 1] = static_cast<std::uint8_t>(p >> 16);
            rgba[at + 2] = static_cast<std::uint8_t>(p >> 8);
            rgba[at + 3] = static_cast<std::uint8_t>(p);
        }
    }
    return rgba;
}

inline void write_sheet(const std::string& path, const Sheet& s) {
    write_bytes(path, testing_support::encode_rgba_png(s.width(), s.height(), sheet_pixels(s)));
}

inline std::uint32_t pixel_at(const gfx::Pixmap& p, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 4;
    return std::uint32_t{p.rgba[at]} << 24 | std::uint32_t{p.rgba[at + 1]} << 16 | std::uint32_t{p.rgba[at + 2]} << 8 |
           p.rgba[at + 3];
}

}  // namespace atlastool_test
