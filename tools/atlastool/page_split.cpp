#include "tools/atlastool/page_split.h"

#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_pages.h"

#include <algorithm>
#include <map>

namespace atlastool {
namespace {

// The groups of units [begin, end), ascending.
Members joined(const std::vector<Members>& units, std::size_t begin, std::size_t end) {
    Members members;
    for (std::size_t u = begin; u < end; ++u) members.insert(members.end(), units[u].begin(), units[u].end());
    std::sort(members.begin(), members.end());
    return members;
}

// The clusters in the order of their first groups; a cluster that cannot fit one page
// is broken into its groups, each at its own place.
std::vector<Members> units_of(const std::vector<std::size_t>& cluster_of, const std::function<bool(const Members&)>& fits) {
    std::vector<Members> units;
    std::map<std::size_t, std::size_t> unit_of_cluster;
    for (std::size_t g = 0; g < cluster_of.size(); ++g) {
        const auto [at, added] = unit_of_cluster.emplace(cluster_of[g], units.size());
        if (added) units.emplace_back();
        units[at->second].push_back(g);
    }
    std::vector<Members> fitting;
    for (Members& unit : units) {
        if (unit.size() == 1 || fits(unit)) {
            fitting.push_back(std::move(unit));
            continue;
        }
        for (const std::size_t g : unit) fitting.push_back({g});
    }
    // A broken cluster's groups go back to their own places.
    std::sort(fitting.begin(), fitting.end(), [](const Members& a, const Members& b) { return a.front() < b.front(); });
    return fitting;
}

}  // namespace

std::vector<Members> split_into_pages(const std::vector<std::size_t>& cluster_of,
                                      const std::function<bool(const Members&)>& fits,
                                      const std::function<std::string(std::size_t)>& group_too_large) {
    Members everything(cluster_of.size());
    for (std::size_t g = 0; g < everything.size(); ++g) everything[g] = g;
    if (fits(everything)) return {everything};
    const std::vector<Members> units = units_of(cluster_of, fits);
    std::vector<Members> pages;
    std::size_t begin = 0;
    while (begin < units.size()) {
        // The most units from `begin` on that fit one page, found by halving, since more
        // units rarely fit where fewer did not.
        std::size_t count = units.size() - begin;
        if (!fits(joined(units, begin, units.size()))) {
            if (!fits(units[begin])) throw DoesNotFit(group_too_large(units[begin].front()));
            std::size_t fitting = 1;
            std::size_t failing = units.size() - begin;
            while (failing - fitting > 1) {
                const std::size_t middle = fitting + (failing - fitting) / 2;
                (fits(joined(units, begin, begin + middle)) ? fitting : failing) = middle;
            }
            count = fitting;
        }
        if (pages.size() == static_cast<std::size_t>(atlas::format::max_pages))
            throw DoesNotFit("the pictures need more than " + std::to_string(atlas::format::max_pages) +
                             " pages; raise --max-size or split the atlas");
        pages.push_back(joined(units, begin, begin + count));
        begin += count;
    }
    return pages;
}

}  // namespace atlastool
