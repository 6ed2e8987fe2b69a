// Bodies of the fuzz targets, shared by the libFuzzer executables (atl_fuzzer.cpp,
// png_fuzzer.cpp, atlastool_args_fuzzer.cpp, atlastool_check_fuzzer.cpp,
// page_index_fuzzer.cpp, json_atlas_fuzzer.cpp) and by the replay test that runs the
// committed corpus and the regression inputs in every build
// (tests/hostile/fuzz_replay_test.cpp).
//
// Each body takes arbitrary bytes and must return without a crash, a sanitizer report,
// a leak or an unbounded allocation; they check the library's promises with
// fuzz_check(), which aborts, so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// An atlas description with its companion image, loaded with atlas::TAtl::Load and
// then drawn on a recording back-end. Input layout:
//   byte 0          options: bits 0-2 choose the companion PNG (atl_target.cpp lists
//                   them; one of them is "none", one takes it from the input's tail),
//                   bit 3 the frame kind (OpenGL or SDL-renderer frames), bit 4 the
//                   image font's midHandle, bit 5 fixed or proportional text;
//   bytes 1 and 2   with the "from the input" companion: the PNG's length, little
//                   endian, taken off the end of the input;
//   the rest        the description's bytes.
void run_atl_input(const std::uint8_t* data, std::size_t size);

// A PNG decoded by gfx::decode_png; the whole input is the file.
void run_png_input(const std::uint8_t* data, std::size_t size);

// atlastool's argument reading. Byte 0 bits 0-2 choose what reads the rest: 0 pack's
// arguments, 1 font's, 2 pack inputs PATH[:WxH][=NAME], 3 group names, 5 check's
// arguments, 6 preview's, 4 and 7 --chars ranges; the rest is the arguments, separated
// by NUL bytes.
void run_atlastool_args_input(const std::uint8_t* data, std::size_t size);

// `atlastool check` on a description. Byte 0 bits 0-1 choose the companion image
// (atlastool_check_target.cpp lists them); the rest is the description.
void run_atlastool_check_input(const std::uint8_t* data, std::size_t size);

// The page index of an atlas set, read by atlas::format::read_page_index. Byte 0 bit 0
// also loads it with atlas::TAtlSet::Load over a few pages registered as embedded files
// (page_index_target.cpp lists them); the rest is the index.
void run_page_index_input(const std::uint8_t* data, std::size_t size);

// atlastool's JSON atlas reader (json_atlas.h), then the import of what it accepted.
// Byte 0 gives the atlas picture's size (width 1 + 3 * its low 4 bits, height 1 + 3 *
// its high 4 bits); the rest is the JSON text.
void run_json_atlas_input(const std::uint8_t* data, std::size_t size);

// True when every expensive check runs on every input: the replays of the corpora and
// regression inputs switch it on (fuzz_replay_test, or ATLAS_FUZZ_EVERY_CHECK=1 in the
// environment of a fuzzer run on files). Off, the atl target runs its costliest checks
// for a share of the inputs chosen by their bytes, so that a replay of an input runs
// them whenever the fuzzing run did.
bool every_check();
void set_every_check(bool on);

// Aborts with `what` when `ok` is false (in every build type, unlike assert).
inline void fuzz_check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
