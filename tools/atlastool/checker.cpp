/*
 * Runs the library's check on one description and prints the outcome; check_description throws on
 * unreadable input, so the report it returns has counts and an image size that print_findings can
 * show.
 */
#include "tools/atlastool/checker.h"

#include "tools/atlastool/did_you_mean.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"
#include "atlimage/platform/stream.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace atlastool {

atlas::CheckReport check_description(const std::string& path) {
    // With an error code the folder test does not throw: a path that cannot be examined counts as
    // no folder and goes on to the library, whose error is then reported. Embedded names skip the
    // test, as they are not paths on disk.
    std::error_code ignored;
    if (!path.starts_with(gfx::embedded_url_prefix) && std::filesystem::is_directory(path, ignored))
        throw ToolError(path + ": is a folder, not a description");
    atlas::CheckReport report = atlas::check_description(path);
    if (!report.readable()) throw ToolError(message_with_guess(report.error));
    return report;
}

int print_findings(const std::string& path, const atlas::CheckReport& report, std::ostream& out) {
    const std::string file = atlas::format::escaped(path);
    for (const auto& finding : report.findings) out << file << ":" << finding.line << ": " << finding.message << "\n";
    if (report.findings.empty()) {
        out << file << ": no findings (" << report.data_rows << " entries in " << report.groups
            << (report.groups == 1 ? " group, " : " groups, ") << report.image_width << "x" << report.image_height
            << " image)\n";
        return 0;
    }
    out << file << ": " << report.findings.size() << (report.findings.size() == 1 ? " finding\n" : " findings\n");
    return 1;
}

}  // namespace atlastool
