// TAtlSet: the page index read by the format's own reader (atl_pages.h), each page by
// TAtl::Load.
#include "atlimage/atl_set.h"

#include "atlimage/atl_pages.h"
#include "atlimage/set_budget.h"
#include "atlimage/platform/stream.h"

#include <new>
#include <unordered_map>

namespace atlas {
namespace {

// True when the file at `url` starts with the page index's marker.
bool is_index(gfx::Stream& stream) {
    std::string first;
    stream.read_line(first);
    stream.seek(0);
    return format::is_page_index_line(first);
}

}  // namespace

std::shared_ptr<TAtlSet> TAtlSet::Load(const std::string& url, std::int32_t flags, gfx::Error* error) {
    return Load(url, LoadOptions{.flags = flags}, error);
}

// All or nothing: a page that fails to load makes the whole result null, with the error left by
// TAtl::Load. A file without the index marker is taken as an atlas description and becomes a set
// of one page.
std::shared_ptr<TAtlSet> TAtlSet::Load(const std::string& url, const LoadOptions& options, gfx::Error* error) {
    try {
        const auto stream = gfx::open_stream(url, error);
        if (!stream) return nullptr;
        std::vector<std::string> page_urls;
        const bool indexed = is_index(*stream);
        if (indexed) {
            auto listed = format::read_page_index(*stream, url, error);
            if (!listed) return nullptr;
            page_urls = std::move(*listed);
        } else {
            page_urls.push_back(url);
        }
        stream->close();

        // Each distinct page once, in the order of its first line.
        std::vector<std::string> distinct;
        std::vector<std::size_t> slot_of;
        std::unordered_map<std::string, std::size_t> seen;
        for (const std::string& page_url : page_urls) {
            // emplace leaves an existing key alone, so at->second is the page's slot in `distinct`
            // whether or not it was just added. Pages a, b, a give distinct {a, b} and slot_of {0,
            // 1, 0}.
            const auto [at, added] = seen.emplace(detail::same_page_key(page_url), distinct.size());
            if (added) distinct.push_back(page_url);
            slot_of.push_back(at->second);
        }
        // Runs before the first TAtl::Load, so an index over the budget is refused before its
        // pages are loaded. A single description skips this check.
        if (indexed && !detail::pages_fit_budget(url, distinct, options.max_pixels, error)) return nullptr;

        std::vector<std::shared_ptr<TAtl>> loaded;
        for (const std::string& page_url : distinct) {
            auto page = TAtl::Load(page_url, options.flags, error);
            if (!page) return nullptr;
            loaded.push_back(std::move(page));
        }
        auto set = std::make_shared<TAtlSet>();
        // Restores the index's order and length. Repeated lines share one TAtl, so with slots 0,
        // 1, 0 the first and third pages are the same object.
        for (const std::size_t slot : slot_of) set->pages.push_back(loaded[slot]);
        gfx::succeed(error);
        return set;
    } catch (const std::bad_alloc&) {
        gfx::fail(error, gfx::ErrorCode::out_of_memory, url);
        return nullptr;
    }
}

// The first page in index order wins when several hold a group of this name.
std::shared_ptr<TAtl> TAtlSet::PageOf(const std::string& group) const {
    for (const auto& page : pages)
        if (page && page->groups.count(group) != 0) return page;
    return nullptr;
}

// The entry number counts within its own page, so it means nothing without the page returned
// beside it. No match gives a default EntryRef.
TAtlSet::EntryRef TAtlSet::FindEntry(std::string_view name) const {
    for (const auto& page : pages) {
        if (!page) continue;
        const std::int32_t entry = page->FindEntry(name);
        if (entry >= 0) return {page, entry};
    }
    return {};
}

// An unknown group sets the error but still goes through TAtlImage::Create, on the first page, or
// with a null atlas when the set has no pages. Callers must therefore look at the error or the
// frames, not just the pointer.
std::shared_ptr<TAtlImage> TAtlSet::Image(const std::string& group, gfx::Error* error) const {
    auto page = PageOf(group);
    if (page) {
        gfx::succeed(error);
        return TAtlImage::Create(std::move(page), group);
    }
    // Suggestions are gathered only when the caller wants the error. At most three are kept, in
    // page order, so early pages can use up all the places.
    if (error != nullptr) {
        std::vector<std::string> closest;
        for (const auto& p : pages)
            if (p)
                for (std::string& name : p->ClosestGroups(group))
                    if (closest.size() < 3) closest.push_back(std::move(name));
        gfx::fail(error, gfx::ErrorCode::bad_argument, pages.empty() || !pages.front() ? std::string("atlas set") : pages.front()->source.url,
                  no_such_group(group, closest));
    }
    if (!pages.empty()) page = pages.front();
    return TAtlImage::Create(std::move(page), group);
}

// Polls every page, even after one has failed or is waiting. One reloaded page makes the result
// reloaded and the error a success; otherwise the first page that waits or fails decides both.
// Waiting, failed, unchanged gives waiting with that page's error, and waiting, failed, reloaded
// gives reloaded.
TAtl::ReloadStatus TAtlSet::ReloadIfChanged(gfx::Error* error, std::int32_t settle_ms) {
    using Status = TAtl::ReloadStatus;
    Status result = Status::unchanged;
    gfx::Error first_problem;
    for (const auto& page : pages) {
        if (!page) continue;
        gfx::Error page_error;
        const Status status = page->ReloadIfChanged(&page_error, settle_ms);
        if (status == Status::reloaded) {
            result = Status::reloaded;
        } else if ((status == Status::waiting || status == Status::failed) && !first_problem) {
            first_problem = page_error;
            if (result == Status::unchanged) result = status;
        }
    }
    if (result == Status::reloaded || result == Status::unchanged)
        gfx::succeed(error);
    else if (error != nullptr)
        *error = first_problem;
    return result;
}

}  // namespace atlas
