// The checks of a description, fed line by line: the one implementation behind
// check_description (atl_check.h) and a load that reports what it found (TAtl::Load with
// LoadOptions). Both hand it lines read by the format's reader; the loader hands it the
// rows it has already cut into columns, so a check costs the loader no second parse.
//
// The usual row, which no check has anything to say about, costs a few comparisons (the
// reader notes whether every number was all of its column: read_row_noting_numbers), its
// frame's slot in a list of lines per group, and its rectangle compared with the image;
// only other rows get the full look. The sweep over pairs of rectangles (overlaps,
// missing gutters) costs about as much as the load itself, so it can be left out.
#pragma once

#include "atlimage/atl_check.h"
#include "atlimage/atl_format.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace atlas::detail {

struct CheckOptions {
    bool rectangle_pairs = true;  // overlaps and missing gutters: a sweep over all rectangles
    bool keep_rows = false;       // fill CheckReport::rows
};

class DescriptionChecker {
public:
    // `header_line` and `count` are what DescriptionReader::read_header_count found
    // (header_line 0: no header); `description_bytes` bounds the memory the checks hold.
    DescriptionChecker(int image_width, int image_height, std::int64_t header_line, std::int32_t count,
                       std::int64_t description_bytes, CheckOptions options);

    // Every line in file order: header and comment lines as they stand, data rows with
    // `row` already cut from `text` by format::read_row and, for rows with text after the
    // eighth column, its fields and what read_fields found wrong with them.
    void header(int number, std::string_view text);
    void comment(int number, std::string_view text);
    void row(int number, std::string_view text, const format::Row& row, const format::Fields& fields,
             const std::vector<format::FieldProblem>& problems);

    // Compares the "#image" marker, when a comment line held one, with `png`, the bytes
    // of the picture at `image_url`: a mismatch (one file replaced without the other) is
    // an error on the marker's line naming both files. A description without the marker
    // is not compared.
    bool has_image_marker() const { return marker_line_ != 0; }
    void compare_image(std::string_view description_url, std::string_view image_url,
                       std::span<const unsigned char> png);

    // The findings ordered by line (and, on one line, in the order the checks run).
    CheckReport finish();

    // How many active rectangles the rectangle sweep has looked at: its work, which grows
    // with the rows and the findings, never with the square of the rows.
    std::int64_t sweep_steps() const { return sweep_steps_; }

private:
    struct Box {
        int line;
        double x, y, w, h;
    };
    // The lines of a group's frames: lines[f] is the line that holds frame f (0: none).
    // Frames too far for the memory budget are kept in `far` instead.
    struct GroupLines {
        std::vector<int> lines;
        std::map<std::int32_t, int> far;
        int first_line = 0;
        std::int64_t given = 0;  // frames given, each counted once

        std::int64_t highest() const {
            return far.empty() ? static_cast<std::int64_t>(lines.size()) - 1 : far.rbegin()->first;
        }
        bool has_gaps() const { return highest() + 1 > given; }
    };
    struct KerningLine {
        int line;
        std::string group;
        char32_t first, second;
    };

    void add(std::vector<CheckFinding>& to, int line, std::string message, FindingKind kind, Severity severity,
             int other_line = 0);
    bool check_row_text(int number, std::string_view text, const format::Row& row,
                        const std::vector<format::FieldProblem>& problems);
    void keep_row(int number, int entry, bool read, bool complete, const format::Row& row,
                  const format::Fields& fields);
    void check_numbers(int number, const format::Row& row);
    void place_frame(int line, std::string_view group, std::int32_t frame);
    bool has_frame(const GroupLines& group, std::int32_t frame) const;
    void check_box(const Box& box);
    void check_count();
    void check_kerning();
    void check_gaps();
    void check_pairs();
    void compare(const Box& a, const Box& b);

    CheckReport report_;
    CheckOptions options_;
    std::int64_t header_line_;
    std::int32_t count_;
    bool empty_first_entry_ = false;  // entry 0 is an empty glyph in no group
    int first_unread_line_ = 0;       // the first row beyond the header's count

    // Findings by the stage that makes them; finish() puts them in this order before
    // sorting by line, so that the findings of one line keep the order of the stages.
    std::vector<CheckFinding> line_findings_, count_findings_, group_findings_, box_findings_;

    // Hashed, not ordered: a description may hold a group per row, and the checks need
    // names in order only for the few groups with gaps.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using GroupMap = std::unordered_map<std::string, GroupLines, NameHash, std::equal_to<>>;
    GroupMap groups_;
    GroupLines* last_group_ = nullptr;
    std::string_view last_group_name_;
    std::int64_t slot_budget_;
    std::int64_t gapped_groups_ = 0;  // groups with frames missing now, so that most checks skip the gap search
    std::vector<KerningLine> kernings_;
    std::vector<Box> boxes_;
    std::int64_t sweep_steps_ = 0;
    int marker_line_ = 0;  // the first "#image" marker's line, 0 for none
    format::ImageMarker marker_;
    std::vector<CheckedRow> rows_;
};

}  // namespace atlas::detail
