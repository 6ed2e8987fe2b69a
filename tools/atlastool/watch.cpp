#include "tools/atlastool/watch.h"

#include "tools/atlastool/repack_request.h"
#include "tools/atlastool/tool_error.h"

#include "atlimage/atl_format.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace atlastool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto poll_interval = std::chrono::milliseconds(200);
// With notifications: a change counts once no other has come for this long, so that
// the files of one save (a picture and its folder's atlas.json, an editor's temporary
// renamed over the picture) make one pack. Events come when a writer closes the file
// or renames it into place, so the file is whole by then; a picture read half-saved
// fails its pack and the next event packs it again.
constexpr auto quiet_interval = std::chrono::milliseconds(15);

bool watched_file(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png" || extension == ".json";
}

void pack_saying_why(std::ostream& out, const std::function<void()>& pack) {
    try {
        pack();
    } catch (const ToolError& error) {
        out << "pack failed: " << atlas::format::escaped(error.what()) << "\n";
    }
    out.flush();
}

// Polling: what the inputs look like now, every input and in a folder (sub-folders
// included) every PNG and JSON file. Its cost grows with the files; the fall-back only.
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

std::vector<Seen> fingerprint(const std::vector<SheetInput>& inputs) {
    std::vector<Seen> all;
    for (const SheetInput& input : inputs) {
        all.push_back(look_at(input.path));
        std::error_code error;
        if (!fs::is_directory(input.path, error)) continue;
        std::vector<Seen> inside;
        for (fs::recursive_directory_iterator it(input.path, error), end; !error && it != end; it.increment(error))
            if (watched_file(it->path())) inside.push_back(look_at(it->path()));
        std::sort(inside.begin(), inside.end(), [](const Seen& a, const Seen& b) { return a.path < b.path; });
        all.insert(all.end(), inside.begin(), inside.end());
    }
    return all;
}

// Waits for a settled change by polling; false when the time ran out first.
bool poll_for_change(const std::vector<SheetInput>& inputs, std::vector<Seen>& packed,
                     const std::function<bool()>& time_left) {
    while (time_left()) {
        std::this_thread::sleep_for(poll_interval);
        if (repack_requested()) return true;
        std::vector<Seen> now = fingerprint(inputs);
        if (now == packed) continue;
        std::this_thread::sleep_for(poll_interval);
        std::vector<Seen> settled = fingerprint(inputs);
        if (settled != now) continue;
        packed = std::move(settled);
        return true;
    }
    return false;
}

#ifdef __linux__
// Change notifications from the kernel: one watch on every input folder and its
// sub-folders, and on the folder of every input file (counting events of that file
// alone). Waiting costs nothing however many files there are.
class Notifications {
public:
    ~Notifications() {
        if (fd_ >= 0) ::close(fd_);
    }

    // False when notifications cannot be had (then polling stands in).
    bool start(const std::vector<SheetInput>& inputs) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        return watch_all(inputs);
    }

    // Adds watches for folders made since (watching one twice changes nothing).
    bool watch_all(const std::vector<SheetInput>& inputs) {
        for (const SheetInput& input : inputs) {
            std::error_code error;
            if (!fs::is_directory(input.path, error)) {
                const fs::path file(input.path);
                const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
                if (!add(folder, file.filename().string())) return false;
                continue;
            }
            if (!add(input.path, {})) return false;
            for (fs::recursive_directory_iterator it(input.path, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error))
                if (it->is_directory(error) && !add(it->path(), {})) return false;
        }
        return true;
    }

    // Waits until a relevant change has settled; false when the time ran out first.
    bool wait(const std::function<bool()>& time_left) {
        while (time_left()) {
            if (repack_requested()) return true;
            if (!read_for(std::chrono::milliseconds(200))) continue;
            while (read_for(quiet_interval)) {
            }
            return true;
        }
        return false;
    }

private:
    bool add(const fs::path& folder, const std::string& only) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                               IN_DELETE_SELF | IN_MOVE_SELF);
        if (wd < 0) return false;
        auto& names = only_[wd];
        if (only.empty())
            whole_.insert(wd);
        else
            names.insert(only);
        return true;
    }

    // Reads the events that come within `timeout`; true when one of them matters.
    bool read_for(std::chrono::milliseconds timeout) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
        alignas(inotify_event) char buffer[16384];
        bool relevant = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                relevant = relevant || matters(*event);
            }
        }
        return relevant;
    }

    bool matters(const inotify_event& event) const {
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0) return true;
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        if (whole_.count(event.wd) != 0) return (event.mask & IN_ISDIR) != 0 || watched_file(name);
        const auto found = only_.find(event.wd);
        return found != only_.end() && found->second.count(name) != 0;
    }

    int fd_ = -1;
    std::set<int> whole_;                                    // folders whose every picture counts
    std::unordered_map<int, std::set<std::string>> only_;    // folders of input files: those names
};
#endif

}  // namespace

void watch_inputs(const std::vector<SheetInput>& inputs, double seconds, std::ostream& out,
                  const std::function<void()>& pack) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const std::function<bool()> time_left = [&] { return seconds <= 0 || Clock::now() < end; };
#ifdef __linux__
    Notifications notifications;
    if (notifications.start(inputs)) {
        pack_saying_why(out, pack);
        out << "watching " << inputs.size() << (inputs.size() == 1 ? " input" : " inputs")
            << " for changes; interrupt (Ctrl-C) to stop\n";
        out.flush();
        while (notifications.wait(time_left)) {
            pack_saying_why(out, pack);
            notifications.watch_all(inputs);
        }
        return;
    }
#endif
    std::vector<Seen> packed = fingerprint(inputs);
    pack_saying_why(out, pack);
    out << "watching " << inputs.size() << (inputs.size() == 1 ? " input" : " inputs")
        << " for changes (polling); interrupt (Ctrl-C) to stop\n";
    out.flush();
    while (poll_for_change(inputs, packed, time_left)) pack_saying_why(out, pack);
}

}  // namespace atlastool
