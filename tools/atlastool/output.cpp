#include "tools/atlastool/output.h"

#include "tools/atlastool/tool_error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace atlastool {
namespace {

namespace fs = std::filesystem;

void remove_all(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
        std::error_code ignored;
        fs::remove(p, ignored);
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
    std::vector<std::string> temporaries;
    for (const auto& file : files) {
        const std::string temporary = file.path + ".part";
        temporaries.push_back(temporary);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        if (!out) {
            remove_all(temporaries);
            throw ToolError(file.path + ": cannot write the file");
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        fs::rename(temporaries[i], files[i].path, error);
        if (error) {
            remove_all(temporaries);
            throw ToolError(files[i].path + ": cannot write the file (" + error.message() + ")");
        }
    }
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
