// PngBandEncoder: the PNG container and the row filters written here, compression and
// checksums by zlib.
//
// The picture data of a PNG is one zlib stream: a 2-byte header, deflate blocks, and
// the Adler-32 of all the filtered rows. Each band is compressed as a raw deflate
// stream of its own, ended with a sync flush (an empty stored block, so it ends on a
// byte boundary) and never marked final; one after another they form one valid deflate
// stream, closed by an empty final block. The Adler-32 of the whole is joined from the
// bands' own with adler32_combine, so an unchanged band is never read again.
#include "atlimage/platform/png_writer.h"

#include "platform/on_every_core.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gfx {
namespace {

constexpr std::size_t bytes_per_pixel = 4;

// Writes `v` big-endian at `to`.
void store_u32(std::uint8_t* to, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    store_u32(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}

// Appends a chunk: length, type, data, CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(size + 4))));
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

template <int Type>
int predicted(int left, int up, int corner) {
    if constexpr (Type == 0) return 0;
    if constexpr (Type == 1) return left;
    if constexpr (Type == 2) return up;
    if constexpr (Type == 3) return (left + up) / 2;
    if constexpr (Type == 4) return paeth(left, up, corner);
}

// Writes `row` filtered with filter `Type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth)
// against `above` (zeros for the first row) into out[0..n); returns the sum of the
// bytes' magnitudes as signed values, the measure by which `all` picks a filter. The
// first pixel, which has no left neighbour, is apart so that the rest has no branch.
template <int Type>
std::uint32_t filter_as(const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out) {
    std::uint32_t sum = 0;
    const auto one = [&](std::size_t i, int left, int corner) {
        const auto v = static_cast<std::uint8_t>(row[i] - predicted<Type>(left, above[i], corner));
        out[i] = v;
        return std::min<std::uint32_t>(v, static_cast<std::uint8_t>(-v));
    };
    const std::size_t first = std::min(n, bytes_per_pixel);
    for (std::size_t i = 0; i < first; ++i) sum += one(i, 0, 0);
    for (std::size_t i = first; i < n; ++i) sum += one(i, row[i - bytes_per_pixel], above[i - bytes_per_pixel]);
    return sum;
}

using RowFilter = std::uint32_t (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*);
constexpr RowFilter row_filters[5] = {filter_as<0>, filter_as<1>, filter_as<2>, filter_as<3>, filter_as<4>};

// What one thread needs to encode bands: its compressor and buffers.
struct BandWorkspace {
    z_stream zlib{};
    bool zlib_ready = false;
    std::vector<std::uint8_t> filtered;   // one band's rows, each with its filter byte
    std::vector<std::uint8_t> candidate;  // one row filtered another way
    std::vector<std::uint8_t> compressed;

    BandWorkspace() = default;
    BandWorkspace(const BandWorkspace&) = delete;
    BandWorkspace& operator=(const BandWorkspace&) = delete;
    ~BandWorkspace() {
        if (zlib_ready) deflateEnd(&zlib);
    }
};

}  // namespace

struct PngBandEncoder::Bands {
    PngOptions options;
    int band_rows = 16;
    int width = 0, height = 0;
    struct Band {
        std::vector<std::uint8_t> chunk;  // the whole IDAT chunk
        uLong adler = 1;
        std::size_t filtered_size = 0;
    };
    std::vector<Band> bands;
    std::vector<BandWorkspace> workspaces;  // one per thread that encodes, kept between calls

    // Filters the rows of band `b` of `pixmap` into `w.filtered`.
    void filter_band(const Pixmap& pixmap, int b, BandWorkspace& w) const {
        const std::size_t stride = static_cast<std::size_t>(width) * bytes_per_pixel;
        const int first = b * band_rows;
        const int end = std::min(height, first + band_rows);
        w.filtered.resize(static_cast<std::size_t>(end - first) * (stride + 1));
        w.candidate.resize(stride);
        const std::vector<std::uint8_t> zeros(first == 0 ? stride : 0, 0);
        for (int y = first; y < end; ++y) {
            const std::uint8_t* row = &pixmap.rgba[static_cast<std::size_t>(y) * stride];
            const std::uint8_t* above = y == 0 ? zeros.data() : row - stride;
            std::uint8_t* out = &w.filtered[static_cast<std::size_t>(y - first) * (stride + 1)];
            if (options.filter != PngRowFilter::all) {
                out[0] = options.filter == PngRowFilter::paeth ? 4 : 0;
                row_filters[out[0]](row, above, stride, out + 1);
                continue;
            }
            std::uint32_t best = row_filters[0](row, above, stride, out + 1);
            out[0] = 0;
            for (std::uint8_t type = 1; type <= 4; ++type) {
                const std::uint32_t sum = row_filters[type](row, above, stride, w.candidate.data());
                if (sum >= best) continue;
                best = sum;
                out[0] = type;
                std::memcpy(out + 1, w.candidate.data(), stride);
            }
        }
    }

