#include "bench/particles.h"

#include "atlimage/platform/graphics.h"
#include "platform/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace bench {
namespace {

constexpr double degrees_to_radians = 0.017453292519943295;

}  // namespace

TPart::List TPart::particles;
std::int32_t TPart::particleCount = 0;
std::array<std::shared_ptr<gfx::TImage>, TPart::sprite_count> TPart::images;
std::array<std::shared_ptr<atlas::TAtlImage>, TPart::sprite_count> TPart::atlasImages;
std::int32_t TPart::singleSurface = 0;

TPart& TPart::Create(std::int32_t life, float x, float y, float angle, float speed, float spin) {
    // Built in place at the end of the list: the node is the particle's one allocation.
    // Appending first instead of last changes nothing that can be observed, since
    // nothing else runs in between.
    TPart& p = particles.emplace_back();
    p.link = std::prev(particles.end());
    ++particleCount;

    p.sprite = gfx::rand_int(0, static_cast<int>(sprite_count) - 1);
    const atlas::TAtlImage* atlasImage = atlasImages[static_cast<std::size_t>(p.sprite)].get();
    const std::int32_t lastFrame = atlasImage != nullptr ? atlasImage->lastFrame : -1;
    // Without frames the draw still happens (from 0 to 0), so the random sequence
    // stays in step with data that has frames.
    p.frame = gfx::rand_int(0, std::max(lastFrame, 0));

    p.life = life;
    p.x = x;
    p.y = y;
    p.rotation = angle;
    const double radians = static_cast<double>(angle) * degrees_to_radians;
    p.dx = static_cast<float>(std::cos(radians) * static_cast<double>(speed));
    p.dy = static_cast<float>(std::sin(radians) * static_cast<double>(speed));
    p.spin = spin;
    return p;
}

void TPart::UpdateAll() {
    for (auto it = particles.begin(); it != particles.end();) {
        TPart& p = *it;
        ++it;  // before Update, which may remove p
        p.Update();
    }
}

void TPart::DrawAll() {
    for (TPart& p : particles) p.Draw();
}

void TPart::Remove() {
    --particleCount;
    particles.erase(link);  // destroys *this
}

void TPart::Update() {
    rotation = rotation + spin;
    // Written as "not >=" and "not <=" so that a NaN lands on a bound too.
    if (!(rotation >= 0.0f)) rotation = 360.0f;
    if (!(rotation <= 360.0f)) rotation = 0.0f;
    x = x + dx;
    y = y + dy;
    life = life - 1;
    if (life < 0) Remove();  // last: *this is gone afterwards
}

void TPart::Draw() {
    gfx::set_alpha(alpha);
    gfx::set_transform(rotation, scale, scale);
    const auto index = static_cast<std::size_t>(sprite);
    assert(index < sprite_count && "sprite number out of range: Create picks 0 to 6");
    if (index >= sprite_count) return;
    if (singleSurface == 1) {
        atlas::TAtlImage* atlasImage = atlasImages[index].get();
        if (atlasImage != nullptr && frame >= 0 && frame <= atlasImage->lastFrame) atlasImage->Draw(x, y, frame);
    } else {
        if (gfx::TImage* image = images[index].get()) gfx::draw_image(*image, x, y, frame);
    }
}

}  // namespace bench
