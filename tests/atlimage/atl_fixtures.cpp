/*
 * Builds the in-memory inputs the atlas suites load and the recording display they draw on. Bytes
 * given to register_block move into a static store, and the registry receives a pointer into that
 * store; load_description registers a description and a generated picture under one base name,
 * then loads the description through its "incbin::" path. RecordingDisplay goes through the
 * process-wide back-end selection and display, so two of them should not be alive at once.
 */
#include "atl_fixtures.h"

#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"
#include "tests/support/png_writer.h"

#include <deque>
#include <fstream>
#include <sstream>

namespace atl_test {

void register_block(std::string_view name, std::string bytes) {
    static std::deque<std::string> kept;  // a deque never moves its elements
    // The move comes before data() is taken, because a short string may hold its characters inside
    // the object itself and a pointer into the parameter would die with it.
    kept.push_back(std::move(bytes));
    gfx::register_embedded_file(name, reinterpret_cast<const unsigned char*>(kept.back().data()), kept.back().size());
}

std::string rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    const auto png = testing_support::encode_rgba_png(width, height, rgba);
    return std::string(png.begin(), png.end());
}

std::string position_png(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* px = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            px[0] = static_cast<std::uint8_t>(x);
            px[1] = static_cast<std::uint8_t>(y);
            px[2] = 200;
            px[3] = 255;
        }
    }
    return rgba_png(width, height, rgba);
}

std::shared_ptr<atlas::TAtl> load_description(std::string_view description, int width, int height) {
    // Raised before use, so the first call registers test/fixture1.atl and test/fixture1.png.
    static int serial = 0;
    const std::string base = "test/fixture" + std::to_string(++serial);
    register_block(base + ".atl", std::string(description));
    register_block(base + ".png", position_png(width, height));
    return atlas::TAtl::Load("incbin::" + base + ".atl", -1);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string describe_groups(const atlas::TAtl& atl) {
    std::string text;
    for (const auto& [name, frames] : atl.groups) {
        text += name + "=";
        for (std::size_t i = 0; i < frames->size(); ++i) {
            if (i > 0) text += ',';
            text += std::to_string((*frames)[i]);
        }
        text += ";";
    }
    return text;
}

const char* frame_kind_name(gfx::FrameKind kind) {
    return kind == gfx::FrameKind::opengl ? "OpenGL" : "SdlRenderer";
}

RecordingDisplay::RecordingDisplay(gfx::FrameKind kind, bool record_quads) {
    auto backend = std::make_unique<gfx::RecordingBackend>(kind, record_quads);
    // The raw pointer is taken before the move leaves backend empty. It is borrowed: ownership
    // goes with the opener.
    backend_ = backend.get();
    gfx::select_backend(gfx::recording_opener(std::move(backend)));
    gfx::open_display(800, 600);
}

RecordingDisplay::~RecordingDisplay() { gfx::close_display(); }

}  // namespace atl_test
