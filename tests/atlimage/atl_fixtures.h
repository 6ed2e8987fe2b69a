// Fixtures shared by the atlas suites: embedded descriptions and images made in
// memory, and a recording display that captures every quad.
#pragma once

#include "atlimage/atl.h"
#include "tests/support/recording_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace atl_test {

// Registers `bytes` as the embedded block `name`; the bytes are kept for the rest of
// the run, as the registry requires.
void register_block(std::string_view name, std::string bytes);

// Bytes of an RGBA PNG of `width` by `height` whose pixel (x, y) has a colour that
// encodes its position (R = x, G = y, B = 200, A = 255; coordinates modulo 256).
std::string position_png(int width, int height);

// A PNG from explicit pixels (width * height * 4 bytes).
std::string rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba);

// Registers `description` and a companion PNG of `width` by `height` under a fresh
// name and loads it with flags -1. Each call uses new names, so cases never see each
// other's blocks.
std::shared_ptr<atlas::TAtl> load_description(std::string_view description, int width = 256, int height = 256);

// The contents of a file, or empty when it cannot be read.
std::string read_file(const std::string& path);

// "name=e0,e1,...;" for every group in key order, e.g. "g=1,0,0;h=2;".
std::string describe_groups(const atlas::TAtl& atl);

// "OpenGL" or "SdlRenderer", to name the cases of suites run with both kinds of frame.
const char* frame_kind_name(gfx::FrameKind kind);

// Selects a recording back-end with frames of `kind` and opens a display on it;
// closes the display when it goes.
class RecordingDisplay {
public:
    explicit RecordingDisplay(gfx::FrameKind kind, bool record_quads = true);
    ~RecordingDisplay();
    RecordingDisplay(const RecordingDisplay&) = delete;
    RecordingDisplay& operator=(const RecordingDisplay&) = delete;

    gfx::RecordingBackend& backend() { return *backend_; }

private:
    gfx::RecordingBackend* backend_;
};

}  // namespace atl_test
