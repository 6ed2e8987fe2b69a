// Reading and writing the page index of an atlas set.
#include "atlimage/atl_pages.h"

#include "atlimage/atl_format.h"

#include <charconv>

namespace atlas::format {
namespace {

// Parses and writes the text index that names the pages of an atlas set. read_page_index takes the
// page count from the first line, passes each later page line through page_path_problem and joins
// it to the index's own folder. It returns either the complete list or nullopt, with a reason that
// fail_at ties to a line number. write_page_index appends the same layout to a string.
bool fail_at(gfx::Error* error, const std::string& url, std::int64_t line, std::string_view why) {
    return gfx::fail(error, gfx::ErrorCode::bad_format, url, "line " + std::to_string(line) + ": " + std::string(why));
}

// Keeps the final slash, so a page path can be appended as it is: "maps/set.txt" gives "maps/",
// and a bare "set.txt" gives an empty folder.
std::string folder_of(const std::string& url) {
    const auto slash = url.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : url.substr(0, slash + 1);
}

}  // namespace

bool is_page_index_line(std::string_view first_line) { return first_line.starts_with(page_index_marker); }

std::string_view page_path_problem(std::string_view page) {
    if (page.empty()) return "an empty page path";
    if (page.front() == '/') return "an absolute path";
    if (page.find('\\') != std::string_view::npos) return "a backslash in the path";
    if (page.find(':') != std::string_view::npos) return "a \":\" in the path (a drive or an embedded name)";
    if (page.find('\0') != std::string_view::npos) return "a NUL in the path";
    std::size_t start = 0;
    // Compares whole segments, so "a/../b" is refused while "a..b" passes. The last segment has no
    // slash after it: end becomes page.size(), and start then steps past it and ends the loop.
    while (start <= page.size()) {
        const std::size_t end = std::min(page.find('/', start), page.size());
        if (page.substr(start, end - start) == "..") return "a \"..\" segment, which leaves the index's folder";
        start = end + 1;
    }
    return {};
}

std::optional<std::vector<std::string>> read_page_index(gfx::Stream& stream, const std::string& index_url,
                                                        gfx::Error* error) {
    std::string line;
    std::int64_t number = 0;
    stream.seek(0);
    stream.read_line(line);
    number = 1;
    if (!is_page_index_line(line)) {
        fail_at(error, index_url, 1, "not a page index (it must start with \"#atlas pages: \")");
        return std::nullopt;
    }
    const std::string_view count_text = std::string_view(line).substr(page_index_marker.size());
    int count = 0;
    const auto [end, ec] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    // from_chars stops at the first character that is no digit, so the end test is what refuses
    // "3x"; a number too large for int is refused through ec.
    if (ec != std::errc() || end != count_text.data() + count_text.size() || count < 1 || count > max_pages) {
        fail_at(error, index_url, 1, "the page count must be a whole number from 1 to " + std::to_string(max_pages));
        return std::nullopt;
    }
    const std::string folder = folder_of(index_url);
    std::vector<std::string> pages;
    while (!stream.eof()) {
        stream.read_line(line);
        ++number;
        if (line.empty() || line.starts_with(comment_mark)) continue;
        // Tested before the push, so with a count of 2 the third page line is reported at its own
        // line number. After the loop only too few pages can remain to be caught.
        if (static_cast<int>(pages.size()) == count) {
            fail_at(error, index_url, number, "more page lines than the count of " + std::to_string(count));
            return std::nullopt;
        }
        if (const auto problem = page_path_problem(line); !problem.empty()) {
            fail_at(error, index_url, number, "page " + quoted(line) + " refused: " + std::string(problem));
            return std::nullopt;
        }
        pages.push_back(folder + line);
    }
    if (static_cast<int>(pages.size()) != count) {
        fail_at(error, index_url, number,
                "the index lists " + std::to_string(pages.size()) + " pages, its count says " + std::to_string(count));
        return std::nullopt;
    }
    gfx::succeed(error);
    return pages;
}

// Appends to `out` without clearing it. For read_page_index to accept the result, `pages` must
// hold 1 to max_pages paths, each relative to the index's folder.
void write_page_index(const std::vector<std::string>& pages, std::string& out) {
    out += page_index_marker;
    out += std::to_string(pages.size());
    out += line_end;
    for (const auto& page : pages) {
        out += page;
        out += line_end;
    }
}

}  // namespace atlas::format
