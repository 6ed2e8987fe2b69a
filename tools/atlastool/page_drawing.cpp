#include "tools/atlastool/page_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace atlastool {
namespace {

constexpr std::uint16_t unreached = std::numeric_limits<std::uint16_t>::max();

std::size_t index_of(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Bleeds `image` in place; `distance` gets, per texel, its steps to the nearest visible
// texel (0 on visible ones, `unreached` everywhere when none is visible).
//
// Breadth-first from every texel with alpha above 0, over the eight neighbours, the
// visible texels queued in row order: each transparent texel is reached first from a
// neighbour one step nearer, the first such in the queue, and takes its colour. By
// induction the colour is that of the first visible texel in row order among the
// nearest, the rule page_drawing.h states. A visible texel whose eight neighbours are
// all visible colours nothing, so it is left out of the queue; on a densely packed
// page that saves most of the work.
void bleed_with_distances(gfx::Pixmap& image, std::vector<std::uint16_t>& distance) {
    const int w = image.width;
    const int h = image.height;
    distance.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), unreached);
    for (std::size_t i = 0; i < distance.size(); ++i)
        if (image.rgba[i * 4 + 3] != 0) distance[i] = 0;
    const auto visible = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h || distance[index_of(x, y, w)] == 0;
    };
    std::vector<std::uint32_t> queue;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (distance[index_of(x, y, w)] != 0) continue;
            const bool inner = visible(x - 1, y - 1) && visible(x, y - 1) && visible(x + 1, y - 1) &&
                               visible(x - 1, y) && visible(x + 1, y) && visible(x - 1, y + 1) &&
                               visible(x, y + 1) && visible(x + 1, y + 1);
            if (!inner) queue.push_back(static_cast<std::uint32_t>(index_of(x, y, w)));
        }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t from = queue[head];
        const int x = static_cast<int>(from % static_cast<std::size_t>(w));
        const int y = static_cast<int>(from / static_cast<std::size_t>(w));
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                const std::size_t to = index_of(nx, ny, w);
                if (distance[to] != unreached) continue;
                distance[to] = static_cast<std::uint16_t>(distance[from] + 1);
                std::copy_n(&image.rgba[from * 4], 3, &image.rgba[to * 4]);
                queue.push_back(static_cast<std::uint32_t>(to));
            }
    }
}

