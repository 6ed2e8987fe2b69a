/*
 * Builds the "did you mean" endings of error messages. The name and file versions both find near
 * names with atlas::closest_names and leave the wording to the version that takes finished
 * guesses, where an empty list gives an empty string that callers can append untested.
 */
#include "tools/atlastool/did_you_mean.h"

#include "atlimage/atl.h"
#include "atlimage/atl_format.h"

#include <algorithm>
#include <filesystem>

namespace atlastool {

std::string did_you_mean(const std::vector<std::string>& guesses) {
    if (guesses.empty()) return {};
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        // Three guesses read "a", "b" or "c": only the last is joined by "or".
        if (i > 0) text += i + 1 == guesses.size() ? " or " : ", ";
        text += atlas::format::quoted(guesses[i]);
    }
    return text + "?";
}

std::string did_you_mean(std::string_view name, const std::vector<std::string_view>& names) {
    return did_you_mean(atlas::closest_names(name, names));
}

std::string did_you_mean_file(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given(path);
    const fs::path folder = given.parent_path().empty() ? fs::path(".") : given.parent_path();
    std::error_code error;
    // A path that exists failed for some reason other than its name, so it gets no guess. The
    // error_code overloads keep a failed lookup from throwing over the original error.
    if (fs::exists(given, error) || !fs::is_directory(folder, error)) return {};
    // A folder of a million files is no place to guess in; the first ones are enough.
    constexpr std::size_t most = 4096;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end && entries.size() < most;
         it.increment(error))
        entries.push_back(it->path().filename().string());
    std::sort(entries.begin(), entries.end());  // the listing's order is the file system's
    // These views point into entries, which must not change from here on.
    std::vector<std::string_view> names(entries.begin(), entries.end());
    std::vector<std::string> near = atlas::closest_names(given.filename().string(), names, 1);
    for (auto& name : near) name = (folder / name).lexically_normal().string();
    return did_you_mean(near);
}

std::string message_with_guess(const gfx::Error& error) {
    return error.message() + (error.code == gfx::ErrorCode::not_found ? did_you_mean_file(error.where) : "");
}

}  // namespace atlastool
