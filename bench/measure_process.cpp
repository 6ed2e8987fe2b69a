/*
 * Measures the age of the process and draws a one-line status display on the terminal; the two
 * parts share no state. The age is the difference between the kernel's boot-based clock and the
 * start time read from the process's own stat record, with a steady clock as fallback when any
 * step of that fails. The display decides once, when constructed, whether standard error is a
 * terminal, and from then on either writes control sequences to it or does nothing.
 */
#include "bench/measure_process.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bench::measure {

// Reads the record anew on each call and keeps no result, so the cost of opening and parsing it
// falls inside whatever interval the caller is timing.
double ms_since_process_start() {
    // Set once, on the first call, before the file is touched and even if the kernel route then
    // succeeds, so that a later call that has to fall back still counts from the first one.
    static const auto first_call = std::chrono::steady_clock::now();
    // A failed open is not tested here: it leaves the text empty, the search for ')' finds
    // nothing, and the fallback is taken.
    std::ifstream stat("/proc/self/stat");
    // Reads everything rather than one line, since a command name may itself contain a newline.
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold spaces and parentheses: fields are counted
    // from the last ')'. Field 22 is the start time in clock ticks since boot.
    const auto paren = text.rfind(')');
    // CLOCK_BOOTTIME includes time spent suspended, as the kernel's start time does; with
    // CLOCK_MONOTONIC, a machine that had slept would give results too small, even negative.
    timespec now{};
    const long ticks = sysconf(_SC_CLK_TCK);
    // The ticks test also guards the division below, as sysconf returns -1 on failure.
    if (paren != std::string::npos && ticks > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        // Starting just past the ')' makes the first word read field 3, the process state.
        std::istringstream fields(text.substr(paren + 1));
        std::string field;
        // Field 22 is thus the 20th word read. A record that ends sooner stops the loop and drops
        // through to the fallback.
        for (int i = 3; i <= 22 && fields >> field; ++i)
            if (i == 22) {
                // With 100 ticks per second, a field of 12345 means a start 123.45 s after boot;
                // at a present boot time of 124.00 s the result is 550 ms. The start is known only
                // to a whole tick, here 10 ms, however fine the clock reading is.
                const double started_s = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
                return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started_s) * 1000.0;
            }
    }
    // On the first call this is close to zero, as only the failed attempt above has elapsed.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_call).count();
}

// isatty returns 1 for a terminal and 0 otherwise. The answer is kept, so redirecting standard
// error later does not change it.
Progress::Progress() : on_(isatty(STDERR_FILENO) == 1) {}

// The text should fit on one terminal row and hold no newline: the next show or clear erases only
// the row the cursor is on.
void Progress::show(const std::string& text) const {
    // The carriage return moves to column 0 and ESC[K erases to the end of the row, so a shorter
    // text leaves no tail of a longer one. Standard error is unbuffered, so the line appears
    // without a newline or flush.
    if (on_) std::fprintf(stderr, "\r\033[K%s", text.c_str());
}

// Leaves the cursor at column 0 of the emptied row, where a result line printed to the same
// terminal then begins.
void Progress::clear() const {
    if (on_) std::fprintf(stderr, "\r\033[K");
}

}  // namespace bench::measure
