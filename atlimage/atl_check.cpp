// Description checks: one pass over the lines with the format's reader (atl_format.h),
// then the count, the groups' frames and a sweep over the rectangles.
#include "atlimage/atl_check.h"

#include "atlimage/atl_format.h"
#include "atlimage/text_convert.h"
#include "atlimage/platform/png_loader.h"
#include "atlimage/platform/stream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string_view>

namespace atlas {
namespace {

using detail::text_to_float;
using detail::text_to_int;
using format::Column;
using format::column_names;

std::string column_name(Column column) { return std::string(column_names[static_cast<std::size_t>(column)]); }

// ---- what counts as a whole number ------------------------------------------------------
// The library converts the leading number of a column and ignores the rest; the
// conversions' own lengths say where that number ends, so that text after it (or no
// number at all) can be shown.
using detail::integer_text_length;
using detail::real_text_length;

// True when nothing but blanks follows the number.
bool only_blanks_after(std::string_view text, std::size_t length) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(length), text.end(), [](char c) { return c == ' '; });
}

std::string quote_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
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

// ---- rows ------------------------------------------------------------------------------

class Checker {
public:
    CheckReport run(gfx::Stream& description, int image_width, int image_height) {
        report_.image_width = image_width;
        report_.image_height = image_height;
        format::DescriptionReader reader(description);
        format::Line line;
        while (reader.next_line(line)) read_line(static_cast<int>(line.number), line.kind, line.text);

        check_count();
        check_groups();
        check_rectangles();
        std::stable_sort(report_.findings.begin(), report_.findings.end(),
                         [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
        for (auto& row : rows_) row.read = read_by_library(row);
        report_.rows = std::move(rows_);
        report_.header_count = header_line_ == 0 ? -1 : count_;
        return std::move(report_);
    }

private:
    using Row = CheckedRow;

    void add(int line, std::string message, FindingKind kind = FindingKind::text, int other_line = 0) {
        report_.findings.push_back({line, kind, std::move(message), other_line});
    }

    void read_line(int number, format::LineKind kind, std::string_view line) {
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            add(number, "begins with a byte-order mark, so this line is read as a data row");
        switch (kind) {
        case format::LineKind::header:
            read_header(number, line);
            return;
        case format::LineKind::comment:
            if (line.starts_with(format::kern_marker)) {
                read_kerning_line(number, line);
                return;
            }
            if (looks_like_header(line))
                add(number, "looks like a header but is a comment: the header reads \"#frames: N\", one blank after "
                            "the colon");
            return;
        case format::LineKind::row:
            read_row(number, line);
            return;
        }
    }

    void read_kerning_line(int number, std::string_view line) {
        std::string problem;
        const auto kerning = format::read_kerning(line, &problem);
        if (!kerning) {
            add(number, "kerning line ignored: " + problem);
            return;
        }
        kernings_.push_back({number, std::string(kerning->group), kerning->first, kerning->second});
    }

    // Kerning lines name codes of a group's font: frame code - 32 must be one of its rows.
    void check_kerning(const std::map<std::string, std::set<std::int32_t>>& frames_of) {
        for (const auto& k : kernings_) {
            const auto group = frames_of.find(k.group);
            if (group == frames_of.end()) {
                add(k.line, "kerning line ignored: no group " + quote_text(k.group));
                continue;
            }
            for (const char32_t code : {k.first, k.second}) {
                if (code < 32 || group->second.count(static_cast<std::int32_t>(code - 32)) == 0) {
                    add(k.line, "kerning line ignored: group " + quote_text(k.group) + " has no glyph for code " +
                                    std::to_string(static_cast<std::uint32_t>(code)));
                    break;
                }
            }
        }
    }

    void read_header(int number, std::string_view line) {
        if (header_line_ != 0) {
            add(number, "a second header is only a comment; the count of line " + std::to_string(header_line_) +
                            " is used");
            return;
        }
        header_line_ = number;
        const std::string_view rest = format::header_count_text(line);
        count_ = format::header_count(line);
        if (integer_text_length(rest) == 0)
            add(number, "the header's count " + quote_text(rest) + " is not a number; it reads as 0");
        else if (count_ < 0)
            add(number, "the header's count is negative; no entry is read");
    }

    void read_row(int number, std::string_view line) {
        Row row;
        row.line = number;
        row.entry = report_.data_rows++;
        const std::size_t first = line.find_first_not_of(' ');
        if (first > 0 && first != std::string_view::npos && line[first] == '#')
            add(number, "begins with a blank, so it is a data row, not a comment");
        if (line.empty()) {
            add(number, "an empty line is a data row: an empty entry in the group \"\"");
            rows_.push_back(std::move(row));
            return;
        }

        const format::Row read = format::read_row(line);
        // After the eighth column: KEY=VALUE fields; whatever readers ignore is reported.
        std::vector<format::FieldProblem> problems;
        row.fields = format::read_fields(read, &problems);
        for (const auto& problem : problems) add(number, problem.message, FindingKind::field);
        if (read.columns < format::column_count) {
            std::string missing;
            for (int c = read.columns; c < format::column_count; ++c)
                missing += (c == read.columns ? "" : ", ") + column_name(static_cast<Column>(c));
            add(number, "has " + std::to_string(read.columns) + " of the 8 columns; missing " + missing +
                            " (numbers read as 0, the group as \"\")");
            rows_.push_back(std::move(row));
            return;
        }
        row.complete = true;

        for (const Column c : {Column::x, Column::y, Column::w, Column::h}) {
            const std::string_view text = read.text(c);
            const std::size_t length = real_text_length(text);
            if (length == 0 || !only_blanks_after(text, length))
                add(number, "the " + column_name(c) + " column " + quote_text(text) + " is not a number; it reads as " +
                                number_text(text_to_float(text)));
        }
        for (const Column c : {Column::char_width, Column::frame}) {
            const std::string_view text = read.text(c);
            const std::size_t length = integer_text_length(text);
            if (length == 0 || !only_blanks_after(text, length))
                add(number, "the " + column_name(c) + " column " + quote_text(text) + " is not a number; it reads as " +
                                std::to_string(text_to_int(text)));
        }
        row.x = read.x;
        row.y = read.y;
        row.w = read.w;
        row.h = read.h;
        row.group = std::string(read.group);
        row.frame = read.frame;

        if (row.group.empty())
            add(number, "the group name is empty");
        else if (row.group.front() == ' ' || row.group.back() == ' ')
            add(number, "the group name " + quote_text(row.group) +
                            " starts or ends with a blank, which is part of the name");
        // Entry 0 as an empty glyph in no group: the font atlases' way of letting a
        // group's unfilled frames draw nothing. Neither its size nor its frame is a
        // mistake, and neither are the gaps it fills.
        if (row.entry == 0 && row.w == 0 && row.h == 0 && row.frame < 0) {
            empty_first_entry_ = true;
            rows_.push_back(std::move(row));
            return;
        }
        if (row.frame < 0) add(number, "frame " + std::to_string(row.frame) + " is negative; the entry is in no group");
        rows_.push_back(std::move(row));
    }

    // Rows the library reads: those within the header's count. Without a header it
    // reads none, but the rows are checked all the same, as they would be read once
    // a header is added.
    bool read_by_library(const Row& row) const { return header_line_ == 0 || row.entry < count_; }

    void check_count() {
        if (header_line_ == 0) {
            add(1, "no header \"#frames: N\"; the library reads no entries");
            return;
        }
        const int rows = report_.data_rows;
        if (count_ >= 0 && rows > count_) {
            const Row& first_extra = rows_[static_cast<std::size_t>(count_)];
            const int extra = rows - count_;
            add(first_extra.line,
                "the header on line " + std::to_string(header_line_) + " counts " + std::to_string(count_) +
                    " entries; this row and " + std::to_string(extra - 1) + " after it are never read",
                FindingKind::beyond_count);
        } else if (rows < count_) {
            add(header_line_, "the header counts " + std::to_string(count_) + " entries but there " +
                                  (rows == 1 ? "is 1 data row" : "are " + std::to_string(rows) + " data rows") +
                                  "; the others are empty entries");
        }
    }

    void check_groups() {
        struct GroupFrames {
            int first_line = 0;
            std::map<std::int32_t, int> frames;  // frame -> line
        };
        std::map<std::string, GroupFrames> groups;
        for (const Row& row : rows_) {
            if (!read_by_library(row) || !row.complete || row.frame < 0) continue;
            GroupFrames& group = groups[row.group];
            if (group.first_line == 0) group.first_line = row.line;
            const auto [at, inserted] = group.frames.emplace(row.frame, row.line);
            if (!inserted) {
                add(row.line, "frame " + std::to_string(row.frame) + " of group " + quote_text(row.group) +
                                  " is also given on line " + std::to_string(at->second) +
                                  "; this row takes the slot and that entry is in no group",
                    FindingKind::group, at->second);
                at->second = row.line;
            }
        }
        report_.groups = static_cast<int>(groups.size());
        if (!kernings_.empty()) {
            std::map<std::string, std::set<std::int32_t>> frames_of;
            for (const auto& [name, group] : groups)
                for (const auto& frame : group.frames) frames_of[name].insert(frame.first);
            check_kerning(frames_of);
        }
        for (const auto& [name, group] : groups) {
            const std::int64_t highest = group.frames.rbegin()->first;
            const std::int64_t missing = highest + 1 - static_cast<std::int64_t>(group.frames.size());
            if (missing == 0 || empty_first_entry_) continue;
            std::string list;
            int listed = 0;
            std::int64_t expected = 0;
            for (const auto& [frame, line] : group.frames) {
                for (; expected < frame && listed < 5; ++expected, ++listed)
                    list += (list.empty() ? "" : ", ") + std::to_string(expected);
                expected = static_cast<std::int64_t>(frame) + 1;  // frame may be the largest int
                if (listed == 5) break;
            }
            if (missing > listed) list += " and " + std::to_string(missing - listed) + " more";
            add(group.first_line, "group " + quote_text(name) + " has no frame " + list + " (its frames run to " +
                                      std::to_string(highest) + "); those slots draw entry 0",
                FindingKind::group);
        }
    }

    void check_rectangles() {
        const double width = report_.image_width;
        const double height = report_.image_height;
        std::vector<const Row*> boxes;
        double tallest = 0;
        for (const Row& row : rows_) {
            if (!read_by_library(row) || !row.complete) continue;
            if (row.entry == 0 && empty_first_entry_) continue;
            if (!(row.w > 0) || !(row.h > 0)) {
                add(row.line, "the rectangle is empty (w " + number_text(row.w) + ", h " + number_text(row.h) + ")",
                    FindingKind::empty_rect);
                continue;
            }
            std::string edges;
            if (row.x < 0) edges += ", left";
            if (row.y < 0) edges += ", top";
            if (row.x + row.w > width) edges += ", right";
            if (row.y + row.h > height) edges += ", bottom";
            if (!edges.empty())
                add(row.line, "the rectangle reaches past the " + edges.substr(2) + " edge of the " +
                                  std::to_string(report_.image_width) + "x" + std::to_string(report_.image_height) +
                                  " image",
                    FindingKind::outside);
            if (!std::isfinite(row.x + row.w) || !std::isfinite(row.y + row.h)) continue;
            boxes.push_back(&row);
            tallest = std::max(tallest, row.h);
        }

        // Sweep from left to right. A rectangle stays active while a later one could
        // start less than a pixel right of its right edge; the active ones are kept by
        // top edge, so each new rectangle meets only those that could reach its rows.
        std::stable_sort(boxes.begin(), boxes.end(), [](const Row* a, const Row* b) { return a->x < b->x; });
        using Expiry = std::pair<double, const Row*>;
        auto later = [](const Expiry& a, const Expiry& b) { return a.first > b.first; };
        std::priority_queue<Expiry, std::vector<Expiry>, decltype(later)> expiry(later);
        std::multimap<double, const Row*> active;
        std::map<const Row*, std::multimap<double, const Row*>::iterator> where;
        for (const Row* r : boxes) {
            while (!expiry.empty() && expiry.top().first + 1 <= r->x) {
                const Row* gone = expiry.top().second;
                expiry.pop();
                active.erase(where[gone]);
                where.erase(gone);
            }
            for (auto it = active.lower_bound(r->y - tallest - 1); it != active.end() && it->first < r->y + r->h + 1;
                 ++it)
                compare(*it->second, *r);
            where[r] = active.emplace(r->y, r);
            expiry.emplace(r->x + r->w, r);
        }
    }

    void compare(const Row& a, const Row& b) {
        if (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h) return;  // the same pixels, shared on purpose
        const double dx = std::max(a.x, b.x) - std::min(a.x + a.w, b.x + b.w);
        const double dy = std::max(a.y, b.y) - std::min(a.y + a.h, b.y + b.h);
        const Row& first = a.line < b.line ? a : b;
        const Row& second = a.line < b.line ? b : a;
        const std::string other = "the rectangle of line " + std::to_string(first.line);
        if (dx < 0 && dy < 0) {
            add(second.line, "the rectangle overlaps " + other, FindingKind::overlap, first.line);
        } else if ((dx < 0 && dy < 1) || (dy < 0 && dx < 1)) {
            const double gap = dx < 0 ? dy : dx;
            add(second.line, (gap == 0 ? "the rectangle touches " + other
                                       : "the rectangle is only " + number_text(gap) + " pixels from " + other) +
                                 " with no gutter: linear filtering bleeds between them",
                FindingKind::no_gutter, first.line);
        }
    }

    CheckReport report_;
    std::vector<Row> rows_;
    bool empty_first_entry_ = false;  // entry 0 is an empty glyph in no group
    struct KerningLine {
        int line;
        std::string group;
        char32_t first, second;
    };
    std::vector<KerningLine> kernings_;
    int header_line_ = 0;
    std::int32_t count_ = -1;
};

}  // namespace

CheckReport check_description_text(std::string_view text, int image_width, int image_height) {
    const auto stream =
        gfx::open_memory_stream({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    return Checker().run(*stream, image_width, image_height);
}

CheckReport check_description(const std::string& url) {
    CheckReport failed;
    const auto stream = gfx::open_stream(url, &failed.error);
    if (!stream) return failed;
    const std::string image_path = detail::companion_image_path(url);
    const gfx::Pixmap image = gfx::load_png(image_path, &failed.error);
    if (image.empty()) {
        if (!failed.error) gfx::fail(&failed.error, gfx::ErrorCode::unreadable, image_path);
        const std::string whose = "the image of " + url;
        failed.error.detail = failed.error.detail.empty() ? whose : failed.error.detail + " (" + whose + ")";
        return failed;
    }
    return Checker().run(*stream, image.width, image.height);
}

}  // namespace atlas
