// Fuzz body for `atlastool check` on arbitrary descriptions, read through the
// embedded-file registry as check reads any platform URL.
//
// Besides "no crash, no sanitizer report", it checks what checker.h promises:
//   - check fails (ToolError) exactly when the companion image cannot be read, and
//     then names it;
//   - the report gives the companion's size, counts every line that is not a comment
//     as a data row, and has no more groups than rows;
//   - findings are ordered by line, name a line of the file, and are one printable
//     line each; check prints one line per finding and a summary, and its status says
//     whether it found anything;
//   - a description with no findings reads in the library as check says: the atlas
//     has as many groups as the report, and its frame lists hold exactly one slot per
//     data row (no gaps, no frame given twice, no row left out).
#include "tests/fuzz/fuzz_targets.h"

#include "atlimage/atl.h"
#include "atlimage/platform/embedded_files.h"
#include "atlimage/platform/stream.h"
#include "tests/support/png_writer.h"
#include "tools/atlastool/checker.h"
#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz {

namespace {

constexpr const char* description_name = "fuzzcheck/atlas.atl";
constexpr const char* companion_name = "fuzzcheck/atlas.png";
constexpr const char* description_url = "incbin::fuzzcheck/atlas.atl";

struct Companion {
    int width = 0, height = 0;  // 0: no companion registered, or not a PNG
    std::vector<std::uint8_t> bytes;
};

// Companions by bits 0-1 of the options byte: none, bytes that are not a PNG, and two
// pictures (32 by 32, and 30 by 20, whose texture is larger than the picture). Check
// decodes the companion on every input, so they are small: only their size matters.
const Companion& companion(int choice) {
    static const auto made = [] {
        std::vector<Companion> all(4);
        all[1].bytes = {'n', 'o', 't', ' ', 'P', 'N', 'G'};
        for (const int c : {2, 3}) {
            gfx::RawPicture recipe;
            recipe.width = c == 2 ? 32 : 30;
            recipe.height = c == 2 ? 32 : 20;
            recipe.colour_type = 0;
            recipe.samples.assign(static_cast<std::size_t>(recipe.width * recipe.height), 0x80);
            all[static_cast<std::size_t>(c)] = {recipe.width, recipe.height, gfx::encode_png(recipe)};
        }
        return all;
    }();
    return made[static_cast<std::size_t>(choice)];
}

// The description's lines by the library's own line rules.
std::vector<std::string> lines_of(const std::string& url) {
    std::vector<std::string> lines;
    const auto stream = gfx::open_stream(url);
    fuzz_check(stream != nullptr, "the registered description opens");
    while (!stream->eof()) lines.push_back(stream->read_line());
    return lines;
}

bool printable_line(const std::string& message) {
    return !message.empty() && std::none_of(message.begin(), message.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 || u == 127;
    });
}

}  // namespace

void run_atlastool_check_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const int choice = data[0] & 3;
    const Companion& png = companion(choice);
    // A heap block of the description's own size, so that a read past its end is seen.
    const std::unique_ptr<std::uint8_t[]> description(new std::uint8_t[size]);
    std::copy(data + 1, data + size, description.get());

    gfx::clear_embedded_files();
    gfx::register_embedded_file(description_name, description.get(), size - 1);
    if (choice != 0) gfx::register_embedded_file(companion_name, png.bytes.data(), png.bytes.size());

    atlas::CheckReport report;
    try {
        report = atlastool::check_description(description_url);
    } catch (const atlastool::ToolError& error) {
        fuzz_check(png.width == 0, "check reads a description whose companion is a PNG");
        fuzz_check(std::string(error.what()).find(companion_name) != std::string::npos, "the error names the image");
        gfx::clear_embedded_files();
        return;
    }
    fuzz_check(png.width != 0, "check fails without a readable companion");
    fuzz_check(report.image_width == png.width && report.image_height == png.height, "the companion's size");

    const auto lines = lines_of(description_url);
    const auto rows = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.starts_with('#'); });
    fuzz_check(report.data_rows == rows, "every line that is not a comment is a data row");
    fuzz_check(report.groups >= 0 && report.groups <= report.data_rows, "no more groups than rows");

    const int last_line = std::max<int>(1, static_cast<int>(lines.size()));
    int previous = 1;
    for (const auto& finding : report.findings) {
        fuzz_check(finding.line >= previous && finding.line <= last_line, "findings in line order, on lines of the file");
        fuzz_check(printable_line(finding.message), "a finding is one printable line");
        previous = finding.line;
    }

    // As the tool prints them: one line per finding, then the summary line.
    std::ostringstream printed;
    const int status = atlastool::print_findings("f.atl", report, printed);
    const std::string text = printed.str();
    fuzz_check(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == report.findings.size() + 1,
               "check prints one line per finding and a summary");
    fuzz_check(status == (report.findings.empty() ? 0 : 1), "check's status says whether it found something");

    if (report.findings.empty()) {
        const auto atl = atlas::TAtl::Load(description_url, -1);
        fuzz_check(atl != nullptr, "a description without findings loads");
        fuzz_check(static_cast<int>(atl->groups.size()) == report.groups, "the library sees the groups check counts");
        std::size_t slots = 0;
        for (const auto& [name, frames] : atl->groups) slots += frames->size();
        fuzz_check(slots == static_cast<std::size_t>(report.data_rows), "one frame slot per data row");
    }
    gfx::clear_embedded_files();
}

}  // namespace fuzz
