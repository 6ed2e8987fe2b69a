// What loading and reloading an atlas share, inside the library.
#pragma once

#include "atlimage/atl.h"
#include "atlimage/platform/stream.h"

#include <memory>
#include <string>

namespace atlas::detail {

// A new atlas from the description in `description` (read from its start) for `image`,
// by the rules of TAtl::Load. May throw std::bad_alloc.
std::shared_ptr<TAtl> read_atlas(gfx::Stream& description, std::shared_ptr<gfx::TImage> image);

// Remembers where `atl` was loaded from and the files' times and sizes now, so that it
// can be reloaded (TAtl::ReloadIfChanged).
void remember_source(TAtl& atl, const std::string& url, std::int32_t flags);

}  // namespace atlas::detail
