// "Did you mean" for names that match nothing: options, commands, groups, pictures. The
// nearness is the library's (atlas::closest_names), so the tool and TAtl::FindGroup
// suggest alike.
#pragma once

#include "atlimage/platform/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace atlastool {

// "; did you mean \"walk\"?" (or "\"walk\" or \"talk\"", up to three) for the names of
// `names` near `name`; empty when none is near. Names are escaped, so the message stays
// one line.
std::string did_you_mean(std::string_view name, const std::vector<std::string_view>& names);
// The same sentence for `guesses` chosen otherwise; empty when there are none.
std::string did_you_mean(const std::vector<std::string>& guesses);

// The same for the entries of the folder that `path` names a file of, when `path` is
// not there: a mistyped file name ("art/sprits.atl") gets the file it probably meant.
std::string did_you_mean_file(const std::string& path);

// error.message(), with did_you_mean_file when what failed was not found.
std::string message_with_guess(const gfx::Error& error);

}  // namespace atlastool
