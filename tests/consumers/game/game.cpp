// A tiny outside game built against the installed or sub-project atlas library. It
// embeds its own atlas, loads it, draws a frame of a group on a back-end of its own
// that only counts (no window needed; the back-end contract is public), and checks a
// load failure's reason. Exit status 0 when everything holds; otherwise one line on
// what did not.
#include "platform/image.h"  // the game's own

#include <atlimage/atl_image.h>
#include <atlimage/platform/graphics.h>

#include <cstdio>
#include <memory>
#include <string>

void register_game_files();  // atlimage_embed_files() in CMakeLists.txt

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "game: %s\n", what.c_str());
    return 1;
}

// A back-end that draws nowhere and counts the polygons it is given.
class CountingBackend final : public gfx::Backend {
public:
    int polygons = 0;

    gfx::BackendKind kind() const override { return gfx::BackendKind::recording; }
    const char* name() const override { return "counting"; }
    gfx::FrameKind frame_kind() const override { return gfx::FrameKind::opengl; }
    bool open(const gfx::DisplayMode& mode, gfx::Error*) override {
        mode_ = mode;
        return open_ = true;
    }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    int width() const override { return mode_.width; }
    int height() const override { return mode_.height; }
    bool is_full_screen() const override { return false; }
    gfx::TextureHandle create_texture(const std::uint8_t*, int, int, bool, gfx::Error*) override { return 1; }
    void destroy_texture(gfx::TextureHandle) override {}
    void set_blend(gfx::BlendMode) override {}
    void set_viewport(int, int, int, int) override {}
    void clear(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void draw_polygon(gfx::TextureHandle, const gfx::Vertex*, int) override { ++polygons; }
    void flush() override {}
    void present(bool) override {}
    std::vector<std::uint8_t> read_pixels(int, int, int, int) override { return {}; }
    gfx::FrameStats current_stats() const override { return {}; }
    gfx::FrameStats last_frame_stats() const override { return {}; }

private:
    gfx::DisplayMode mode_;
    bool open_ = false;
};

}  // namespace

int main() {
    static_assert(game_platform::own_header == 1);
    register_game_files();
    gfx::Error why;
    auto atl = atlas::TAtl::Load("incbin::game/atlone.atl", -1, &why);
    if (!atl) return fail(why.message());
    if (atl->widths.size() != 21) return fail("expected 21 entries, got " + std::to_string(atl->widths.size()));
    const atlas::TAtl::Rect helmet = atl->EntryRect(atl->EntryOf("mother.helmet_2"));
    if (helmet.x != 198 || helmet.w != 98) return fail("mother.helmet_2 is not at 198, 98 wide");

    if (atlas::TAtl::Load("no/such/atlas.atl", -1, &why) || why.code != gfx::ErrorCode::not_found)
        return fail("a missing description did not say \"not found\": " + why.message());

    auto counter = std::make_unique<CountingBackend>();
    CountingBackend& backend = *counter;
    gfx::select_backend(std::move(counter));
    if (gfx::Error why; !gfx::open_display(320, 240, 0, 60, 0, &why)) return fail(why.message());
    auto saucer = atlas::TAtlImage::Create(atl, "aliensc1.5_2");
    saucer->Draw(160, 120, 2);
    gfx::present(false);
    if (backend.polygons != 1) return fail("expected one polygon, got " + std::to_string(backend.polygons));
    std::puts("game: atlas loaded, drawn and explained");
    return 0;
}
