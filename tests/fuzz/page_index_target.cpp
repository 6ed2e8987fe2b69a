// Fuzz body for the page index of an atlas set: read_page_index on arbitrary bytes, and
// TAtlSet::Load of the same index over pages registered as embedded files.
//
// Besides "no crash, no sanitizer report", it checks what atl_pages.h and atl_set.h
// promise for any input:
//   - the reader gives pages or an error, never both: a bad_format error of one line
//     that names the index and a line of it;
//   - pages number 1 to max_pages, each the index's folder followed by a path that
//     page_path_problem accepts (nothing absolute, no "..", no embedded name);
//   - the pages written again by write_page_index read back as the same list;
//   - TAtlSet::Load gives a set exactly when the index reads and every page it lists
//     loads, one TAtl per listed page in the index's order, and finds each group in the
//     first page that has it.
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/atl_pages.h"
#include "atlimage/atl_set.h"
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/graphics.h"
#include "atlimage/platform/stream.h"
#include "tests/support/recording_backend.h"
#include "tests/support/png_writer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

namespace {

constexpr std::string_view folder = "incbin::fuzzpages/";
constexpr const char* index_name = "fuzzpages/set.pages";
// Loading a set costs a description, a PNG and a texture per listed page; an index of
// more pages than this is only read.
constexpr std::size_t most_pages_loaded = 8;

// The pages an index may name that exist, with the groups each holds.
struct Page {
    const char* path;  // relative to the index's folder
    const char* description;
    std::vector<std::string> groups;
};
const std::vector<Page>& registered_pages() {
    static const std::vector<Page> pages = {
        {"a.atl", "#frames: 2\na_0, 0, 0, 2, 2, 0, a, 0\na_1, 2, 0, 2, 2, 0, a, 1\n", {"a"}},
        {"b/c.atl", "#frames: 2\nb_0, 0, 0, 1, 1, 0, b, 0\na_0, 1, 0, 1, 1, 0, a, 0\n", {"a", "b"}},
        {"d.atl", "#frames: 1\nd_0, 0, 0, 1, 1, 0, d, 0, pivot=0.5 1, ms=40\n", {"d"}},
    };
    return pages;
}

const std::vector<std::uint8_t>& page_png() {
    static const auto png = testing_support::encode_rgba_png(4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 180));
    return png;
}

void register_pages() {
    for (const Page& page : registered_pages()) {
        const std::string base = std::string("fuzzpages/") + page.path;
        gfx::register_embedded_file(base, reinterpret_cast<const std::uint8_t*>(page.description),
                                    std::char_traits<char>::length(page.description));
        const std::string png = base.substr(0, base.size() - 4) + ".png";
        gfx::register_embedded_file(png, page_png().data(), page_png().size());
    }
}

const Page* page_at(const std::string& url) {
    for (const Page& page : registered_pages())
        if (url == std::string(folder) + page.path) return &page;
    return nullptr;
}

// Whether `url` names one of the pages' pictures. Listed as a page, a picture loads too:
// its bytes read as a description (rows of whatever they hold) over the picture of the
// same name, so the pages it makes hold no group known here.
bool is_page_picture(const std::string& url) {
    for (const Page& page : registered_pages()) {
        const std::string atl = std::string(folder) + page.path;
        if (url == atl.substr(0, atl.size() - 4) + ".png") return true;
    }
    return false;
}

std::size_t line_count(const std::uint8_t* bytes, std::size_t size) {
    return 1 + static_cast<std::size_t>(std::count_if(bytes, bytes + size, [](std::uint8_t b) { return b == '\n' || b == 0; }));
}

// "line N: ..." in the error's detail, N between 1 and `lines`.
bool names_a_line(const std::string& detail, std::size_t lines) {
    if (!detail.starts_with("line ")) return false;
    std::size_t n = 0;
    std::size_t i = 5;
    for (; i < detail.size() && i < 25 && detail[i] >= '0' && detail[i] <= '9'; ++i)
        n = n * 10 + static_cast<std::size_t>(detail[i] - '0');
    return i > 5 && i < detail.size() && detail[i] == ':' && n >= 1 && n <= lines;
}

}  // namespace

