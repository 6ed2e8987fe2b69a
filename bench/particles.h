// TPart: the benchmark's particles, and the sprite tables they are drawn from.
//
// A particle shows one frame of one of seven sprites, moves in a straight line, spins
// at a constant rate and removes itself once its life has run out. It is drawn either
// through the atlas image of its sprite (singleSurface 1: every particle from the one
// atlas texture) or through the separate image of its sprite (singleSurface 0: one
// texture per sprite).
//
// STORAGE. `particles` is a std::list<TPart>: each particle lives inside its own list
// node, so creating one costs exactly one heap allocation (the node with the particle
// in it) and nothing else. `link` is the particle's own node, so Remove unlinks it in
// constant time without a search. The list owns its particles: Remove destroys the
// particle it is called on, so nothing may touch the particle after Remove returns
// (Update calls it as its very last step). The reference that Create returns is valid
// until then.
//
// Walks. UpdateAll takes the next node before it hands out the current particle, so a
// particle that removes itself does not disturb the walk. Neither walk copies the list
// or allocates; Draw allocates nothing either.
#pragma once

#include "atlimage/atl_image.h"
#include "atlimage/platform/image.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>

namespace bench {

class TPart final {
public:
    using List = std::list<TPart>;

    // The values after construction; Create sets the rest.
    TPart() = default;
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;
    virtual ~TPart() = default;

    List::iterator link{};    // this particle's own node in `particles`, set by Create
    std::int32_t sprite = 0;  // 0 to 6
    std::int32_t frame = 0;   // 0 to the sprite's lastFrame
    std::int32_t life = 100;  // updates left
    float x = 0.0f;           // centre, in pixels
    float y = 0.0f;           // centre, in pixels, growing downwards
    float dx = 0.0f;          // added to x at every update
    float dy = 0.0f;          // added to y at every update
    float alpha = 1.0f;
    float spin = 0.0f;        // degrees added to rotation at every update
    float scale = 1.0f;
    float rotation = 0.0f;    // degrees, kept within 0 to 360 by Update

    static constexpr std::size_t sprite_count = 7;

    // The live particles, oldest first.
    static List particles;
    // Live particles: +1 per creation, -1 per removal.
    static std::int32_t particleCount;
    // The separate image and the atlas image of each sprite, index = sprite number.
    static std::array<std::shared_ptr<gfx::TImage>, sprite_count> images;
    static std::array<std::shared_ptr<atlas::TAtlImage>, sprite_count> atlasImages;
    // 1: draw through atlasImages; 0: through images.
    static std::int32_t singleSurface;

    // Creates a particle at (x, y) moving at `speed` pixels per update in direction
    // `angle` (degrees; 0 right, 90 down), turned by `angle`, spinning `spin` degrees
    // per update, living `life` updates; appends it to `particles`. Draws two random
    // integers, sprite first, then frame. A sprite whose atlas image has no frames (or
    // is missing) gets frame 0, and such a particle draws nothing on the atlas path.
    static TPart& Create(std::int32_t life, float x, float y, float angle, float speed, float spin);
    // Updates every particle, oldest first.
    static void UpdateAll();
    // Draws every particle, oldest first, so newer ones are drawn over older ones.
    static void DrawAll();

    // Unlinks and destroys this particle; particleCount drops by one.
    virtual void Remove();
    // Spins (landing on exactly 360 or 0 when a step leaves 0..360), moves, ages, and
    // removes the particle once its life falls below 0.
    virtual void Update();
    // Sets alpha and the transform (rotation, scale by scale), then draws the frame
    // centred on (x, y) through the atlas image or the separate image.
    virtual void Draw();
};

}  // namespace bench
