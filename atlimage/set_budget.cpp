#include "atlimage/set_budget.h"

#include "atlimage/text_convert.h"

#include "atlimage/platform/png_loader.h"
#include "atlimage/platform/stream.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace atlas::detail {
namespace {

namespace fs = std::filesystem;

// True when `path`, with every link followed, lies inside `folder` (already resolved).
// A path that does not resolve is left to the load, which says why.
bool stays_inside(const fs::path& folder, const std::string& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return true;
    const auto [end, _] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
    return end == folder.end();
}

}  // namespace

std::string same_page_key(const std::string& page_url) {
    if (page_url.starts_with(gfx::embedded_url_prefix)) return page_url;
    // The identities of the description and its picture when both exist, so that two
    // links (hard or symbolic) to one pair are one page; else the path, and the load
    // says what is missing.
    struct stat description {}, picture {};
    if (::stat(page_url.c_str(), &description) == 0 && ::stat(companion_image_path(page_url).c_str(), &picture) == 0)
        return "files " + std::to_string(description.st_dev) + ":" + std::to_string(description.st_ino) + " " +
               std::to_string(picture.st_dev) + ":" + std::to_string(picture.st_ino);
    return fs::path(page_url).lexically_normal().string();
}

bool pages_fit_budget(const std::string& index_url, const std::vector<std::string>& pages, std::uint64_t max_pixels,
                      gfx::Error* error) {
    const bool from_files = !index_url.starts_with(gfx::embedded_url_prefix);
    std::error_code ignored;
    const fs::path folder = from_files ? fs::canonical(fs::absolute(index_url).parent_path(), ignored) : fs::path();
    std::uint64_t pixels = 0;
    for (const std::string& page : pages) {
        const std::string picture = companion_image_path(page);
        if (from_files && !folder.empty()) {
            for (const std::string& file : {page, picture})
                if (!stays_inside(folder, file))
                    return gfx::fail(error, gfx::ErrorCode::bad_format, index_url,
                                     file + ": a link leads out of the index's folder");
        }
        const auto size = gfx::read_png_header_size(picture);
        if (!size) continue;
        pixels += size->pixels();
        if (pixels > max_pixels)
            return gfx::fail(error, gfx::ErrorCode::too_large, index_url,
                             "its pages' pictures up to " + picture + " hold " + std::to_string(pixels) +
                                 " pixels, more than the budget of " + std::to_string(max_pixels) +
                                 " (TAtlSet::LoadOptions::max_pixels)");
    }
    return true;
}

}  // namespace atlas::detail
