#include "atlimage/description_checker.h"

#include "atlimage/frame_list_builder.h"
#include "atlimage/text_convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <queue>
#include <tuple>
#include <sstream>

namespace atlas::detail {
namespace {

using format::Column;

std::string column_name(Column column) { return std::string(format::column_names[static_cast<std::size_t>(column)]); }

// True when nothing but blanks follows the number.
bool only_blanks_after(std::string_view text, std::size_t length) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(length), text.end(), [](char c) { return c == ' '; });
}

std::string number_text(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool looks_like_header(std::string_view line) {
    // "#", blanks, "frames" in any case, blanks, ":" — but not the exact prefix.
    std::size_t i = 1;
    while (i < line.size() && line[i] == ' ') ++i;
    constexpr std::string_view word = "frames";
    if (line.size() < i + word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(line[i + k])) != word[k]) return false;
    i += word.size();
    while (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() && line[i] == ':';
}

// The height class of a rectangle: every rectangle of class k is less than 2^k tall.
int height_class(double h) { return h < 1 ? 0 : std::ilogb(h) + 1; }

}  // namespace

DescriptionChecker::DescriptionChecker(int image_width, int image_height, std::int64_t header_line, std::int32_t count,
                                       std::int64_t description_bytes, CheckOptions options)
    : options_(options), header_line_(header_line), count_(count), slot_budget_(frame_slot_budget(description_bytes)) {
    report_.image_width = image_width;
    report_.image_height = image_height;
}

void DescriptionChecker::add(std::vector<CheckFinding>& to, int line, std::string message, FindingKind kind,
                             Severity severity, int other_line) {
    to.push_back({line, kind, std::move(message), other_line, severity});
}

void DescriptionChecker::header(int number, std::string_view text) {
    if (number != header_line_) {
        add(line_findings_, number,
            "a second header is only a comment; the count of line " + std::to_string(header_line_) + " is used",
            FindingKind::text, Severity::warning);
        return;
    }
    const std::string_view rest = format::header_count_text(text);
    if (integer_text_length(rest) == 0)
        add(line_findings_, number, "the header's count " + format::quoted(rest) + " is not a number; it reads as 0",
            FindingKind::text, Severity::error);
    else if (count_ < 0)
        add(line_findings_, number, "the header's count is negative; no entry is read", FindingKind::text,
            Severity::error);
}

void DescriptionChecker::comment(int number, std::string_view text) {
    if (text.starts_with(format::image_marker) && marker_line_ == 0) {
        if (const auto marker = format::read_image_marker(text)) {
            marker_line_ = number;
            marker_ = *marker;
        }
        return;
    }
    if (text.starts_with(format::kern_marker)) {
        gfx::Error problem;
        const auto kerning = format::read_kerning(text, &problem);
        if (!kerning)
            add(line_findings_, number, "kerning line ignored: " + problem.detail, FindingKind::text, Severity::warning);
        else
            kernings_.push_back({number, std::string(kerning->group), kerning->first, kerning->second});
        return;
    }
    if (looks_like_header(text))
        add(line_findings_, number,
            "looks like a header but is a comment: the header reads \"#frames: N\", one blank after the colon",
            FindingKind::text, Severity::warning);
}

void DescriptionChecker::check_numbers(int number, const format::Row& row) {
    for (const Column c : {Column::x, Column::y, Column::w, Column::h}) {
        const std::string_view text = row.text(c);
        const std::size_t length = real_text_length(text);
        if (length == 0 || !only_blanks_after(text, length))
            add(line_findings_, number,
                "the " + column_name(c) + " column " + format::quoted(text) + " is not a number; it reads as " +
                    number_text(text_to_float(text)),
                FindingKind::text, Severity::error);
    }
    for (const Column c : {Column::char_width, Column::frame}) {
        const std::string_view text = row.text(c);
        const std::size_t length = integer_text_length(text);
        if (length == 0 || !only_blanks_after(text, length))
            add(line_findings_, number,
                "the " + column_name(c) + " column " + format::quoted(text) + " is not a number; it reads as " +
                    std::to_string(text_to_int(text)),
                FindingKind::text, Severity::error);
    }
}

