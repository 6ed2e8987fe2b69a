// PNG decoding into 8-bit RGBA pixels, with libpng.
//
// Every PNG that libpng can expand is accepted: palette (with or without tRNS), grey,
// grey + alpha, RGB, RGBA, 1 to 16 bits per channel, interlaced or not. 16-bit channels
// are reduced to 8 bits.
//
// Size limit: a PNG whose header claims more than max_png_side pixels on a side, or
// more than max_png_pixels pixels in all, is refused before any pixel memory is
// allocated, so that a small crafted file cannot make the loader allocate gigabytes.
// These two constants are the only place the limit is set.
#pragma once

#include "atlimage/platform/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace gfx {

// The widest and tallest picture loaded; larger ones fail with too_large.
inline constexpr std::uint32_t max_png_side = 16384;
inline constexpr std::uint64_t max_png_pixels = 64ull * 1024 * 1024;  // 256 MiB of RGBA

// A decoded picture: RGBA8 pixels in memory.
struct Pixmap {
    int width = 0;   // in pixels
    int height = 0;  // in pixels
    // True when the PNG carried alpha: an alpha channel or a tRNS chunk.
    bool has_alpha = false;
    // width * height pixels, 4 bytes each (R, G, B, A), rows top to bottom.
    std::vector<std::uint8_t> rgba;

    // True when it holds no pixels (what a failed decode gives).
    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a PNG held in memory. An empty Pixmap when the bytes are not a PNG that
// libpng can decode, are truncated or exceed the size limit. Never throws. `error`,
// when given, says why (its file is left empty: the bytes have no name).
Pixmap decode_png(std::span<const unsigned char> bytes, Error* error = nullptr);

// Opens `url` (see stream.h) and decodes it; an empty Pixmap on any failure, which
// `error`, when given, names with the URL. Never throws.
Pixmap load_png(std::string_view url, Error* error = nullptr);

// A PNG's width and height, as its header claims them.
struct PngSize {
    std::uint32_t width = 0, height = 0;  // in pixels
    // width * height, in 64 bits, so that no claimed size overflows.
    std::uint64_t pixels() const { return std::uint64_t{width} * height; }
};
// The width and height a PNG's header (IHDR, its first chunk) claims, read from its
// first 24 bytes without decoding anything: what a caller with a budget of pixels looks
// at before deciding to decode. Nothing when the bytes start with no PNG header.
std::optional<PngSize> png_header_size(std::span<const unsigned char> bytes);
// The same for the PNG at `url` (see stream.h), reading only its first bytes. Nothing,
// with `error` saying why (not found, unreadable, not a PNG), when there is none.
std::optional<PngSize> read_png_header_size(std::string_view url, Error* error = nullptr);

// Makes every pixel of colour (r, g, b) fully transparent, leaving the colour as it is.
// Does nothing to a pixmap that carries alpha of its own.
void apply_mask(Pixmap& pixmap, int r, int g, int b);

}  // namespace gfx
