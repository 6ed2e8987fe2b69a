/*
 * Answers questions about the configuration tables: a back-end's name, a configuration's index,
 * and whether an --only value selects or names a configuration.
 */
#include "bench/measure_configs.h"

#include <string>

namespace bench::measure {

const char* backend_label(std::int32_t directX) { return directX == 1 ? "sdl_renderer" : "opengl"; }

int config_index(std::string_view name) {
    for (int i = 0; i < config_count; ++i)
        if (configs[i].name == name) return i;
    return -1;
}

bool selected(std::string_view only, std::string_view backend, std::string_view path) {
    return only.empty() || only == backend || only == std::string(backend) + ":" + std::string(path);
}

bool names_known_configuration(std::string_view only) {
    // Without a colon substr takes the whole value. "opengl:floor_gl" is accepted, while
    // "opengl:floor_sdl" is refused, because that entry runs on back-end 1 only.
    const std::size_t colon = only.find(':');
    const std::string_view backend = only.substr(0, colon);
    if (backend != backend_label(0) && backend != backend_label(1)) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view path = only.substr(colon + 1);
    const std::int32_t directX = backend == backend_label(1) ? 1 : 0;
    for (const StressConfig& stress : stress_configs)
        if (path == stress.name) return runs_on(stress, directX);
    const int index = config_index(path);
    return index >= 0 && runs_on(configs[index], directX);
}

}  // namespace bench::measure
