// Small drawing toolkit shared by the sprite painters: colour ramps with
// ordered dithering, character maps and a little vector maths.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace art {

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline float smoothstep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Threshold of the 4x4 ordered-dither matrix at (x, y), in (0, 1).
inline float bayer4(int x, int y) {
    static constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (static_cast<float>(kMatrix[y & 3][x & 3]) + 0.5f) / 16.0f;
}

// A run of shades from dark to light. pick() maps a level in [0, 1] onto the
// run, dithering between neighbouring shades so gradients survive a palette.
class Ramp {
public:
    Ramp(std::initializer_list<Rgba> shades) : shades_(shades) {}

    int size() const { return static_cast<int>(shades_.size()); }
    Rgba operator[](int i) const { return shades_[static_cast<std::size_t>(std::clamp(i, 0, size() - 1))]; }

    Rgba pick(float level, int x, int y) const {
        const float v = clamp01(level) * static_cast<float>(size() - 1);
        const int base = static_cast<int>(std::floor(v));
        return (*this)[base + (v - static_cast<float>(base) > bayer4(x, y) ? 1 : 0)];
    }

    // Nearest shade, no dithering: for tiny sprites where a dither pattern is noise.
    Rgba nearest(float level) const {
        return (*this)[static_cast<int>(std::lround(clamp01(level) * static_cast<float>(size() - 1)))];
    }

private:
    std::vector<Rgba> shades_;
};

using Legend = std::map<char, Rgba>;

// Paints a character map with its top-left corner at (x0, y0). Characters not
// in the legend ('.' by convention) are left untouched. All rows must have the
// same length.
void stamp(Canvas& canvas, int x0, int y0, std::span<const std::string_view> rows, const Legend& legend);

// Like stamp(), but every row holds only the left half of a symmetric picture;
// the right half is painted mirrored.
void stamp_mirrored(Canvas& canvas, int x0, int y0, std::span<const std::string_view> rows,
                    const Legend& legend);

// Lambert term for a point on an ellipsoid seen from the front, lit from the
// upper left. (nx, ny) are the offsets from the centre divided by the radii.
float sphere_light(float nx, float ny, float ambient = 0.18f);

// Linear mix of two colours (alpha included), t in [0, 1].
Rgba mix(Rgba a, Rgba b, float t);

}  // namespace art