PixelBox grown(const PixelBox& box, int by, int width, int height) {
    const int left = std::max(box.x - by, 0);
    const int top = std::max(box.y - by, 0);
    const int right = std::min(box.x + box.width + by, width);
    const int bottom = std::min(box.y + box.height + by, height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// Steps from (x, y) to the nearest texel of `box`.
int steps_to(const PixelBox& box, int x, int y) {
    return std::max({box.x - x, x - (box.x + box.width - 1), box.y - y, y - (box.y + box.height - 1), 0});
}

// Copies `box` of `from` (whose top-left stands at `from_at` of the page) into `to`.
void copy_box(const gfx::Pixmap& from, int from_x, int from_y, gfx::Pixmap& to, int to_x, int to_y, int width,
              int height) {
    for (int y = 0; y < height; ++y)
        std::memcpy(&to.rgba[index_of(to_x, to_y + y, to.width) * 4], &from.rgba[index_of(from_x, from_y + y, from.width) * 4],
                    static_cast<std::size_t>(width) * 4);
}

}  // namespace

bool is_blank(const gfx::Pixmap& picture) { return !picture.empty() && picture.rgba.empty(); }

const std::uint8_t* row_from(const gfx::Pixmap& picture, int x, int y) {
    static constexpr std::array<std::uint8_t, std::size_t{gfx::max_png_side} * 4> zeros{};
    if (is_blank(picture)) return zeros.data();
    return &picture.rgba[index_of(x, y, picture.width) * 4];
}

void copy_with_extrusion(const gfx::Pixmap& source, const PixelBox& crop, gfx::Pixmap& target, int left, int top,
                         int extrude) {
    const int w = crop.width;
    const int h = crop.height;
    for (int ty = -extrude; ty < h + extrude; ++ty) {
        const int sy = crop.y + std::clamp(ty, 0, h - 1);
        std::uint8_t* to = &target.rgba[index_of(left - extrude, top + ty, target.width) * 4];
        const std::uint8_t* first = row_from(source, crop.x, sy);
        for (int tx = -extrude; tx < 0; ++tx, to += 4) std::copy_n(first, 4, to);
        to = std::copy_n(first, static_cast<std::size_t>(w) * 4, to);
        const std::uint8_t* last = first + static_cast<std::size_t>(w - 1) * 4;
        for (int tx = 0; tx < extrude; ++tx, to += 4) std::copy_n(last, 4, to);
    }
}

void bleed_transparent_texels(gfx::Pixmap& image) {
    std::vector<std::uint16_t> distance;
    bleed_with_distances(image, distance);
}

void BledPage::bleed_all(const gfx::Pixmap& drawn, gfx::Pixmap& bled) {
    bled = drawn;
    bleed_with_distances(bled, distance_);
    width_ = drawn.width;
    height_ = drawn.height;
}

// A texel t can change only when a texel of a changed box C was among its nearest
// visible ones before, or a new visible texel of C is as near as those were: that is,
// when its old distance is at least its steps to C. Such texels lie within C grown by
// the largest old distance among them (returned), found growing, since the old
// distance changes by at most 1 a step.
int BledPage::reach_of(const PixelBox& c) const {
    const int longest = std::max(width_, height_);
    int reach = 0;
    for (bool grew = true; grew && reach < longest;) {
        grew = false;
        const PixelBox scan = grown(c, reach + 1, width_, height_);
        for (int y = scan.y; y < scan.y + scan.height; ++y)
            for (int x = scan.x; x < scan.x + scan.width; ++x) {
                const int d = distance_[index_of(x, y, width_)];
                if (d >= steps_to(c, x, y) && d > reach) {
                    reach = std::min(d, longest);
                    grew = true;
                }
            }
    }
    return reach;
}

// Each texel of `box` is bled again in a window around it that holds every texel as
// near as its nearest visible one (then the window cannot miss a nearer or an earlier
// one); the window starts `margin` wider than the box on every side and grows until it
// does, at most to the whole page.
BledPage::Window BledPage::bleed_around(const gfx::Pixmap& drawn, const PixelBox& box, int margin) const {
    Window window;
    for (margin = std::max(margin, 1);; margin *= 2) {
        window.at = grown(box, margin, width_, height_);
        const PixelBox& w = window.at;
        window.pixels = {w.width, w.height, true,
                         std::vector<std::uint8_t>(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height) * 4)};
        copy_box(drawn, w.x, w.y, window.pixels, 0, 0, w.width, w.height);
        bleed_with_distances(window.pixels, window.distance);
        if (w.width == width_ && w.height == height_) return window;
        bool enough = true;
        for (int y = box.y; enough && y < box.y + box.height; ++y)
            for (int x = box.x; enough && x < box.x + box.width; ++x) {
                const int d = window.distance[index_of(x - w.x, y - w.y, w.width)];
                const PixelBox ball = grown({x, y, 1, 1}, d, width_, height_);
                enough = d != unreached && ball.x >= w.x && ball.y >= w.y && ball.x + ball.width <= w.x + w.width &&
                         ball.y + ball.height <= w.y + w.height;
            }
        if (enough) return window;
    }
}

std::vector<PixelBox> BledPage::rebleed(const gfx::Pixmap& drawn, gfx::Pixmap& bled,
                                        const std::vector<PixelBox>& changed) {
    std::vector<std::pair<PixelBox, Window>> results;
    for (const PixelBox& change : changed) {
        const PixelBox c = grown(change, 0, width_, height_);
        if (c.width == 0 || c.height == 0) continue;
        const int reach = reach_of(c);
        const PixelBox box = grown(c, reach, width_, height_);
        results.emplace_back(box, bleed_around(drawn, box, reach));
    }
    // Written only now: every box above was found from the distances as they were.
    std::vector<PixelBox> written;
    for (const auto& [box, window] : results) {
        const PixelBox& w = window.at;
        copy_box(window.pixels, box.x - w.x, box.y - w.y, bled, box.x, box.y, box.width, box.height);
        for (int y = box.y; y < box.y + box.height; ++y)
            std::memcpy(&distance_[index_of(box.x, y, width_)], &window.distance[index_of(box.x - w.x, y - w.y, w.width)],
                        static_cast<std::size_t>(box.width) * sizeof(std::uint16_t));
        written.push_back(box);
    }
    return written;
}

}  // namespace atlastool