void run_page_index_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const bool load_set = (data[0] & 1) != 0;
    const std::size_t body = size - 1;
    // A heap block of the index's own size, so that a read past its end is seen.
    const std::unique_ptr<std::uint8_t[]> index(new std::uint8_t[std::max<std::size_t>(body, 1)]);
    std::copy(data + 1, data + size, index.get());
    const std::string url = std::string(folder) + "set.pages";

    const auto stream = gfx::open_memory_stream({index.get(), body});
    gfx::Error error;
    const auto pages = atlas::format::read_page_index(*stream, url, &error);
    if (!pages) {
        fuzz_check(error.code == gfx::ErrorCode::bad_format, "a broken index is bad_format");
        fuzz_check(error.where == url, "the error names the index");
        fuzz_check(names_a_line(error.detail, line_count(index.get(), body)), "the error names a line of the index");
        fuzz_check(error.message().find('\n') == std::string::npos, "the error is one line");
    } else {
        fuzz_check(!error, "success clears the error");
        fuzz_check(!pages->empty() && pages->size() <= static_cast<std::size_t>(atlas::format::max_pages),
                   "1 to max_pages pages");
        std::vector<std::string> relative;
        for (const std::string& page : *pages) {
            fuzz_check(page.starts_with(folder), "every page lies in the index's folder");
            relative.push_back(page.substr(folder.size()));
            fuzz_check(atlas::format::page_path_problem(relative.back()).empty(), "every page path is one allowed");
        }
        std::string text;
        atlas::format::write_page_index(relative, text);
        const auto again_stream =
            gfx::open_memory_stream({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
        const auto again = atlas::format::read_page_index(*again_stream, url);
        fuzz_check(again && *again == *pages, "the pages written again read back the same");
    }
    if (!load_set || (pages && pages->size() > most_pages_loaded)) return;

    gfx::select_backend(gfx::recording_opener(std::make_shared<gfx::RecordingBackend>(gfx::FrameKind::opengl, /*record_quads=*/false)));
    fuzz_check(gfx::open_display(16, 16), "recording display opens");
    gfx::clear_embedded_files();
    gfx::register_embedded_file(index_name, index.get(), body);
    register_pages();
    gfx::Error set_error;
    const auto set = atlas::TAtlSet::Load(url, -1, &set_error);

    // A file that is no index loads as one description; none is registered for it.
    const bool all_there = pages && std::all_of(pages->begin(), pages->end(), [](const std::string& p) {
                               return page_at(p) != nullptr || is_page_picture(p);
                           });
    fuzz_check((set != nullptr) == all_there, "a set loads exactly when its index reads and every page exists");
    fuzz_check((set != nullptr) == !set_error, "no set exactly when there is an error");
    if (set) fuzz_check(set->pages.size() == pages->size(), "one page per listed page");
    // The groups are known only when every page is a description of those registered.
    if (set && std::all_of(pages->begin(), pages->end(), [](const std::string& p) { return page_at(p) != nullptr; })) {
        std::map<std::string, std::size_t> first_page;  // group -> first page holding it
        for (std::size_t i = 0; i < pages->size(); ++i)
            for (const std::string& group : page_at((*pages)[i])->groups) first_page.emplace(group, i);
        for (const auto& [group, at] : first_page) {
            fuzz_check(set->PageOf(group) == set->pages[at], "a group is found in the first page that has it");
            fuzz_check(set->Image(group)->lastFrame >= 0, "a group's image has its frames");
        }
        fuzz_check(set->PageOf("\x01 no such group") == nullptr, "a missing group is in no page");
        const auto entry = set->FindEntry("a_0");
        fuzz_check(static_cast<bool>(entry) == (first_page.count("a") != 0), "an entry is found when a page holds it");
    }
    gfx::clear_embedded_files();
    gfx::select_backend(nullptr);
}

}  // namespace fuzz
