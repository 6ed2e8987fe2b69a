// The configuration tables hold together, and --only selects what it names and nothing
// that merely shares a prefix.
#include "bench/measure_configs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace bench::measure;

TEST(MeasureConfigsTest, NamesAreUniqueAndEveryRatioNamesTwoConfigurations) {
    std::set<std::string> names;
    // One set takes the names of both tables, so a repeat fails whether it is within a table or
    // across the two; insert reports it by returning false in second.
    for (const Config& c : configs) EXPECT_TRUE(names.insert(c.name).second) << c.name;
    for (const StressConfig& s : stress_configs) EXPECT_TRUE(names.insert(s.name).second) << s.name;
    // Looking a name up must lead back to its own row. The std::string on one side makes this a
    // comparison of characters rather than of addresses.
    for (const Config& c : configs) EXPECT_EQ(configs[config_index(c.name)].name, std::string(c.name));
    // The harness indexes its results with these: -1 would read outside them.
    for (const Ratio& r : ratios) {
        EXPECT_GE(config_index(r.x), 0) << r.x;
        EXPECT_GE(config_index(r.y), 0) << r.y;
    }
    // The lookup matches whole names from configs: a stress name, an empty string and a bare
    // prefix such as "atlas_" each give -1.
    EXPECT_EQ(config_index("stress"), -1) << "the stress pair is measured apart";
    EXPECT_EQ(config_index(""), -1);
    EXPECT_EQ(config_index("atlas_"), -1);
}

// A known name is a back-end label alone or label:configuration, matched whole and with its case:
// "open", "opengl " and "opengl:Atlas" are refused, and so is a colon with nothing on one side of
// it.
TEST(MeasureConfigsTest, OnlyNamesBackEndsAndTheirConfigurations) {
    const struct {
        const char* only;
        bool known;
    } cases[] = {
        {"opengl", true},
        {"sdl_renderer", true},
        {"opengl:atlas", true},
        {"sdl_renderer:reference", true},
        {"opengl:stress", true},
        {"sdl_renderer:stress_quads", true},
        {"", false},
        {"opengl:", false},
        {":atlas", false},
        {"vulkan", false},
        {"vulkan:atlas", false},
        {"open", false},
        {"opengl ", false},
        {"opengl:Atlas", false},
        {"opengl:atlas:x", false},
        {"opengl:atlas_", false},
        {"opengl:floor_gl", true},
        {"opengl:floor_sdl", false},
        {"sdl_renderer:floor_sdl", true},
        {"sdl_renderer:floor_gl", false},
    };
    for (const auto& c : cases) EXPECT_EQ(names_known_configuration(c.only), c.known) << "'" << c.only << "'";
    // Every configuration in the tables can be named on the back-ends it runs on, and
    // only there (a floor belongs to one back-end).
    for (const std::int32_t directX : {0, 1}) {
        const char* backend = backend_label(directX);
        // The expected value comes from runs_on, not from a list kept here, so a row added to the
        // tables is checked on both back-ends without a new case.
        for (const Config& c : configs)
            EXPECT_EQ(names_known_configuration(std::string(backend) + ":" + c.name), runs_on(c, directX))
                << backend << ":" << c.name;
        for (const StressConfig& s : stress_configs)
            EXPECT_EQ(names_known_configuration(std::string(backend) + ":" + s.name), runs_on(s, directX))
                << backend << ":" << s.name;
    }
}

// An empty string selects everything here, although names_known_configuration refuses it, so the
// two must not be swapped for each other. The atlas and atlas_quads rows try the shared prefix in
// both directions, and "sdl" shows that a back-end label is not matched by its beginning either.
TEST(MeasureConfigsTest, OnlySelectsExactlyWhatItNames) {
    const struct {
        const char* only;
        const char* backend;
        const char* path;
        bool selected;
    } cases[] = {
        {"", "opengl", "atlas", true},
        {"", "sdl_renderer", "stress", true},
        {"opengl", "opengl", "reference", true},
        {"opengl", "opengl", "stress_quads", true},
        {"opengl", "sdl_renderer", "atlas", false},
        {"opengl:atlas", "opengl", "atlas", true},
        {"opengl:atlas", "opengl", "atlas_quads", false},
        {"opengl:atlas_quads", "opengl", "atlas", false},
        {"opengl:atlas", "sdl_renderer", "atlas", false},
        {"opengl:stress", "opengl", "stress_quads", false},
        {"sdl_renderer:stress_quads", "sdl_renderer", "stress_quads", true},
        {"sdl_renderer", "opengl", "atlas", false},
        {"sdl", "sdl_renderer", "atlas", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selected(c.only, c.backend, c.path), c.selected)
            << "--only '" << c.only << "' for " << c.backend << ":" << c.path;
}

}  // namespace
