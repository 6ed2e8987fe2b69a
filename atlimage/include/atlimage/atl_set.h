// TAtlSet: an atlas of several pages, loaded by one call.
//
// atlastool writes an atlas that does not fit one texture as pages, each a description
// with its own PNG, and an index that lists them (atl_pages.h). Every group lies whole
// in one page, so an animation never changes texture; a set finds any group or entry
// by name across its pages. A single description loads as a set of one page, so a game
// can load either kind with the same call.
#pragma once

#include "atlimage/atl.h"
#include "atlimage/atl_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace atlas {

// The pages of one atlas that did not fit one texture (atlastool's OUT.pages index),
// loaded together and searched as one: Image(group) finds the group on its page.
class TAtlSet {
public:
    // The pages, in the index's order.
    std::vector<std::shared_ptr<TAtl>> pages;

    // Loads the page index at `url` and every page it lists (TAtl::Load with `flags`),
    // or, when `url` is no index, the description there as a set of one page. Null when
    // the index is broken (gfx::ErrorCode::bad_format, with its line) or any page fails
    // to load; `error` then names the file and why. Cleared on success.
    static std::shared_ptr<TAtlSet> Load(const std::string& url, std::int32_t flags, gfx::Error* error = nullptr);

    // The same with a budget. A page listed twice (or more) is loaded once, and its
    // atlas stands at each place in `pages`. Before any picture is decoded, the sizes
    // their headers claim are added up over the distinct pages: a set over `max_pixels`
    // is refused (gfx::ErrorCode::too_large, naming the index), so a tiny index cannot
    // make a game decode a picture once for every line that lists it. A page listed
    // through a link to a file outside the index's folder is refused too.
    struct LoadOptions {
        std::int32_t flags = -1;  // image flags, as for TAtl::Load (-1: the default)
        // 256 Mi pixels, 1 GiB of RGBA: sixteen pages of 4096 x 4096.
        std::uint64_t max_pixels = std::uint64_t{256} << 20;
    };
    // Loads as the form above does, with `options`' flags and within its budget.
    static std::shared_ptr<TAtlSet> Load(const std::string& url, const LoadOptions& options,
                                         gfx::Error* error = nullptr);

    // The page that holds group `name`, or null.
    std::shared_ptr<TAtl> PageOf(const std::string& group) const;

    // An entry found by name: its page and its index there.
    struct EntryRef {
        std::shared_ptr<TAtl> page;  // null when not found
        std::int32_t entry = -1;     // the entry's index on that page
        // True when found.
        explicit operator bool() const { return page != nullptr; }
    };
    // The first entry named `name` in page order; empty when no page has one. Linear in
    // the number of entries: look names up once and keep the result.
    EntryRef FindEntry(std::string_view name) const;

    // Polls every page for new files (TAtl::ReloadIfChanged). Reloaded when any page
    // was; else the status of the first page that is waiting or failed, with `error`
    // saying why; unchanged otherwise. A changed list of pages needs a new Load.
    TAtl::ReloadStatus ReloadIfChanged(gfx::Error* error = nullptr, std::int32_t settle_ms = 50);

    // The image of group `name` from the page that holds it; when no page does, an image
    // without frames (lastFrame -1), as TAtlImage::Create gives for a missing group, and
    // `error`, when given, says so and names the closest groups of all pages (cleared
    // when a page holds it).
    std::shared_ptr<TAtlImage> Image(const std::string& group, gfx::Error* error = nullptr) const;
};

}  // namespace atlas
