// Building the groups' frame lists of one description within the memory bound of
// atl_format.h, for TAtl::Load (lists held by shared_ptr) and read_description (lists
// held by value), so that both make exactly the same lists.
//
// The budget is charged with capacity, not length, so that it bounds what is held. Its
// fixed allowance is sixteen full 16-bit code ranges: up to sixteen groups whose frame
// numbers stay below 65536 load exactly however sparse their rows (a glyph font that
// reaches U+FF01 has a frame list of 65218 slots from one row). Beyond that the lists
// grow with the description's size, so that many groups each naming a far frame cannot
// add up to S * S slots. Lists grow by doubling while the budget allows and to their
// exact length once it does not, so a list read in ascending frame order stays
// amortised linear and a budget that fits the exact lengths is never refused. A row
// whose frame does not fit is left out of its group. Inserting allocates only for a new
// group or a longer list.
#pragma once

#include "atlimage/atl_format.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace atlas::detail {

inline FrameList& frame_list_of(FrameList& list) { return list; }
inline FrameList& frame_list_of(std::shared_ptr<FrameList>& list) { return *list; }

inline void make_frame_list(FrameList& list, std::size_t length) { list.assign(length, 0); }
inline void make_frame_list(std::shared_ptr<FrameList>& list, std::size_t length) {
    list = std::make_shared<FrameList>(length, 0);
}

// `Groups` maps group names (std::string) to a FrameList or a shared_ptr to one.
template <class Groups>
class FrameListBuilder {
public:
    FrameListBuilder(Groups& groups, std::int64_t slot_budget) : groups_(groups), budget_(slot_budget) {}

    // Puts `entry` into slot `frame` of group `group`; a negative frame puts it nowhere.
    void insert(std::string_view group, std::int32_t frame, std::int32_t entry) {
        if (frame < 0) return;  // no slot to put it in: the row stays out of every group
        const auto needed = static_cast<std::size_t>(frame) + 1;
        auto found = find(group);
        if (found == groups_.end()) {
            if (static_cast<std::int64_t>(needed) > budget_) return;
            budget_ -= static_cast<std::int64_t>(needed);
            typename Groups::mapped_type list;
            make_frame_list(list, needed);
            found = last_ = groups_.emplace(std::string(group), std::move(list)).first;
        } else if (!grow(frame_list_of(found->second), needed)) {
            return;
        }
        frame_list_of(found->second)[static_cast<std::size_t>(frame)] = entry;
    }

private:
    // Lengthens `list` to at least `needed` slots, charging new capacity to the budget.
    // Nobody else holds the list while it is built, so lengthening it in place is the
    // same as replacing it by a longer copy.
    bool grow(FrameList& list, std::size_t needed) {
        if (needed <= list.size()) return true;
        if (needed > list.capacity()) {
            const auto held = static_cast<std::int64_t>(list.capacity());
            auto wanted = std::max<std::int64_t>(static_cast<std::int64_t>(needed), 2 * held);
            if (wanted - held > budget_) wanted = static_cast<std::int64_t>(needed);
            if (wanted - held > budget_) return false;
            list.reserve(static_cast<std::size_t>(wanted));
            budget_ -= static_cast<std::int64_t>(list.capacity()) - held;
        }
        list.resize(needed, 0);
        return true;
    }

    // The rows of a group usually stand together, so the last group is tried first; the
    // key buffer is reused, so a lookup allocates nothing once it has grown.
    typename Groups::iterator find(std::string_view group) {
        if (last_ != groups_.end() && last_->first == group) return last_;
        key_.assign(group);
        const auto found = groups_.find(key_);
        if (found != groups_.end()) last_ = found;
        return found;
    }

    Groups& groups_;
    std::int64_t budget_;
    std::string key_;
    typename Groups::iterator last_ = groups_.end();
};

// The slot budget for a description of `description_bytes` bytes.
constexpr std::int64_t frame_slot_budget(std::int64_t description_bytes) {
    return frame_slot_allowance + frame_slots_per_byte * description_bytes;
}

}  // namespace atlas::detail
