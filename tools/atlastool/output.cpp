#include "tools/atlastool/output.h"

#include "tools/atlastool/tool_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atlastool {
namespace {

namespace fs = std::filesystem;

std::string os_message(int code) { return std::strerror(code); }

// Every temporary beside `path` is named "<folder>/.<name>.<pid>.<12 hex digits>.part":
// hidden, findable by the output's name, and telling by the writer's process id whether
// it is still being written.
std::string temporary_prefix(const std::string& path, long pid) {
    const fs::path file(path);
    return (file.parent_path() / ("." + file.filename().string() + "." + std::to_string(pid) + ".")).string();
}

// Opens a new temporary beside `near` that did not exist before: O_EXCL refuses any
// name already taken (a planted link included) and O_NOFOLLOW refuses a link even where
// O_EXCL would not. Returns the descriptor and sets `made`, or -1 with errno set.
int open_exclusive(const std::string& near, std::string& made) {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string prefix = temporary_prefix(near, ::getpid());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%012llx.part", static_cast<unsigned long long>(random() & 0xFFFF'FFFF'FFFFull));
        made = prefix + suffix;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporaries a killed run left beside `path`: those whose writer no longer
// runs. Names that only look alike (no number, other digits) are left alone.
void remove_stale_temporaries(const std::string& path) {
    const fs::path file(path);
    const std::string start = "." + file.filename().string() + ".";
    std::error_code error;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(start) || !name.ends_with(".part")) continue;
        char* after = nullptr;
        const long pid = std::strtol(name.c_str() + start.size(), &after, 10);
        const std::string_view rest(after);
        const bool ours = pid > 0 && rest.size() == 18 && rest[0] == '.' &&
                          rest.find_first_not_of("0123456789abcdef", 1) == 13;
        if (ours && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `bytes` into a new exclusive temporary beside `path`; throws ToolError naming
// `path` when it cannot, leaving no temporary behind.
std::string write_temporary(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary;
    const int fd = open_exclusive(path, temporary);
    if (fd < 0) throw ToolError(path + ": cannot make a temporary file beside it (" + os_message(errno) + ")");
    const bool written = write_all(fd, bytes);
    const int write_errno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        throw ToolError(path + ": cannot write the file (" + os_message(written ? errno : write_errno) + ")");
    }
    return temporary;
}

// Keeps the file now at `path` under a second name (a hard link, so that the old file
// survives being replaced), or returns "" when there is none (or a folder stands there). Throws ToolError when an
// old file cannot be kept: replacing it could then not be undone.
std::string keep_old(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
    if (S_ISDIR(st.st_mode)) return {};  // nothing to keep: no rename replaces a folder
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string kept;
        const int fd = open_exclusive(path, kept);  // reserves a fresh name
        if (fd < 0) break;
        ::close(fd);
        ::unlink(kept.c_str());
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno == ENOENT) return {};
        if (errno != EEXIST) break;
    }
    throw ToolError(path + ": cannot keep the old file while it is replaced (" + os_message(errno) + ")");
}

void remove_all(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        if (!p.empty()) ::unlink(p.c_str());
}

// Puts files[0..done) back as they were: an old file kept returns, a new one goes.
void undo(const std::vector<OutputFile>& files, const std::vector<std::string>& kept, std::size_t done) {
    for (std::size_t i = 0; i < done; ++i) {
        if (kept[i].empty())
            ::unlink(files[i].path.c_str());
        else
            ::rename(kept[i].c_str(), files[i].path.c_str());
    }
}

// Removes folders made by make_parent_folders, innermost first; only empty ones go.
void remove_folders(const std::vector<fs::path>& made) {
    std::error_code ignored;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);
}

// Creates the missing folders above `path` and appends them to `made`, outermost
// first. Throws ToolError naming the output when a folder cannot be made (a file in
// the way, no permission).
void make_parent_folders(const std::string& path, std::vector<fs::path>& made) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path p = fs::path(path).parent_path(); !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    for (const auto& folder : missing) {
        error.clear();
        if (!fs::create_directory(folder, error) || error)
            throw ToolError(path + ": cannot make the folder " + folder.string() +
                            (error ? " (" + error.message() + ")" : std::string()));
        made.push_back(folder);
    }
}

void write_into_folders(const std::vector<OutputFile>& files) {
    for (const auto& file : files) remove_stale_temporaries(file.path);
    std::vector<std::string> temporaries;
    std::vector<std::string> kept;
    try {
        for (const auto& file : files) temporaries.push_back(write_temporary(file.path, file.bytes));
        for (const auto& file : files) kept.push_back(keep_old(file.path));
    } catch (const ToolError&) {
        remove_all(temporaries);
        remove_all(kept);
        throw;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            const int code = errno;
            undo(files, kept, i);
            remove_all(temporaries);
            remove_all(kept);
            throw ToolError(files[i].path + ": cannot write the file (" + os_message(code) +
                            "); the files before it are as they were");
        }
        temporaries[i].clear();
    }
    remove_all(kept);
}

}  // namespace

void write_files(const std::vector<OutputFile>& files) {
    std::vector<fs::path> made;
    try {
        for (const auto& file : files) make_parent_folders(file.path, made);
        write_into_folders(files);
    } catch (const ToolError&) {
        remove_folders(made);
        throw;
    }
}

std::string output_base(const std::string& output_option) {
    for (const char* extension : {".atl", ".png"}) {
        const std::string ext = extension;
        if (output_option.size() > ext.size() && output_option.ends_with(ext))
            return output_option.substr(0, output_option.size() - ext.size());
    }
    return output_option;
}

std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace atlastool
