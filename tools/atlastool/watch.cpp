#include "tools/atlastool/watch.h"

#include "tools/atlastool/tool_error.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

namespace atlastool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto poll_interval = std::chrono::milliseconds(200);

struct Seen {
    std::string path;
    std::int64_t size = -1;  // -1: not there
    std::int64_t modified = 0;
    bool operator==(const Seen&) const = default;
};

Seen look_at(const fs::path& path) {
    Seen seen{path.string()};
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status)) return seen;
    const auto modified = fs::last_write_time(path, error);
    if (!error) seen.modified = modified.time_since_epoch().count();
    seen.size = fs::is_regular_file(status) ? static_cast<std::int64_t>(fs::file_size(path, error)) : 0;
    return seen;
}

bool watched_file(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png" || extension == ".json";
}

// What the inputs look like now: every input, and in a folder every PNG and JSON file.
std::vector<Seen> fingerprint(const std::vector<SheetInput>& inputs) {
    std::vector<Seen> all;
    for (const SheetInput& input : inputs) {
        all.push_back(look_at(input.path));
        std::error_code error;
        if (!fs::is_directory(input.path, error)) continue;
        std::vector<Seen> inside;
        for (const auto& entry : fs::directory_iterator(input.path, error))
            if (watched_file(entry.path())) inside.push_back(look_at(entry.path()));
        std::sort(inside.begin(), inside.end(), [](const Seen& a, const Seen& b) { return a.path < b.path; });
        all.insert(all.end(), inside.begin(), inside.end());
    }
    return all;
}

void pack_saying_why(std::ostream& out, const std::function<void()>& pack) {
    try {
        pack();
    } catch (const ToolError& error) {
        out << "pack failed: " << error.what() << "\n";
    }
    out.flush();
}

}  // namespace

void watch_inputs(const std::vector<SheetInput>& inputs, double seconds, std::ostream& out,
                  const std::function<void()>& pack) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto time_left = [&] { return seconds <= 0 || Clock::now() < end; };
    std::vector<Seen> packed = fingerprint(inputs);
    pack_saying_why(out, pack);
    out << "watching " << inputs.size() << (inputs.size() == 1 ? " input" : " inputs")
        << " for changes; interrupt (Ctrl-C) to stop\n";
    out.flush();
    while (time_left()) {
        std::this_thread::sleep_for(poll_interval);
        std::vector<Seen> now = fingerprint(inputs);
        if (now == packed) continue;
        // Settled: the same for one more poll, so a picture being saved is read whole.
        std::this_thread::sleep_for(poll_interval);
        std::vector<Seen> settled = fingerprint(inputs);
        if (settled != now) continue;
        packed = std::move(settled);
        pack_saying_why(out, pack);
    }
}

}  // namespace atlastool
