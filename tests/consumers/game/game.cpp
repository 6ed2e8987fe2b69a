// A tiny outside game built against the installed or sub-project atlas library. It
// embeds its own atlas, loads it, draws a frame of a group and a line of text on the
// recording back-end (no window needed), and checks a load failure's reason. Exit
// status 0 when everything holds; otherwise one line on what did not.
#include "platform/image.h"  // the game's own

#include <atlimage/atl_image.h>
#include <atlimage/platform/graphics.h>
#include <atlimage/platform/recording_backend.h>

#include <cstdio>
#include <memory>
#include <string>

void register_game_files();  // atlimage_embed_files() in CMakeLists.txt

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "game: %s\n", what.c_str());
    return 1;
}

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

    auto recorder = std::make_unique<gfx::RecordingBackend>(gfx::FrameKind::opengl);
    gfx::RecordingBackend& backend = *recorder;
    gfx::select_backend(std::move(recorder));
    if (!gfx::open_display(320, 240)) return fail(gfx::display_error());
    auto saucer = atlas::TAtlImage::Create(atl, "aliensc1.5_2");
    saucer->Draw(160, 120, 2);
    gfx::present(false);
    if (backend.quads.size() != 1) return fail("expected one quad, got " + std::to_string(backend.quads.size()));
    std::puts("game: atlas loaded, drawn and explained");
    return 0;
}
