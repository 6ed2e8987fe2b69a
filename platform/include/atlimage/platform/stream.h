// Read-only byte streams opened by URL, with the line rules of atlas descriptions.
//
// A URL "incbin::NAME" opens the block registered under NAME (embedded_files.h);
// any other URL is a path in the file system, opened as it stands.
//
// Line rules of read_line():
//   - a line ends at a line feed (10), at a NUL byte (0) or at the end of the stream;
//   - carriage returns (13) are dropped wherever they stand in the line;
//   - every other byte is one character of the line, nothing is trimmed;
//   - the terminator of the last line is optional, and a terminator at the very end
//     does not start a further, empty line (eof() is then already true).
#pragma once

#include "atlimage/platform/error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// A read-only stream over a file or an embedded block, opened by open_stream (URL
// "incbin::NAME" for a block, anything else a path): lines, bytes and seeking.
class Stream {
public:
    virtual ~Stream() = default;

    // Appends nothing and returns an empty line at the end of the stream.
    std::string read_line();
    // Reads one line into `line` (cleared first), reusing its storage.
    void read_line(std::string& line);

    // True when the read position equals the stream's size.
    bool eof() const { return position_ >= size(); }
    // Moves the read position; clamped to 0..size().
    void seek(std::int64_t position);
    // The read position in bytes from the start.
    std::int64_t position() const { return position_; }

    // The stream's length in bytes.
    virtual std::int64_t size() const = 0;
    // Lets go of the file before the stream is destroyed; does nothing for a block.
    virtual void close() {}

    // Reads up to `count` bytes at the read position into `out`; returns how many.
    std::size_t read(void* out, std::size_t count);
    // The whole stream, from byte 0, regardless of the read position.
    std::vector<unsigned char> read_all();

protected:
    // Copies up to `count` bytes starting at `offset` into `out`; returns how many.
    virtual std::size_t read_at(std::int64_t offset, void* out, std::size_t count) = 0;
    // The bytes from `offset` on that are at hand without copying them anywhere: at
    // least one unless `offset` is at or past the end (or the source failed). Valid
    // until the next call on the stream. Line reading scans these in place.
    virtual std::span<const unsigned char> bytes_at(std::int64_t offset) = 0;

private:
    std::int64_t position_ = 0;
};

// Opens `url` for reading; null when it names no registered block or no readable
// regular file. `error`, when given, says which of these it was (error.h).
std::unique_ptr<Stream> open_stream(std::string_view url, Error* error = nullptr);

// A stream over `bytes`, which must outlive it: text already in memory read by the
// same line rules as a file.
std::unique_ptr<Stream> open_memory_stream(std::span<const unsigned char> bytes);

// The prefix that selects an embedded block.
inline constexpr std::string_view embedded_url_prefix = "incbin::";

// `path` without its extension: the text from the last "." on, provided no "/" follows
// that ".". A path without extension comes back unchanged.
std::string strip_extension(std::string_view path);

}  // namespace gfx
