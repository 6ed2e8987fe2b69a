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
    explicit CountingBackend(int& polygons) : polygons_(polygons) {
        capabilities_.name = "counting";
        capabilities_.blend_modes = gfx::all_blend_modes;
    }
    const gfx::Capabilities& capabilities() const override { return capabilities_; }
    gfx::TextureHandle create_texture(const std::uint8_t*, int, int, bool, gfx::Error*) override { return 1; }
    void destroy_texture(gfx::TextureHandle) override {}
    void submit(const gfx::DrawList& list) override {
        for (const gfx::DrawCommand& command : list.commands) polygons_ += command.quads;
    }
    void flush() override {}
    void present(bool) override {}
    std::vector<std::uint8_t> read_pixels(int, int, int, int) override { return {}; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    gfx::FrameStats current_stats() const override { return {}; }
    gfx::FrameStats last_frame_stats() const override { return {}; }

private:
    int& polygons_;
    gfx::Capabilities capabilities_;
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

    static int polygons = 0;
    gfx::select_backend([](const gfx::DisplayMode&, gfx::Error*) { return std::make_unique<CountingBackend>(polygons); });
    if (gfx::Error why; !gfx::open_display(320, 240, 0, 60, 0, &why)) return fail(why.message());
    auto saucer = atlas::TAtlImage::Create(atl, "aliensc1.5_2");
    saucer->Draw(160, 120, 2);
    gfx::present(false);
    if (polygons != 1) return fail("expected one polygon, got " + std::to_string(polygons));
    std::puts("game: atlas loaded, drawn and explained");
    return 0;
}
