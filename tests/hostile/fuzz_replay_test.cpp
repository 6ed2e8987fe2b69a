// Replays the fuzz targets' seed corpora and every input that once broke a target
// (tests/fuzz/corpus/<target>, tests/fuzz/regressions/<target>) through the targets'
// own bodies, so that every build, not only the fuzzing one, runs them with the
// targets' checks, every costly one on every input. A failing input aborts; the name
// printed last is the culprit.
#include "tests/fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file() && item.path().filename().string().front() != '.') files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Target {
    const char* name;
    void (*run)(const std::uint8_t*, std::size_t);
};

TEST(FuzzReplay, CorporaAndRegressionsPassTheTargets) {
    const fs::path root = FUZZ_INPUTS_DIR;
    fuzz::set_every_check(true);
    for (const Target target : {Target{"atl", fuzz::run_atl_input}, Target{"png", fuzz::run_png_input},
                                Target{"atlastool_args", fuzz::run_atlastool_args_input},
                                Target{"atlastool_check", fuzz::run_atlastool_check_input},
                                Target{"page_index", fuzz::run_page_index_input},
                                Target{"json_atlas", fuzz::run_json_atlas_input}}) {
        SCOPED_TRACE(target.name);
        const auto corpus = inputs_in(root / "corpus" / target.name);
        EXPECT_FALSE(corpus.empty()) << "no seed corpus under " << (root / "corpus" / target.name);
        auto all = corpus;
        const auto regressions = inputs_in(root / "regressions" / target.name);
        all.insert(all.end(), regressions.begin(), regressions.end());
        for (const fs::path& input : all) {
            std::printf("replaying %s\n", input.string().c_str());
            std::fflush(stdout);
            const auto bytes = read_bytes(input);
            target.run(bytes.data(), bytes.size());
        }
    }
}

}  // namespace
