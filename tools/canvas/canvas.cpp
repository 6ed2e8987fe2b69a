/*
 * Keeps a picture as one row of pixels after another and paints on it. crop and paste go through
 * get and set, which check each position, so neither clips for itself. outline is four calls of
 * fill, and fill clips its rectangle once and leaves the mixing to blend.
 */
#include "tools/canvas/canvas.h"

#include <algorithm>
#include <stdexcept>

namespace canvas {

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height),
      pixels_(width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0, fill) {
    // The vector is built before this check runs, which is why a side of zero or less gives it
    // length 0 there instead of a huge converted size.
    if (width <= 0 || height <= 0) throw std::invalid_argument("canvas size must be positive");
}

Rgba Canvas::get(int x, int y) const {
    if (!contains(x, y)) return kClear;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Canvas::set(int x, int y, Rgba c) {
    if (contains(x, y))
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.set(i, j, get(x + i, y + j));
    return out;
}

void Canvas::paste(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) set(x + i, y + j, src.get(i, j));
}

void Canvas::blend(int x, int y, std::uint32_t colour, int alpha) {
    if (!contains(x, y) || alpha <= 0) return;
    Rgba& p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    const Rgba c = rgb(colour);
    const auto mix = [alpha](int over, int under) {
        // Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 gives 38427 / 255 =
        // 150. The pixel's own alpha is not read, so a kClear pixel mixes as black.
        return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
    };
    p = {mix(c.r, p.r), mix(c.g, p.g), mix(c.b, p.b), 255};
}

void Canvas::fill(int x, int y, int w, int h, std::uint32_t colour, int alpha) {
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(width_, x + w);
    const int y1 = std::min(height_, y + h);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) blend(px, py, colour, alpha);
}

void Canvas::outline(int x, int y, int w, int h, std::uint32_t colour, int thickness) {
    // At most half of each side, rounded up, so that the bars can meet but not leave the
    // rectangle: thickness 4 on a width of 5 becomes 3.
    const int t = std::min({thickness, (w + 1) / 2, (h + 1) / 2});
    if (t <= 0) return;
    fill(x, y, w, t, colour);
    fill(x, y + h - t, w, t, colour);
    fill(x, y, t, h, colour);
    fill(x + w - t, y, t, h, colour);
}

gfx::Pixmap Canvas::to_pixmap() const {
    gfx::Pixmap pixmap{width_, height_, true, {}};
    pixmap.rgba.reserve(pixels_.size() * 4);
    for (const Rgba& c : pixels_) pixmap.rgba.insert(pixmap.rgba.end(), {c.r, c.g, c.b, c.a});
    return pixmap;
}

}  // namespace canvas
