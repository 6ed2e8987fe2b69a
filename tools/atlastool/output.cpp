#include "tools/atlastool/output.h"

#include "tools/atlastool/tool_error.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace atlastool {
namespace {

void remove_all(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
        std::error_code ignored;
        std::filesystem::remove(p, ignored);
    }
}

}  // namespace

void write_files(const std::vector<OutputFile>& files) {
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
        std::filesystem::rename(temporaries[i], files[i].path, error);
        if (error) {
            remove_all(temporaries);
            throw ToolError(files[i].path + ": cannot write the file (" + error.message() + ")");
        }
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
