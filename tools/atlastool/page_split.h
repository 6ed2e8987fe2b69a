// Which groups go on which page when a set does not fit one page.
//
// Pages are filled in the order of the groups, each with as many as fit, and a group is
// never split, so an animation never changes texture. Identical pictures are stored once
// per page only (a frame's rectangle points into its own page), so groups that share one
// (a cluster, found by the packer) are kept together: a cluster moves as one unit, at
// the place of its first group, when it fits one page; a cluster too large for a page
// is taken group by group, each at its own place, and its shared pictures are then
// stored once on each page they appear on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace atlastool {

using Members = std::vector<std::size_t>;  // group indices, ascending

// The pages, each its groups in ascending order. `cluster_of[g]` is the first group of
// g's cluster (g itself when it shares nothing); `fits` says whether groups fit one page.
// Throws DoesNotFit with `group_too_large(g)` when group g alone does not fit, or when the
// pages would be more than a page index may list.
std::vector<Members> split_into_pages(const std::vector<std::size_t>& cluster_of,
                                      const std::function<bool(const Members&)>& fits,
                                      const std::function<std::string(std::size_t)>& group_too_large);

}  // namespace atlastool
