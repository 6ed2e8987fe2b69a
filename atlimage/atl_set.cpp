// TAtlSet: the page index read by the format's own reader (atl_pages.h), each page by
// TAtl::Load.
#include "atlimage/atl_set.h"

#include "atlimage/atl_pages.h"
#include "atlimage/platform/stream.h"

#include <new>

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
    try {
        const auto stream = gfx::open_stream(url, error);
        if (!stream) return nullptr;
        std::vector<std::string> page_urls;
        if (is_index(*stream)) {
            auto listed = format::read_page_index(*stream, url, error);
            if (!listed) return nullptr;
            page_urls = std::move(*listed);
        } else {
            page_urls.push_back(url);
        }
        stream->close();

        auto set = std::make_shared<TAtlSet>();
        for (const std::string& page_url : page_urls) {
            auto page = TAtl::Load(page_url, flags, error);
            if (!page) return nullptr;
            set->pages.push_back(std::move(page));
        }
        gfx::succeed(error);
        return set;
    } catch (const std::bad_alloc&) {
        gfx::fail(error, gfx::ErrorCode::out_of_memory, url);
        return nullptr;
    }
}

std::shared_ptr<TAtl> TAtlSet::PageOf(const std::string& group) const {
    for (const auto& page : pages)
        if (page && page->groups.count(group) != 0) return page;
    return nullptr;
}

TAtlSet::EntryRef TAtlSet::FindEntry(std::string_view name) const {
    for (const auto& page : pages) {
        if (!page) continue;
        const std::int32_t entry = page->FindEntry(name);
        if (entry >= 0) return {page, entry};
    }
    return {};
}

std::shared_ptr<TAtlImage> TAtlSet::Image(const std::string& group, gfx::Error* error) const {
    auto page = PageOf(group);
    if (page) {
        gfx::succeed(error);
        return TAtlImage::Create(std::move(page), group);
    }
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
