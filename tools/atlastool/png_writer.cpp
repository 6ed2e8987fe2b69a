#include "tools/atlastool/png_writer.h"

#include "tools/atlastool/tool_error.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace atlastool {
namespace {

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

std::uint64_t signed_sum(const std::vector<std::uint8_t>& f) {
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : f) sum += byte < 128 ? byte : 256u - byte;
    return sum;
}

// Filters `row` (previous row `above`, a row of zeros for the first) into `out`: the
// filter type byte, then the filtered bytes, with the filter whose bytes, taken as
// signed, have the smallest sum of absolute values.
void filter_row(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::uint8_t* out,
                std::array<std::vector<std::uint8_t>, 5>& f) {
    constexpr std::size_t bpp = 4;
    for (auto& v : f) v.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        f[0][i] = row[i];
        f[2][i] = static_cast<std::uint8_t>(row[i] - above[i]);
    }
    for (std::size_t i = 0; i < bpp; ++i) {
        f[1][i] = row[i];
        f[3][i] = static_cast<std::uint8_t>(row[i] - above[i] / 2);
        f[4][i] = static_cast<std::uint8_t>(row[i] - above[i]);  // Paeth of (0, b, 0) is b
    }
    for (std::size_t i = bpp; i < bytes; ++i) {
        const int a = row[i - bpp];
        const int b = above[i];
        const int c = above[i - bpp];
        f[1][i] = static_cast<std::uint8_t>(row[i] - a);
        f[3][i] = static_cast<std::uint8_t>(row[i] - (a + b) / 2);
        f[4][i] = static_cast<std::uint8_t>(row[i] - paeth(a, b, c));
    }
    std::size_t best = 0;
    std::uint64_t best_cost = signed_sum(f[0]);
    for (std::size_t type = 1; type < 5; ++type) {
        const std::uint64_t cost = signed_sum(f[type]);
        if (cost < best_cost) {
            best_cost = cost;
            best = type;
        }
    }
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, f[best].data(), bytes);
}

// Deflates filtered[begin, end) as raw deflate data, primed with up to 32 KiB before
// `begin`; the last band finishes the stream, the others end with a sync flush.
bool deflate_band(const std::vector<std::uint8_t>& filtered, std::size_t begin, std::size_t end, bool last,
                  std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, png_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    bool ok = true;
    const std::size_t window = std::min<std::size_t>(begin, 32768);
    if (window > 0)
        ok = deflateSetDictionary(&z, filtered.data() + begin - window, static_cast<uInt>(window)) == Z_OK;
    out.resize(deflateBound(&z, static_cast<uLong>(end - begin)) + 16);
    z.next_in = const_cast<Bytef*>(filtered.data() + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = ok ? deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && (last ? result == Z_STREAM_END : result == Z_OK) && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return ok;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const gfx::Pixmap& pixmap) {
    if (pixmap.empty()) throw ToolError("cannot encode an empty picture");
    const auto width = static_cast<std::size_t>(pixmap.width);
    const auto height = static_cast<std::size_t>(pixmap.height);
    const std::size_t row_bytes = width * 4;
    const std::size_t line = row_bytes + 1;
    const std::size_t bands = (height + png_band_rows - 1) / png_band_rows;

    // Filtering and deflating, band by band on every core.
    std::vector<std::uint8_t> filtered(line * height);
    std::vector<std::vector<std::uint8_t>> packed(bands);
    std::atomic<std::size_t> next_filter{0};
    std::atomic<std::size_t> next_deflate{0};
    std::atomic<bool> failed{false};
    const auto filter_work = [&] {
        std::array<std::vector<std::uint8_t>, 5> scratch;
        const std::vector<std::uint8_t> zeros(row_bytes, 0);
        for (std::size_t b = next_filter++; b < bands; b = next_filter++) {
            const std::size_t end = std::min(height, (b + 1) * png_band_rows);
            for (std::size_t y = b * png_band_rows; y < end; ++y)
                filter_row(&pixmap.rgba[y * row_bytes], y > 0 ? &pixmap.rgba[(y - 1) * row_bytes] : zeros.data(),
                           row_bytes, &filtered[y * line], scratch);
        }
    };
    const auto deflate_work = [&] {
        for (std::size_t b = next_deflate++; b < bands; b = next_deflate++) {
            const std::size_t begin = b * png_band_rows * line;
            const std::size_t end = std::min(height, (b + 1) * png_band_rows) * line;
            if (!deflate_band(filtered, begin, end, b + 1 == bands, packed[b])) failed = true;
        }
    };
    const auto run = [&](const auto& work) {
        const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < std::min(threads, bands); ++t) helpers.emplace_back(work);
        work();
        for (auto& h : helpers) h.join();
    };
    run(filter_work);  // every band is filtered before any is deflated: a band's dictionary is the one before
    run(deflate_work);
    if (failed) throw ToolError("the PNG encoder failed");

    std::vector<std::uint8_t> idat{0x78, 0x9c};  // deflate, 32 KiB window, default level
    for (const auto& band : packed) idat.insert(idat.end(), band.begin(), band.end());
    uLong adler = adler32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < filtered.size();) {
        const std::size_t n = std::min<std::size_t>(filtered.size() - done, 1u << 30);
        adler = adler32(adler, filtered.data() + done, static_cast<uInt>(n));
        done += n;
    }
    put32(idat, static_cast<std::uint32_t>(adler));

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filters, not interlaced
    put_chunk(out, "IHDR", header.data(), header.size());
    // IDAT chunks of at most 1 GiB: a chunk's length must stay below 2^31.
    for (std::size_t at = 0; at < idat.size(); at += std::size_t{1} << 30)
        put_chunk(out, "IDAT", idat.data() + at, std::min(idat.size() - at, std::size_t{1} << 30));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace atlastool