void DescriptionChecker::row(int number, std::string_view text, const format::Row& row, const format::Fields& fields,
                             const std::vector<format::FieldProblem>& problems) {
    const int entry = report_.data_rows++;
    // Rows the library reads: those within the header's count. Without a header it
    // reads none, but the rows are checked all the same, as they would be read once a
    // header is added.
    const bool read = header_line_ == 0 || entry < count_;
    if (header_line_ != 0 && count_ >= 0 && entry == count_) first_unread_line_ = number;
    // The usual row, which no check has anything to say about, is told apart by a few
    // comparisons; any other gets the full look.
    const bool usual = number != 1 && !text.empty() && text[0] != ' ' && problems.empty() &&
                       row.columns == format::column_count && row.plain_numbers &&
                       !row.group.empty() && row.group.front() != ' ' && row.group.back() != ' ';
    const bool complete = usual || check_row_text(number, text, row, problems);
    if (options_.keep_rows) keep_row(number, entry, read, complete, row, fields);
    if (!complete) return;
    // Entry 0 as an empty glyph in no group: the font atlases' way of letting a group's
    // unfilled frames draw nothing. Neither its size nor its frame is a mistake, and
    // neither are the gaps it fills.
    if (entry == 0 && row.w == 0 && row.h == 0 && row.frame < 0) {
        empty_first_entry_ = true;
        return;
    }
    if (row.frame < 0)
        add(line_findings_, number, "frame " + std::to_string(row.frame) + " is negative; the entry is in no group",
            FindingKind::text, Severity::warning);
    if (!read) return;
    if (row.frame >= 0) {
        // The next frame of the group of the row before, the usual case, or any other.
        const auto slot = static_cast<std::size_t>(row.frame);
        if (last_group_ != nullptr && last_group_name_ == row.group && slot == last_group_->lines.size() &&
            slot < last_group_->lines.capacity() && slot_budget_ > 0) {
            --slot_budget_;
            const bool had_gaps = last_group_->has_gaps();
            last_group_->lines.push_back(number);
            ++last_group_->given;
            gapped_groups_ += static_cast<int>(last_group_->has_gaps()) - static_cast<int>(had_gaps);
        } else {
            place_frame(number, row.group, row.frame);
        }
    }
    const Box box{number, row.x, row.y, row.w, row.h};
    const bool inside = box.w > 0 && box.h > 0 && box.x >= 0 && box.y >= 0 && box.x + box.w <= report_.image_width &&
                        box.y + box.h <= report_.image_height;
    if (!inside || options_.rectangle_pairs) check_box(box);
}

// The findings about the row's text: where it starts, its columns, numbers and group
// name. True when it has all eight columns.
bool DescriptionChecker::check_row_text(int number, std::string_view text, const format::Row& row,
                                        const std::vector<format::FieldProblem>& problems) {
    if (number == 1 && text.starts_with("\xEF\xBB\xBF"))
        add(line_findings_, number, "begins with a byte-order mark, so this line is read as a data row",
            FindingKind::text, Severity::warning);
    if (!text.empty() && text[0] == ' ') {
        const std::size_t first = text.find_first_not_of(' ');
        if (first != std::string_view::npos && text[first] == '#')
            add(line_findings_, number, "begins with a blank, so it is a data row, not a comment", FindingKind::text,
                Severity::warning);
    }
    if (text.empty()) {
        add(line_findings_, number, "an empty line is a data row: an empty entry in the group \"\"",
            FindingKind::text, Severity::error);
        return false;
    }
    // After the eighth column: KEY=VALUE fields; whatever readers ignore is reported.
    for (const auto& problem : problems)
        add(line_findings_, number, problem.message, FindingKind::field, Severity::warning);
    if (row.columns < format::column_count) {
        std::string missing;
        for (int c = row.columns; c < format::column_count; ++c)
            missing += (c == row.columns ? "" : ", ") + column_name(static_cast<Column>(c));
        add(line_findings_, number,
            "has " + std::to_string(row.columns) + " of the 8 columns; missing " + missing +
                " (numbers read as 0, the group as \"\")",
            FindingKind::text, Severity::error);
        return false;
    }
    check_numbers(number, row);
    if (row.group.empty())
        add(line_findings_, number, "the group name is empty", FindingKind::text, Severity::error);
    else if (row.group.front() == ' ' || row.group.back() == ' ')
        add(line_findings_, number,
            "the group name " + format::quoted(row.group) + " starts or ends with a blank, which is part of the name",
            FindingKind::text, Severity::warning);
    return true;
}

