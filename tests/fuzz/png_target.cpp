// Fuzz body for the PNG loader: gfx::decode_png on arbitrary bytes.
//
// Besides "no crash, no sanitizer report", it checks what png_loader.h promises: a
// decoded picture is within max_png_side and max_png_pixels and holds exactly
// width * height RGBA pixels, and a header that claims more than the limits gives no
// picture at all.
//
// libpng itself is not instrumented, so coverage guides the fuzzer only through the
// loader; to let mutated chunks reach the decoding anyway, an input whose chunk CRCs
// are wrong is decoded twice, as it is and with its CRCs recomputed.
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/platform/png_loader.h"

#include <zlib.h>

#include <cstring>
#include <span>
#include <vector>

namespace fuzz {
namespace {

// Pictures the limits allow but that are larger than this are not decoded here: they
// take the same paths as small ones, only slower, and would eat the fuzzing time.
constexpr std::uint64_t max_fuzzed_pixels = 1u << 20;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct ClaimedSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size in the first IHDR chunk, walking the chunks as a decoder reads them (libpng
// passes over unknown chunks in front of IHDR); {0, 0} when there is none.
ClaimedSize claimed_size(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint32_t length = be32(data + at);
        if (std::memcmp(data + at + 4, "IHDR", 4) == 0)
            return at + 16 <= size ? ClaimedSize{be32(data + at + 8), be32(data + at + 12)} : ClaimedSize{};
        if (length > size - at - 8) break;
        at += 12 + std::size_t{length};
    }
    return {};
}

// A copy of the input with the CRC of every whole chunk after the signature
// recomputed; empty when all of them were right already.
std::vector<std::uint8_t> with_fixed_crcs(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> fixed(data, data + size);
    bool changed = false;
    std::size_t at = 8;
    while (at + 12 <= size) {
        const std::uint32_t length = be32(data + at);
        if (length > size - at - 12) break;
        const std::size_t typed = 4 + std::size_t{length};  // chunk type and data
        const auto crc = static_cast<std::uint32_t>(crc32(0, data + at + 4, static_cast<uInt>(typed)));
        std::uint8_t* stored = fixed.data() + at + 4 + typed;
        if (be32(stored) != crc) {
            for (int i = 0; i < 4; ++i) stored[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            changed = true;
        }
        at += 12 + std::size_t{length};
    }
    if (!changed) fixed.clear();
    return fixed;
}

void decode_and_check(const std::uint8_t* data, std::size_t size) {
    const ClaimedSize claim = claimed_size(data, size);
    const std::uint64_t claimed_pixels = std::uint64_t{claim.width} * claim.height;
    const bool over_limit =
        claim.width > gfx::max_png_side || claim.height > gfx::max_png_side || claimed_pixels > gfx::max_png_pixels;
    if (!over_limit && claimed_pixels > max_fuzzed_pixels) return;

    gfx::Pixmap picture = gfx::decode_png(std::span<const unsigned char>(data, size));
    if (over_limit) fuzz_check(picture.empty(), "a picture over the size limit is refused");
    if (picture.empty()) {
        fuzz_check(picture.rgba.empty(), "a refused picture holds no pixels");
        return;
    }
    fuzz_check(static_cast<std::uint32_t>(picture.width) == claim.width &&
                   static_cast<std::uint32_t>(picture.height) == claim.height,
               "decoded size is the header's");
    fuzz_check(picture.rgba.size() ==
                   static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4,
               "one RGBA pixel per picture pixel");
    gfx::apply_mask(picture, 0, 0, 0);
}

}  // namespace

void run_png_input(const std::uint8_t* data, std::size_t size) {
    decode_and_check(data, size);
    const std::vector<std::uint8_t> fixed = with_fixed_crcs(data, size);
    if (!fixed.empty()) decode_and_check(fixed.data(), fixed.size());
}

}  // namespace fuzz
