// What TAtlSet::Load looks at before it decodes any page: which lines name one page,
// whether a page stays inside the index's folder, and the pixels all pages claim.
#pragma once

#include "atlimage/platform/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace atlas::detail {

// One key for every way of naming one page: the device and inode of its description and
// its picture when they exist (links, "a/./p.atl" and "a/p.atl"), else its path made plain.
std::string same_page_key(const std::string& page_url);

// True when the distinct pages of the index at `index_url` stay in its folder (no link
// leads out of it, for the description or its picture) and their pictures' headers claim
// at most `max_pixels` together; else false with `error` saying which page and why.
// Pictures that cannot be read are left to the load that follows, which names them.
bool pages_fit_budget(const std::string& index_url, const std::vector<std::string>& pages, std::uint64_t max_pixels,
                      gfx::Error* error);

}  // namespace atlas::detail