void DescriptionChecker::keep_row(int number, int entry, bool read, bool complete, const format::Row& row,
                                  const format::Fields& fields) {
    CheckedRow& kept = rows_.emplace_back();
    kept.line = number;
    kept.entry = entry;
    kept.read = read;
    kept.fields = fields;
    if (!complete) return;
    kept.complete = true;
    kept.x = row.x;
    kept.y = row.y;
    kept.w = row.w;
    kept.h = row.h;
    kept.group = std::string(row.group);
    kept.frame = row.frame;
}

// Notes that `line` gives `frame` of `group`; a slot that already holds a line is a frame
// given twice, and the later row takes it, as the loader's frame list does.
void DescriptionChecker::place_frame(int line, std::string_view group, std::int32_t frame) {
    if (last_group_ == nullptr || last_group_name_ != group) {
        const auto [found, added] = groups_.try_emplace(std::string(group));
        if (added) found->second.lines.reserve(16);  // one allocation for most groups
        last_group_ = &found->second;
        last_group_name_ = found->first;
    }
    GroupLines& lines = *last_group_;
    if (lines.first_line == 0) lines.first_line = line;
    const bool had_gaps = lines.has_gaps();
    const auto slot_index = static_cast<std::size_t>(frame);
    int* slot = nullptr;
    if (slot_index < lines.lines.size()) {
        slot = &lines.lines[slot_index];
    } else if (const auto more = static_cast<std::int64_t>(slot_index + 1 - lines.lines.size()); more <= slot_budget_) {
        // The budget is shared and only shrinks, so a frame once kept in `far` stays
        // beyond the end of its group's list.
        slot_budget_ -= more;
        if (more == 1)
            lines.lines.push_back(0);  // frames in ascending order, the usual case
        else
            lines.lines.resize(slot_index + 1, 0);
        slot = &lines.lines[slot_index];
    } else {
        slot = &lines.far[frame];
    }
    if (*slot != 0) {
        add(group_findings_, line,
            "frame " + std::to_string(frame) + " of group " + format::quoted(group) + " is also given on line " +
                std::to_string(*slot) + "; this row takes the slot and that entry is in no group",
            FindingKind::group, Severity::error, *slot);
    } else {
        ++lines.given;
    }
    *slot = line;
    gapped_groups_ += static_cast<int>(lines.has_gaps()) - static_cast<int>(had_gaps);
}

bool DescriptionChecker::has_frame(const GroupLines& group, std::int32_t frame) const {
    const auto index = static_cast<std::size_t>(frame);
    return index < group.lines.size() ? group.lines[index] != 0 : group.far.count(frame) != 0;
}

void DescriptionChecker::check_box(const Box& box) {
    if (!(box.w > 0) || !(box.h > 0)) {
        add(box_findings_, box.line, "the rectangle is empty (w " + number_text(box.w) + ", h " + number_text(box.h) + ")",
            FindingKind::empty_rect, Severity::warning);
        return;
    }
    const double width = report_.image_width;
    const double height = report_.image_height;
    if (box.x < 0 || box.y < 0 || box.x + box.w > width || box.y + box.h > height) {
        std::string edges;
        if (box.x < 0) edges += ", left";
        if (box.y < 0) edges += ", top";
        if (box.x + box.w > width) edges += ", right";
        if (box.y + box.h > height) edges += ", bottom";
        add(box_findings_, box.line,
            "the rectangle reaches past the " + edges.substr(2) + " edge of the " +
                std::to_string(report_.image_width) + "x" + std::to_string(report_.image_height) + " image",
            FindingKind::outside, Severity::error);
    }
    if (!options_.rectangle_pairs || !std::isfinite(box.x + box.w) || !std::isfinite(box.y + box.h)) return;
    boxes_.push_back(box);
}