    // Filters and compresses band `b` with workspace `w`; false when zlib fails. Bands
    // are independent, so threads with workspaces of their own may encode several at once.
    bool encode_band(const Pixmap& pixmap, int b, BandWorkspace& w) {
        filter_band(pixmap, b, w);
        if (!w.zlib_ready)
            w.zlib_ready = deflateInit2(&w.zlib, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (!w.zlib_ready || deflateReset(&w.zlib) != Z_OK) return false;
        w.compressed.resize(deflateBound(&w.zlib, static_cast<uLong>(w.filtered.size())) + 16);
        w.zlib.next_in = w.filtered.data();
        w.zlib.avail_in = static_cast<uInt>(w.filtered.size());
        w.zlib.next_out = w.compressed.data();
        w.zlib.avail_out = static_cast<uInt>(w.compressed.size());
        if (deflate(&w.zlib, Z_SYNC_FLUSH) != Z_OK || w.zlib.avail_in != 0) return false;
        Band& band = bands[static_cast<std::size_t>(b)];
        band.chunk.clear();
        put_chunk(band.chunk, "IDAT", w.compressed.data(), w.compressed.size() - w.zlib.avail_out);
        band.adler = adler32(1, w.filtered.data(), static_cast<uInt>(w.filtered.size()));
        band.filtered_size = w.filtered.size();
        return true;
    }

    // Encodes the bands listed in `todo`, on as many threads as the machine has cores
    // while each gets at least a few megabytes of rows (below that, starting a thread
    // costs more than it saves). The bytes do not depend on the number of threads.
    bool encode_bands(const Pixmap& pixmap, const std::vector<int>& todo) {
        const std::size_t band_bytes = static_cast<std::size_t>(band_rows) * static_cast<std::size_t>(width) * 4;
        constexpr std::size_t bytes_per_thread = std::size_t{4} << 20;
        const std::size_t most = todo.size() * band_bytes / bytes_per_thread;
        const std::size_t threads = threads_for(todo.size(), most);
        if (workspaces.size() < threads) workspaces = std::vector<BandWorkspace>(threads);
        std::atomic<bool> failed{false};
        on_every_core(
            todo.size(),
            [&](std::size_t i, std::size_t slot) {
                if (!failed && !encode_band(pixmap, todo[i], workspaces[slot])) failed = true;
            },
            most);
        return !failed;
    }

    std::vector<std::uint8_t> assemble() const {
        std::size_t size = 8 + 25 + 14 + 18 + 12;
        for (const Band& band : bands) size += band.chunk.size();
        std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};  // the signature
        out.reserve(size);
        // The size, then 8-bit RGBA, deflate, adaptive filters, not interlaced.
        std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
        store_u32(header, static_cast<std::uint32_t>(width));
        store_u32(header + 4, static_cast<std::uint32_t>(height));
        put_chunk(out, "IHDR", header, sizeof header);
        // The zlib header: deflate with a 32 KiB window, the level's class, and the
        // check bits that make it a multiple of 31.
        const int level_class = options.level < 2 ? 0 : options.level < 6 ? 1 : options.level == 6 ? 2 : 3;
        unsigned zlib_header = 0x7800u | static_cast<unsigned>(level_class << 6);
        zlib_header += 31 - zlib_header % 31;
        const std::uint8_t start[2] = {static_cast<std::uint8_t>(zlib_header >> 8),
                                       static_cast<std::uint8_t>(zlib_header & 0xFF)};
        put_chunk(out, "IDAT", start, 2);
        uLong adler = 1;
        for (const Band& band : bands) {
            out.insert(out.end(), band.chunk.begin(), band.chunk.end());
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filtered_size));
        }
        std::uint8_t end[6] = {0x03, 0x00};  // an empty final block of fixed codes, then the checksum
        store_u32(end + 2, static_cast<std::uint32_t>(adler));
        put_chunk(out, "IDAT", end, sizeof end);
        put_chunk(out, "IEND", nullptr, 0);
        return out;
    }
};

PngBandEncoder::PngBandEncoder(const PngOptions& options, int band_rows) : bands_(std::make_unique<Bands>()) {
    bands_->options = options;
    bands_->band_rows = std::max(band_rows, 1);
}

PngBandEncoder::~PngBandEncoder() = default;

std::vector<std::uint8_t> PngBandEncoder::encode(const Pixmap& pixmap) {
    bands_->width = 0;  // nothing to keep
    return encode(pixmap, {});
}

std::vector<std::uint8_t> PngBandEncoder::encode(const Pixmap& pixmap, const std::vector<Rows>& changed) {
    Bands& b = *bands_;
    const std::size_t area = static_cast<std::size_t>(std::max(pixmap.width, 0)) *
                             static_cast<std::size_t>(std::max(pixmap.height, 0));
    if (pixmap.empty() || pixmap.rgba.size() != area * bytes_per_pixel || b.options.level < 0 || b.options.level > 9)
        return {};
    const int count = (pixmap.height + b.band_rows - 1) / b.band_rows;
    std::vector<bool> dirty(static_cast<std::size_t>(count), false);
    if (pixmap.width != b.width || pixmap.height != b.height) {
        b.width = pixmap.width;
        b.height = pixmap.height;
        b.bands.assign(static_cast<std::size_t>(count), {});
        dirty.assign(dirty.size(), true);
    }
    for (const Rows& rows : changed) {
        // A row's change alters the filtered bytes of the row below it too.
        const int first = std::clamp(rows.first, 0, b.height);
        const int end = std::clamp(rows.end + 1, 0, b.height);
        for (int y = first; y < end; y += 1) dirty[static_cast<std::size_t>(y / b.band_rows)] = true;
    }
    std::vector<int> todo;
    for (int i = 0; i < count; ++i)
        if (dirty[static_cast<std::size_t>(i)]) todo.push_back(i);
    try {
        if (!todo.empty() && !b.encode_bands(pixmap, todo)) {
            b.width = 0;
            return {};
        }
        return b.assemble();
    } catch (const std::bad_alloc&) {
        b.width = 0;
        return {};
    }
}

}  // namespace gfx
