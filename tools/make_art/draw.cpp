/*
 * Turns character maps into pixels and supplies the lighting and colour blending for the painters.
 * Both stamping functions reject ragged maps first, then set one pixel, or a mirrored pair, for
 * each character the legend knows. The lighting and mixing functions are plain arithmetic without
 * shared state.
 */
#include "draw.h"

#include <stdexcept>
#include <string>

namespace art {
namespace {

void check_rows(std::span<const std::string_view> rows) {
    for (std::string_view row : rows)
        if (row.size() != rows.front().size())
            throw std::logic_error("ragged character map at row \"" + std::string(row) + "\"");
}

}  // namespace

void stamp(Canvas& canvas, int x0, int y0, std::span<const std::string_view> rows, const Legend& legend) {
    check_rows(rows);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        for (std::size_t i = 0; i < rows[j].size(); ++i) {
            auto it = legend.find(rows[j][i]);
            if (it != legend.end()) canvas.set(x0 + static_cast<int>(i), y0 + static_cast<int>(j), it->second);
        }
    }
}

void stamp_mirrored(Canvas& canvas, int x0, int y0, std::span<const std::string_view> rows,
                    const Legend& legend) {
    check_rows(rows);
    const int half = static_cast<int>(rows.front().size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        for (int i = 0; i < half; ++i) {
            auto it = legend.find(rows[j][static_cast<std::size_t>(i)]);
            if (it == legend.end()) continue;
            const int y = y0 + static_cast<int>(j);
            canvas.set(x0 + i, y, it->second);
            // For 8 columns, i = 0 lands on x0 + 15 and i = 7 on x0 + 8, so the middle column is
            // doubled.
            canvas.set(x0 + 2 * half - 1 - i, y, it->second);
        }
    }
}

float sphere_light(float nx, float ny, float ambient) {
    const float r2 = nx * nx + ny * ny;
    // Outside the unit circle r2 exceeds 1; the clamp then gives nz = 0 instead of NaN.
    const float nz = std::sqrt(std::max(0.0f, 1.0f - r2));
    // Light direction (-0.45, -0.6, 0.66), roughly unit length.
    const float lambert = std::max(0.0f, -0.45f * nx - 0.6f * ny + 0.66f * nz);
    return ambient + (1.0f - ambient) * lambert;
}

Rgba mix(Rgba a, Rgba b, float t) {
    t = clamp01(t);
    auto lerp = [t](std::uint8_t p, std::uint8_t q) {
        // With t clamped the result stays between p and q, so it fits a byte: 0 to 255 at 0.5
        // gives 127.5, rounded to 128.
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t));
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

}  // namespace art