void DescriptionChecker::compare_image(std::string_view description_url, std::string_view image_url,
                                       std::span<const unsigned char> png) {
    if (marker_line_ == 0) return;
    const format::ImageMarker found = format::image_marker_of(png);
    if (found == marker_) return;
    add(line_findings_, marker_line_, format::image_mismatch_text(description_url, image_url, marker_, found),
        FindingKind::other_image, Severity::error);
}

void DescriptionChecker::check_count() {
    if (header_line_ == 0) {
        add(count_findings_, 1, "no header \"#frames: N\"; the library reads no entries", FindingKind::text,
            Severity::error);
        return;
    }
    const int rows = report_.data_rows;
    if (count_ >= 0 && rows > count_) {
        const int extra = rows - count_;
        add(count_findings_, first_unread_line_,
            "the header on line " + std::to_string(header_line_) + " counts " + std::to_string(count_) +
                " entries; this row and " + std::to_string(extra - 1) + " after it are never read",
            FindingKind::beyond_count, Severity::error);
    } else if (rows < count_) {
        add(count_findings_, static_cast<int>(header_line_),
            "the header counts " + std::to_string(count_) + " entries but there " +
                (rows == 1 ? "is 1 data row" : "are " + std::to_string(rows) + " data rows") +
                "; the others are empty entries",
            FindingKind::text, Severity::error);
    }
}

// Kerning lines name codes of a group's font: frame code - 32 must be one of its rows.
void DescriptionChecker::check_kerning() {
    for (const auto& k : kernings_) {
        const auto group = groups_.find(k.group);
        if (group == groups_.end()) {
            add(group_findings_, k.line, "kerning line ignored: no group " + format::quoted(k.group), FindingKind::text,
                Severity::warning);
            continue;
        }
        for (const char32_t code : {k.first, k.second}) {
            if (code < 32 || !has_frame(group->second, static_cast<std::int32_t>(code - 32))) {
                add(group_findings_, k.line,
                    "kerning line ignored: group " + format::quoted(k.group) + " has no glyph for code " +
                        std::to_string(static_cast<std::uint32_t>(code)),
                    FindingKind::text, Severity::warning);
                break;
            }
        }
    }
}

void DescriptionChecker::check_gaps() {
    if (empty_first_entry_ || gapped_groups_ == 0) return;
    struct Gapped {
        const std::string* name;
        const GroupLines* group;
        std::int64_t highest, missing;
    };
    std::vector<Gapped> gapped;
    for (const auto& [name, group] : groups_)
        if (group.has_gaps()) gapped.push_back({&name, &group, group.highest(), group.highest() + 1 - group.given});
    // In name order, as the findings of one line are listed.
    std::sort(gapped.begin(), gapped.end(), [](const Gapped& a, const Gapped& b) { return *a.name < *b.name; });
    for (const Gapped& g : gapped) {
        // The first five missing frames: those before each given frame, in order.
        std::string list;
        std::int64_t listed = 0;
        std::int64_t expected = 0;
        const auto up_to = [&](std::int64_t frame) {
            for (; expected < frame && listed < 5; ++expected, ++listed)
                list += (list.empty() ? "" : ", ") + std::to_string(expected);
            expected = frame + 1;  // frame may be the largest int
            return listed < 5;
        };
        bool more = true;
        for (std::size_t f = 0; f < g.group->lines.size() && more; ++f)
            if (g.group->lines[f] != 0) more = up_to(static_cast<std::int64_t>(f));
        for (auto far = g.group->far.begin(); far != g.group->far.end() && more; ++far) more = up_to(far->first);
        if (g.missing > listed) list += " and " + std::to_string(g.missing - listed) + " more";
        add(group_findings_, g.group->first_line,
            "group " + format::quoted(*g.name) + " has no frame " + list + " (its frames run to " +
                std::to_string(g.highest) + "); those slots draw entry 0",
            FindingKind::group, Severity::error);
    }
}

