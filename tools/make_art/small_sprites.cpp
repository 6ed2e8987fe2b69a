// The small palette sprites: the walking alien, the saucer, the alien's plasma
// shot and the gun bullet. They are shown on black, which is their mask
// colour, so none of their own pixels is pure black.
#include <array>
#include <cmath>
#include <string_view>

#include "draw.h"
#include "sprites.h"

namespace art {
namespace {

// ---- Alien -----------------------------------------------------------------

// Left half of the alien's head; the right half is its mirror image. 'w' is
// the white of its single eye, the iris and pupil are painted on top.
constexpr std::array<std::string_view, 11> kAlienHead{
    "....a......kkkkk",
    ".....a...kkglllh",
    "......akgllhhhll",
    "......kglhhllkkk",
    ".....kdglllkwwww",
    "....skdgllkwwwww",
    "...sskdgllkwwwww",
    "....skddglkwwwww",
    ".....kddggkkwwww",
    ".....kdddgggggkk",
    "......kddmtmtmtm",
};
// Leaves rows 0 and 1 for the antenna bulbs. The 11 head rows then fill 2 to 12 and the three leg
// rows 13 to 15, exactly the 16 of the cell.
constexpr int kAlienHeadTop = 2;

// Every letter used in the head map needs an entry here; the legs also take their shades from 'd',
// 'g' and 'l'.
const Legend kAlienLegend{
    {'k', opaque(20, 64, 44)},   {'d', opaque(34, 124, 70)},  {'g', opaque(70, 190, 90)},
    {'l', opaque(150, 236, 110)}, {'h', opaque(228, 255, 196)}, {'w', opaque(240, 244, 255)},
    {'a', opaque(110, 200, 110)}, {'s', opaque(170, 96, 230)},  {'m', opaque(110, 24, 56)},
    {'t', opaque(240, 236, 220)},
};

// Paints one walking pose into its own cell. Later layers cover earlier ones, so the iris must
// follow the head and the glint must follow the iris. The frame indexes the pose tables unchecked
// and has to stay below kAlienFrames.
void paint_alien(Canvas& sheet, int frame) {
    const int x0 = frame * kAlienCellW;
    // Antenna bulbs bob and change colour.
    static constexpr std::array<int, kAlienFrames> kBob{0, 1, 0};
    static const std::array<Rgba, kAlienFrames> kBulb{opaque(255, 226, 80), opaque(255, 140, 60), opaque(255, 100, 180)};
    const Legend bulb{{'B', kBulb[frame]}, {'Y', mix(kBulb[frame], opaque(255, 255, 255), 0.7f)}};
    static constexpr std::array<std::string_view, 2> kBulbMap{"..BY............", "..BB............"};
    stamp_mirrored(sheet, x0, kBob[frame], kBulbMap, bulb);
    stamp_mirrored(sheet, x0, kAlienHeadTop, kAlienHead, kAlienLegend);

    // The eye looks left, ahead, then right.
    static constexpr std::array<int, kAlienFrames> kLook{-2, 0, 2};
    // The 4x4 iris starts one pixel up and left of this point. Looking ahead it covers columns 14
    // to 17 of the cell, centred in 32; the other frames cover 12 to 15 and 16 to 19, still within
    // the white. It is stamped unmirrored because the gaze is not symmetric.
    const int ex = x0 + 15 + kLook[frame], ey = kAlienHeadTop + 6;
    static constexpr std::array<std::string_view, 4> kIris{".rr.", "rppr", "rppr", ".rr."};
    const Legend iris{{'r', opaque(240, 60, 90)}, {'p', opaque(60, 12, 60)}};
    stamp(sheet, ex - 1, ey - 1, kIris, iris);
    // This corner is a '.' in the iris map, so the glint sits on the iris's edge without hiding
    // any of it.
    sheet.set(ex - 1, ey - 1, opaque(255, 200, 210));  // glint

    // Three pairs of legs stepping in a ripple.
    static constexpr std::array<int, 3> kLegRoot{5, 9, 13};
    // Sideways direction of each leg per frame. Neighbouring legs step opposite ways, and the
    // middle frame stands straight.
    static constexpr std::array<std::array<int, 3>, kAlienFrames> kStep{{{-1, 1, -1}, {0, 0, 0}, {1, -1, 1}}};
    const std::array<Rgba, 3> leg_shades{kAlienLegend.at('d'), kAlienLegend.at('g'), kAlienLegend.at('l')};
    for (std::size_t i = 0; i < kLegRoot.size(); ++i) {
        for (int row = 0; row < 3; ++row) {
            // Integer division truncates towards zero, so a step of 1 shifts the three rows by 0,
            // 1 and 1, and a step of -1 by 0, -1 and -1. The leg stays attached at the top and
            // bends below. The innermost leg reaches column 15 at most, so it meets its mirror
            // image at 16 without crossing it.
            const int x = kLegRoot[i] + (kStep[frame][i] * (row + 1)) / 2;
            const int y = kAlienHeadTop + static_cast<int>(kAlienHead.size()) + row;
            for (int dx = 0; dx < 2; ++dx) {
                const Rgba c = leg_shades[static_cast<std::size_t>(row)];
                sheet.set(x0 + x + dx, y, c);
                // Mirrors within the cell: column 5 pairs with column 26.
                sheet.set(x0 + kAlienCellW - 1 - (x + dx), y, c);
            }
        }
    }
}

// ---- Saucer ----------------------------------------------------------------

constexpr std::array<std::string_view, kSaucerH> kSaucer{
    "...........kkkkk",
    ".........kcCCCHH",
    "........kcCCHHcC",
    ".......kccCCcccc",
    ".......kcccccccc",
    "....kkkmmmmmmmmm",
    "..kmMMMMMMMMMMMM",
    ".kmMHHHMMMMMMMMM",
    "kmmMMMMMMMMMMMMM",
    "kRRyRRRgRRRyRRRg",
    ".kdddddddddddddd",
    "...kdddddmmmmmmm",
    ".....kkddddoooOO",
    "........kkkooOOW",
};

// Case matters: 'c' and 'C', 'm' and 'M', and 'o' and 'O' are darker and lighter shades of the
// same part.
const Legend kSaucerLegend{
    {'k', opaque(30, 34, 56)},    {'c', opaque(40, 150, 200)},  {'C', opaque(120, 220, 250)},
    {'H', opaque(235, 252, 255)}, {'m', opaque(110, 118, 150)}, {'M', opaque(178, 186, 210)},
    {'d', opaque(70, 74, 104)},   {'R', opaque(200, 40, 60)},   {'y', opaque(255, 230, 90)},
    {'g', opaque(110, 255, 150)}, {'o', opaque(200, 110, 40)},  {'O', opaque(255, 190, 70)},
    {'W', opaque(255, 250, 220)},
};

// ---- Alien shot --------------------------------------------------------------

const Ramp kPlasma{opaque(60, 16, 70),  opaque(130, 30, 130),  opaque(220, 60, 190),
                   opaque(255, 130, 220), opaque(255, 210, 245), opaque(255, 255, 255)};

// ---- Gun bullet --------------------------------------------------------------

constexpr std::array<std::string_view, kBulletH> kBullet{
    ".rr.",
    ".rr.",
    ".oo.",
    "roor",
    "oyyo",
    "oyyo",
    "oyyo",
    "yWWy",
    "yWWy",
    "yWWy",
    "oyyo",
    ".oo.",
};

// The bullet map is drawn at its full width of 4, unlike the half-width alien and saucer maps, so
// it is stamped without mirroring.
const Legend kBulletLegend{
    {'r', opaque(150, 30, 30)}, {'o', opaque(240, 110, 30)}, {'y', opaque(255, 214, 70)}, {'W', opaque(255, 255, 230)},
};

}  // namespace

Canvas draw_alien_sheet() {
    Canvas sheet(kAlienCellW * kAlienFrames, kAlienCellH);
    for (int frame = 0; frame < kAlienFrames; ++frame) paint_alien(sheet, frame);
    return sheet;
}

Canvas draw_saucer() {
    Canvas sprite(kSaucerW, kSaucerH);
    // The 16-column map fills the left half and its reflection the rest of the 32; the 'g' in its
    // last column becomes a two-pixel light in the middle.
    stamp_mirrored(sprite, 0, 0, kSaucer, kSaucerLegend);
    return sprite;
}

Canvas draw_alien_shot_sheet() {
    Canvas sheet(kShotCellW * kShotFrames, kShotCellH);
    constexpr float kPi = 3.14159265f;
    // The core flickers while two unequal strands spiral round it; a quarter
    // turn per frame, so the four frames loop.
    static constexpr std::array<float, kShotFrames> kCoreSize{1.0f, 0.7f, 1.2f, 0.85f};
    for (int frame = 0; frame < kShotFrames; ++frame) {
        const float phase = static_cast<float>(frame) * kPi / 2.0f;
        for (int y = 0; y < kShotCellH; ++y) {
            for (int x = 0; x < kShotCellW; ++x) {
                const float px = static_cast<float>(x) + 0.5f - kShotCellW / 2.0f;
                const float py = static_cast<float>(y) + 0.5f - kShotCellH / 2.0f;
                // One wave spans about 7.9 pixels, so a quarter turn of phase moves the strand
                // some 2 pixels left per frame. The amplitude of 2.7 keeps its centre line inside
                // the cell, where py runs from -3.5 to 3.5.
                const float wave_a = 2.7f * std::sin(px * 0.8f + phase);
                const float wave_b = -1.5f * std::sin(px * 0.8f + phase + kPi / 3.0f);
                const float strands = std::exp(-(py - wave_a) * (py - wave_a) / 0.5f) +
                                      0.55f * std::exp(-(py - wave_b) * (py - wave_b) / 0.5f);
                // Pixel centres reach 7.5 at most, so this stays positive, falling from about 0.94
                // beside the middle to 0.06 at the ends. Only the strands need it; the core fades
                // by itself.
                const float taper = 1.0f - std::abs(px) / 8.0f;
                const float k = kCoreSize[frame];
                // The larger divisor for px stretches the core lengthwise, and k scales both
                // directions together.
                const float core = 1.6f * std::exp(-(px * px) / (5.0f * k) - (py * py) / (2.5f * k));
                const float level = 0.75f * strands * taper + core;
                // A hard cut-off leaves faint pixels untouched, giving the shot a crisp outline
                // instead of partial alpha.
                if (level < 0.22f) continue;
                // The argument starts near 0.19 at the cut-off and passes 1 in the core: at the
                // centre with k at 1.2, the core alone gives about 1.41, or 1.2 after scaling.
                sheet.set(frame * kShotCellW + x, y, kPlasma.nearest(level * 0.85f));
            }
        }
    }
    return sheet;
}

Canvas draw_gun_bullet() {
    Canvas sprite(kBulletW, kBulletH);
    stamp(sprite, 0, 0, kBullet, kBulletLegend);
    return sprite;
}

}  // namespace art
