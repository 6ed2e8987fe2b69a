/*
 * Checks how gfx::Stream splits bytes into lines, seeks and returns its whole content, and how
 * strip_extension cuts a path. The line tests run each input through both entries of the openers
 * table, once as an embedded block and once as a temporary file. Either opener turns a name and
 * bytes into a stream, which all_lines drains into a vector for comparison.
 */
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Asks eof before each read, so an empty stream gives no lines and a final terminator adds no
// empty line after it.
std::vector<std::string> all_lines(gfx::Stream& stream) {
    std::vector<std::string> lines;
    while (!stream.eof()) lines.push_back(stream.read_line());
    return lines;
}

std::unique_ptr<gfx::Stream> embedded(const std::string& name, const std::string& bytes) {
    // The registry keeps a view: the bytes must outlive the stream.
    static std::vector<std::unique_ptr<std::string>> keep;
    // Each string sits behind its own pointer, so its bytes stay put when the vector grows; a
    // short string held directly in the vector could move with it.
    keep.push_back(std::make_unique<std::string>(bytes));
    gfx::register_embedded_file(name, reinterpret_cast<const unsigned char*>(keep.back()->data()), keep.back()->size());
    return gfx::open_stream("incbin::" + name);
}

// The same bytes as a file: files are read through a read-ahead buffer of 4 KiB,
// embedded blocks in place, and both must give the same lines.
std::unique_ptr<gfx::Stream> from_file(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("atlas_stream_test_" + name);
    // The temporary ofstream closes at the end of this statement, so the bytes are written out
    // before the stream opens. Binary mode keeps CR and LF as given.
    std::ofstream(path, std::ios::binary) << bytes;
    auto stream = gfx::open_stream(path.string());
    std::filesystem::remove(path);  // the open file stays readable
    return stream;
}

using Opener = std::unique_ptr<gfx::Stream> (*)(const std::string&, const std::string&);
constexpr std::pair<const char*, Opener> openers[] = {{"embedded", embedded}, {"file", from_file}};

struct LineCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(StreamLines, FollowTheDescriptionLineRules) {
    // The NUL case passes its length, 4, because a string built from the bare literal would stop
    // at the NUL.
    const LineCase cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"no final terminator", "a\nb", {"a", "b"}},
        {"CR in the middle vanishes", "a\rb\r\n", {"ab"}},
        {"lone CR is no line break", "a\rb", {"ab"}},
        {"NUL ends a line", std::string("a\0b\n", 4), {"a", "b"}},
        {"empty lines are lines", "\n\nx\n", {"", "", "x"}},
        {"blanks are kept", "  a b  \n", {"  a b  "}},
        {"empty stream has no line", "", {}},
        {"a lone terminator is one empty line", "\n", {""}},
        {"bytes above 127 pass through", "\xEF\xBB\xBF#x\n", {"\xEF\xBB\xBF#x"}},
    };
    for (const auto& [kind, open] : openers)
        for (const auto& c : cases) {
            // Every case uses the same name, so the embedded runs count on the newest registration
            // being the one found.
            auto stream = open("lines", c.bytes);
            ASSERT_NE(stream, nullptr) << kind << ": " << c.label;
            EXPECT_EQ(all_lines(*stream), c.lines) << kind << ": " << c.label;
        }
}

// Lines longer than the file's read-ahead buffer, and terminators on both sides of
// its 4096-byte edge.
TEST(StreamLines, LongLinesCrossTheReadAheadBuffer) {
    const std::string long_line(10000, 'x');
    const std::string before_edge(4095, 'y');
    for (const auto& [kind, open] : openers) {
        SCOPED_TRACE(kind);
        auto stream = open("long", long_line + "\r\n" + long_line);
        EXPECT_EQ(all_lines(*stream), (std::vector<std::string>{long_line, long_line}));
        // 4095 bytes put the CR at offset 4095, the last byte of the first buffer, and the LF at
        // 4096, the first byte of the next.
        stream = open("edge_cr", before_edge + "\r\nz");
        EXPECT_EQ(all_lines(*stream), (std::vector<std::string>{before_edge, "z"}));
        // The extra a fills the first buffer exactly, so here the LF alone opens the second.
        stream = open("edge_lf", before_edge + "a\nz");
        EXPECT_EQ(all_lines(*stream), (std::vector<std::string>{before_edge + "a", "z"}));
    }
}

TEST(Stream, SeekBackRereadsFromTheStart) {
    auto stream = embedded("test/seek", "one\ntwo\n");
    EXPECT_EQ(stream->read_line(), "one");
    stream->seek(0);
    EXPECT_EQ(all_lines(*stream), (std::vector<std::string>{"one", "two"}));
    // A target before the start is held at 0, and one past the 8 bytes leaves the stream at its
    // end.
    stream->seek(-5);
    EXPECT_EQ(stream->position(), 0);
    stream->seek(1000);
    EXPECT_TRUE(stream->eof());
}

TEST(Stream, OpensFilesAndRefusesWhatIsNotThere) {
    const auto path = std::filesystem::temp_directory_path() / "atlas_stream_test.txt";
    std::ofstream(path, std::ios::binary) << "file line\r\nlast";
    auto file = gfx::open_stream(path.string());
    ASSERT_NE(file, nullptr);
    // 9 + 2 + 4 bytes: the size counts the CR and LF that read_line leaves out.
    EXPECT_EQ(file->size(), 15);
    EXPECT_EQ(all_lines(*file), (std::vector<std::string>{"file line", "last"}));
    std::filesystem::remove(path);

    EXPECT_EQ(gfx::open_stream(path.string()), nullptr);
    EXPECT_EQ(gfx::open_stream("incbin::no/such/block"), nullptr);
    EXPECT_EQ(gfx::open_stream(""), nullptr);
}

TEST(Stream, ReadAllIgnoresThePosition) {
    auto stream = embedded("test/all", "abc");
    stream->read_line();
    const auto bytes = stream->read_all();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    // Nothing to copy into nothing: no copy from or to a null pointer (UBSan).
    EXPECT_TRUE(embedded("test/none", "")->read_all().empty());
}

// Only a dot after the last slash counts: old.sheets/big keeps its dot, while .hidden is all
// extension and becomes empty.
TEST(StripExtension, RemovesOnlyTheLastExtensionOfTheLastPathPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"incbin::nGFX/atlone.atl", "incbin::nGFX/atlone"},
        {"sheets/big", "sheets/big"},
        {"old.sheets/big", "old.sheets/big"},
        {"a.b.c", "a.b"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(gfx::strip_extension(path), expected) << path;
}

}  // namespace
