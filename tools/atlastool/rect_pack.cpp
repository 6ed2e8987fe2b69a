/*
 * Packs a list of rectangles into one bin with stb_rect_pack and reports where each landed. The
 * library is compiled into this translation unit with its sort replaced, so the pack call below
 * runs through the local stable sort. Each rectangle carries its input index through the packer,
 * and positions come back in input order. Nothing is kept between calls, since nodes and context
 * are built anew each time.
 */
#include "tools/atlastool/rect_pack.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace {

// A qsort-compatible stable sort, so that stb_rect_pack orders rectangles of equal
// size by their input position on every C library.
void stable_qsort(void* base, std::size_t count, std::size_t size, int (*compare)(const void*, const void*)) {
    // Indices are sorted first and the elements moved afterwards, because compare reads them at
    // their old places in base until the order is settled.
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compare(bytes + a * size, bytes + b * size) < 0;
    });
    std::vector<unsigned char> sorted(count * size);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&sorted[i * size], bytes + order[i] * size, size);
    std::memcpy(bytes, sorted.data(), sorted.size());
}

}  // namespace

// Has to be defined before the include, or the header falls back to qsort.
#define STBRP_SORT stable_qsort
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace atlastool {

bool place_rects(std::span<const RectSize> sizes, int bin_width, int bin_height, PackHeuristic heuristic,
                 std::vector<RectPos>& positions) {
    if (bin_width <= 0 || bin_height <= 0) return false;
    std::vector<stbrp_rect> rects(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        rects[i] = stbrp_rect{};
        rects[i].id = static_cast<int>(i);
        rects[i].w = sizes[i].width;
        rects[i].h = sizes[i].height;
    }
    // One node per column of the bin: the packer then never quantises widths.
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(bin_width));
    stbrp_context context;
    stbrp_init_target(&context, bin_width, bin_height, nodes.data(), bin_width);
    // Follows stbrp_init_target, which resets the heuristic to the library's default.
    stbrp_setup_heuristic(&context, heuristic == PackHeuristic::best_fit ? STBRP_HEURISTIC_Skyline_BF_sortHeight
                                                                         : STBRP_HEURISTIC_Skyline_BL_sortHeight);
    // On failure positions keeps whatever the caller had in it, as it is only resized after this
    // test.
    if (!stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) return false;
    positions.resize(sizes.size());
    for (const auto& r : rects) positions[static_cast<std::size_t>(r.id)] = RectPos{r.x, r.y};
    return true;
}

}  // namespace atlastool
