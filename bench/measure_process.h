// What the measurement harness reads from its process and shows on its terminal: the
// time since the process started, and a one-line progress display.
//
// Linux only (/proc/self/stat, CLOCK_BOOTTIME, isatty); nothing here fails: without
// /proc the clock falls back to the time since its first call, and without a terminal
// on standard error the progress display stays silent.
#pragma once

#include <string>

namespace bench::measure {

// Milliseconds since the process started, from the kernel's record of its start (the
// time before main counts too); since the first call when that cannot be read, so the
// first call should come first thing in main.
double ms_since_process_start();

// One-line progress on standard error, only when that is a terminal: each show
// replaces the line, clear erases it (call it before printing a result line).
class Progress {
public:
    Progress();
    void show(const std::string& text) const;
    void clear() const;

private:
    bool on_;
};

}  // namespace bench::measure
