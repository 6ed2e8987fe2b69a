/*
 * Streams over bytes in memory and over files on disk, read through one interface. The base class
 * owns position_ and builds line reading, seeking and plain reads on read_at and bytes_at, which
 * take an absolute offset and leave position_ alone. open_stream chooses the kind: the embedded
 * prefix leads to a block in memory, anything else is a path that must name a regular file. On
 * failure it returns null and puts the reason in error.
 */
#include "atlimage/platform/stream.h"

#include "atlimage/platform/embedded_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace gfx {
namespace {

// The bytes are viewed, not copied, so whoever opens the stream must keep them alive for as long
// as it is read.
class MemoryStream final : public Stream {
public:
    explicit MemoryStream(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

protected:
    std::size_t read_at(std::int64_t offset, void* out, std::size_t count) override {
        const auto start = static_cast<std::size_t>(offset);
        if (start >= bytes_.size()) return 0;
        const std::size_t n = std::min(count, bytes_.size() - start);
        std::memcpy(out, bytes_.data() + start, n);
        return n;
    }
    std::span<const unsigned char> bytes_at(std::int64_t offset) override {
        const auto start = static_cast<std::size_t>(offset);
        return start < bytes_.size() ? bytes_.subspan(start) : std::span<const unsigned char>();
    }

private:
    std::span<const unsigned char> bytes_;
};

class FileStream final : public Stream {
public:
    FileStream(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
    ~FileStream() override { close(); }
    std::int64_t size() const override { return size_; }
    // Clearing file_ makes a second close harmless, which the destructor relies on after an
    // explicit close.
    void close() override {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
    }

protected:
    std::size_t read_at(std::int64_t offset, void* out, std::size_t count) override {
        if (file_ == nullptr || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
        return std::fread(out, 1, count, file_);
    }
    // Through a read-ahead buffer, so that line reading costs one read per 4 KiB.
    std::span<const unsigned char> bytes_at(std::int64_t offset) override {
        // With buffer_start_ 4096 and a full buffer, offset 8191 is served from memory and 8192
        // refills. The initial size of 0 makes the first call a miss.
        const bool buffered = offset >= buffer_start_ && offset < buffer_start_ + static_cast<std::int64_t>(buffer_size_);
        if (!buffered) {
            buffer_start_ = offset;
            buffer_size_ = read_at(offset, buffer_, sizeof buffer_);
        }
        const auto skip = static_cast<std::size_t>(offset - buffer_start_);
        return std::span<const unsigned char>(buffer_ + skip, buffer_size_ - skip);
    }

private:
    std::FILE* file_;
    std::int64_t size_;
    unsigned char buffer_[4096];
    std::int64_t buffer_start_ = 0;
    std::size_t buffer_size_ = 0;
};

}  // namespace

// A line ends at '\n' or a zero byte, which is consumed but not stored; carriage returns are
// dropped wherever they stand. "A\r\nB" gives "A", then "B". At the end the result is empty too,
// as for a blank line.
void Stream::read_line(std::string& line) {
    line.clear();
    const std::int64_t end = size();
    while (position_ < end) {
        const std::span<const unsigned char> at_hand = bytes_at(position_);
        if (at_hand.empty()) {  // the stream shrank under us: treat as its end
            position_ = end;
            return;
        }
        // Scan the bytes in place, copying runs between carriage returns.
        const unsigned char* start = at_hand.data();
        // A file that grew after opening can give more bytes than size() counted, so the scan is
        // cut at end.
        const unsigned char* stop = start + std::min<std::int64_t>(static_cast<std::int64_t>(at_hand.size()), end - position_);
        const unsigned char* run = start;
        for (const unsigned char* p = start; p < stop; ++p) {
            if (*p == '\n' || *p == 0) {
                line.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
                position_ += (p - start) + 1;
                return;
            }
            if (*p == '\r') {
                line.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
                run = p + 1;
            }
        }
        // No terminator in these bytes: keep them and fetch more, since a line may span several
        // buffers.
        line.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(stop - run));
        position_ += stop - start;
    }
}

std::string Stream::read_line() {
    std::string line;
    read_line(line);
    return line;
}

void Stream::seek(std::int64_t position) { position_ = std::clamp<std::int64_t>(position, 0, size()); }

std::size_t Stream::read(void* out, std::size_t count) {
    const std::size_t n = read_at(position_, out, count);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

std::vector<unsigned char> Stream::read_all() {
    // Reads from offset 0 without moving position_; a short read shrinks the result to the bytes
    // received.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size()));
    bytes.resize(read_at(0, bytes.data(), bytes.size()));
    return bytes;
}

std::unique_ptr<Stream> open_memory_stream(std::span<const unsigned char> bytes) {
    return std::make_unique<MemoryStream>(bytes);
}

std::unique_ptr<Stream> open_stream(std::string_view url, Error* error) {
    if (error != nullptr) error->clear();
    if (url.starts_with(embedded_url_prefix)) {
        const auto block = find_embedded_file(url.substr(embedded_url_prefix.size()));
        if (block.data() == nullptr) {
            fail(error, ErrorCode::not_found, url, "no embedded file of that name");
            return nullptr;
        }
        return std::make_unique<MemoryStream>(block);
    }
    const std::string path(url);
    // Only regular files: a directory opens with fopen on Linux and reports a size of
    // 2^63 - 1, which read_all() would then try to allocate; a FIFO would block.
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    // Tested before status_error, because a missing path can set that as well and would then be
    // reported as unreadable.
    if (status.type() == std::filesystem::file_type::not_found) {
        fail(error, ErrorCode::not_found, url);
        return nullptr;
    }
    if (status_error) {
        fail(error, ErrorCode::unreadable, url, status_error.message());
        return nullptr;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        fail(error, ErrorCode::not_regular_file, url);
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        fail(error, ErrorCode::unreadable, url, std::strerror(errno));
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0) {
        // The reason is taken before fclose, which may change errno.
        fail(error, ErrorCode::unreadable, url, std::strerror(errno));
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<FileStream>(file, size);
}

std::string strip_extension(std::string_view path) {
    // "art/hero.atl" gives "art/hero". In "v1.2/hero" the last dot is followed by a slash, so it
    // belongs to a folder and the path comes back whole.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::string(path);
    if (path.find('/', dot) != std::string_view::npos) return std::string(path);
    return std::string(path.substr(0, dot));
}

}  // namespace gfx