// Sweeps from left to right. A rectangle stays active while a later one could start less
// than a pixel right of its right edge. The active ones are kept by top edge, in one
// ordered set per height class, so that a new rectangle looks in each class only at those
// whose top lies within that class's height above it: one very tall rectangle widens
// the look for its own class only, not for every small one.
void DescriptionChecker::check_pairs() {
    // Rows that share one rectangle (the same picture used twice) are swept as one box,
    // so that thousands of them cost one comparison each and not one per pair; a finding
    // between two boxes is then made for every row of each.
    std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) {
        return std::tie(a.x, a.y, a.w, a.h, a.line) < std::tie(b.x, b.y, b.w, b.h, b.line);
    });
    std::vector<std::size_t> first_of;  // where each distinct rectangle's rows start in boxes_
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& a = boxes_[i];
        if (i == 0 || std::tie(a.x, a.y, a.w, a.h) != std::tie(boxes_[i - 1].x, boxes_[i - 1].y, boxes_[i - 1].w,
                                                               boxes_[i - 1].h))
            first_of.push_back(i);
    }
    const std::size_t distinct = first_of.size();
    first_of.push_back(boxes_.size());
    const auto compare_all = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = first_of[a]; i < first_of[a + 1]; ++i)
            for (std::size_t j = first_of[b]; j < first_of[b + 1]; ++j) compare(boxes_[i], boxes_[j]);
    };
    using ByTop = std::multimap<double, std::size_t>;
    std::map<int, ByTop> active;  // by height class; a class leaves when it has none
    struct Place {
        int height_class;
        ByTop::iterator at;
    };
    std::vector<Place> where(distinct);
    using Expiry = std::pair<double, std::size_t>;
    auto later = [](const Expiry& a, const Expiry& b) { return a.first > b.first; };
    std::priority_queue<Expiry, std::vector<Expiry>, decltype(later)> expiry(later);
    for (std::size_t i = 0; i < distinct; ++i) {
        const Box& box = boxes_[first_of[i]];
        while (!expiry.empty() && expiry.top().first + 1 <= box.x) {
            const Place& place = where[expiry.top().second];
            const auto set = active.find(place.height_class);
            set->second.erase(place.at);
            if (set->second.empty()) active.erase(set);
            expiry.pop();
        }
        for (auto& [rank, by_top] : active) {
            const double reach = std::ldexp(1.0, rank);
            for (auto it = by_top.lower_bound(box.y - reach - 1); it != by_top.end() && it->first < box.y + box.h + 1;
                 ++it) {
                ++sweep_steps_;
                compare_all(it->second, i);
            }
        }
        const int rank = height_class(box.h);
        where[i] = {rank, active[rank].emplace(box.y, i)};
        expiry.emplace(box.x + box.w, i);
    }
}

void DescriptionChecker::compare(const Box& a, const Box& b) {
    if (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h) return;  // the same pixels, shared on purpose
    const double dx = std::max(a.x, b.x) - std::min(a.x + a.w, b.x + b.w);
    const double dy = std::max(a.y, b.y) - std::min(a.y + a.h, b.y + b.h);
    const Box& first = a.line < b.line ? a : b;
    const Box& second = a.line < b.line ? b : a;
    const std::string other = "the rectangle of line " + std::to_string(first.line);
    if (dx < 0 && dy < 0) {
        add(box_findings_, second.line, "the rectangle overlaps " + other, FindingKind::overlap, Severity::warning,
            first.line);
    } else if ((dx < 0 && dy < 1) || (dy < 0 && dx < 1)) {
        const double gap = dx < 0 ? dy : dx;
        add(box_findings_, second.line,
            (gap == 0 ? "the rectangle touches " + other
                      : "the rectangle is only " + number_text(gap) + " pixels from " + other) +
                " with no gutter: linear filtering bleeds between them",
            FindingKind::no_gutter, Severity::warning, first.line);
    }
}

CheckReport DescriptionChecker::finish() {
    check_count();
    if (!kernings_.empty()) check_kerning();
    check_gaps();
    if (options_.rectangle_pairs) check_pairs();

    auto& findings = report_.findings;
    findings = std::move(line_findings_);
    for (auto* stage : {&count_findings_, &group_findings_, &box_findings_})
        findings.insert(findings.end(), std::make_move_iterator(stage->begin()), std::make_move_iterator(stage->end()));
    std::stable_sort(findings.begin(), findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    report_.rows = std::move(rows_);
    report_.groups = static_cast<int>(groups_.size());
    report_.header_count = header_line_ == 0 ? -1 : count_;
    return std::move(report_);
}

}  // namespace atlas::detail
