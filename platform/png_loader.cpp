#include "atlimage/platform/png_loader.h"

#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/stream.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

namespace gfx {
namespace {

struct Reader {
    std::span<const unsigned char> bytes;
    std::size_t offset = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > reader->bytes.size() - reader->offset) png_error(png, "truncated PNG");
    std::memcpy(out, reader->bytes.data() + reader->offset, count);
    reader->offset += count;
}

// Whether decoding checks the checksums of the file's chunks and of its image data.
enum class Checksums { check, skip };

// Everything that must survive a longjmp lives outside the function that calls setjmp.
struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader;
    Checksums checksums = Checksums::check;
    std::vector<png_bytep> rows;
    Pixmap result;
    // Why decoding stopped; libpng's message is copied into a fixed buffer, since
    // nothing may allocate on the way to the longjmp.
    ErrorCode code = ErrorCode::png_error;
    char png_message[160] = {};

    ~DecodeState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
    if (state != nullptr && message != nullptr) std::snprintf(state->png_message, sizeof state->png_message, "%s", message);
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// The size an IHDR chunk standing first, where the format puts it, claims; {0, 0} when
// there is none. Lets an oversized picture be told apart from a broken one before
// libpng sees it.
struct ClaimedSize {
    std::uint32_t width = 0, height = 0;
};
ClaimedSize claimed_size(std::span<const unsigned char> bytes) {
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return {};
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               std::uint32_t{bytes[at + 3]};
    };
    return {be32(16), be32(20)};
}

bool over_size_limit(std::uint64_t width, std::uint64_t height) {
    return width > max_png_side || height > max_png_side || width * height > max_png_pixels;
}

bool decode_into(DecodeState& state) {
    if (setjmp(png_jmpbuf(state.png))) return false;

    png_set_read_fn(state.png, &state.reader, read_from_memory);
    if (state.checksums == Checksums::skip) {
        // Critical chunks are used without working out their CRC, and the image data
        // without its Adler-32: together a third of decoding an embedded, stored picture.
        png_set_crc_action(state.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(state.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    // Refuse oversized images in the header already, before libpng allocates rows.
    png_set_user_limits(state.png, max_png_side, max_png_side);
    // Only the chunks the pixels need are read: IHDR, PLTE, tRNS, IDAT, IEND. libpng
    // allocates a buffer of the length that an ancillary chunk (sPLT, iCCP, text, ...)
    // claims before it reads the chunk, up to 2 GiB for a file of a few bytes; the
    // chunks skipped here are passed over without a buffer. None of them changes the
    // decoded pixels, since no gamma or background transformation is asked for.
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(state.png, state.info);

    const png_uint_32 width = png_get_image_width(state.png, state.info);
    const png_uint_32 height = png_get_image_height(state.png, state.info);
    if (width == 0 || height == 0) return false;
    if (over_size_limit(width, height)) {
        state.code = ErrorCode::too_large;
        return false;
    }

    const int colour_type = png_get_color_type(state.png, state.info);
    const bool has_trns = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    const bool has_alpha = has_trns || (colour_type & PNG_COLOR_MASK_ALPHA) != 0;

    png_set_expand(state.png);  // palette -> RGB, grey < 8 bits -> 8 bits, tRNS -> alpha
    png_set_strip_16(state.png);
    png_set_gray_to_rgb(state.png);
    png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);  // no-op when alpha exists
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != static_cast<png_size_t>(width) * 4) return false;

    state.result.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.result.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(state.png, state.rows.data());
    png_read_end(state.png, nullptr);

    state.result.width = static_cast<int>(width);
    state.result.height = static_cast<int>(height);
    state.result.has_alpha = has_alpha;
    return true;
}

Pixmap decode(std::span<const unsigned char> bytes, Error* error, Checksums checksums) {
    if (error != nullptr) error->clear();
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        fail(error, ErrorCode::not_png, {});
        return {};
    }
    const ClaimedSize claimed = claimed_size(bytes);
    if (over_size_limit(claimed.width, claimed.height)) {
        fail(error, ErrorCode::too_large, {},
             std::to_string(claimed.width) + "x" + std::to_string(claimed.height) + " pixels");
        return {};
    }
    try {
        DecodeState state;
        state.reader.bytes = bytes;
        state.checksums = checksums;
        state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
        if (state.png == nullptr) {
            fail(error, ErrorCode::out_of_memory, {}, "cannot start libpng");
            return {};
        }
        state.info = png_create_info_struct(state.png);
        if (state.info == nullptr) {
            fail(error, ErrorCode::out_of_memory, {}, "cannot start libpng");
            return {};
        }
        if (!decode_into(state)) {
            fail(error, state.code, {}, state.png_message);
            return {};
        }
        return std::move(state.result);
    } catch (const std::bad_alloc&) {
        fail(error, ErrorCode::out_of_memory, {});
        return {};
    }
}

}  // namespace

Pixmap decode_png(std::span<const unsigned char> bytes, Error* error) { return decode(bytes, error, Checksums::check); }

Pixmap load_png(std::string_view url, Error* error) {
    try {
        // An embedded file is decoded where it lies, without a copy into a buffer, and
        // without checking its checksums: it is part of the program, and nothing stored
        // or sent it on the way here. A name that is not registered goes on to
        // open_stream, which says so.
        if (url.starts_with(embedded_url_prefix)) {
            const auto block = find_embedded_file(url.substr(embedded_url_prefix.size()));
            if (block.data() != nullptr) {
                Pixmap pixmap = decode(block, error, Checksums::skip);
                if (error != nullptr && *error) error->where.assign(url);
                return pixmap;
            }
        }
        auto stream = open_stream(url, error);
        if (!stream) return {};
        const auto bytes = stream->read_all();
        Pixmap pixmap = decode_png(bytes, error);
        if (error != nullptr && *error) error->where.assign(url);
        return pixmap;
    } catch (const std::bad_alloc&) {
        fail(error, ErrorCode::out_of_memory, url);
        return {};
    }
}

std::optional<PngSize> png_header_size(std::span<const unsigned char> bytes) {
    if (bytes.size() < 24 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
    const ClaimedSize claimed = claimed_size(bytes);
    if (claimed.width == 0 || claimed.height == 0) return std::nullopt;
    return PngSize{claimed.width, claimed.height};
}

std::optional<PngSize> read_png_header_size(std::string_view url, Error* error) {
    std::array<unsigned char, 24> head{};
    std::size_t got = 0;
    if (url.starts_with(embedded_url_prefix)) {
        const auto block = find_embedded_file(url.substr(embedded_url_prefix.size()));
        got = std::min(block.size(), head.size());
        if (block.data() != nullptr) std::copy_n(block.data(), got, head.data());
    }
    if (got == 0) {
        const auto stream = open_stream(url, error);
        if (!stream) return std::nullopt;
        got = stream->read(head.data(), head.size());
    }
    const auto size = png_header_size(std::span<const unsigned char>(head.data(), got));
    if (!size) fail(error, ErrorCode::not_png, url);
    else if (error != nullptr) error->clear();
    return size;
}

void apply_mask(Pixmap& pixmap, int r, int g, int b) {
    if (pixmap.has_alpha) return;
    auto* p = pixmap.rgba.data();
    for (std::size_t i = 0; i < pixmap.rgba.size(); i += 4) {
        if (p[i] == r && p[i + 1] == g && p[i + 2] == b) p[i + 3] = 0;
    }
}

}  // namespace gfx
