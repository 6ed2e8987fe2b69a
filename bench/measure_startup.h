// Start-up against its floor: new processes of this program, ours and a plain one in
// turns, and the two child processes' own entry points.
#pragma once

namespace bench::measure {

// The child process `--startup-self`: the benchmark's StartUp and first frame,
// presented; prints its phases on one line.
int startup_self();
// The child process `--startup-floor`: the plain program's window, cleared and presented.
int startup_floor_child();

struct StartupFigures {
    double ms = 0.0, floor_ms = 0.0;
    double cpu_ms = 0.0, floor_cpu_ms = 0.0;  // the processes' CPU time up to the present
    double before_main_ms = 0.0, start_up_ms = 0.0, first_frame_ms = 0.0;
    double over_floor_ms = 0.0;  // the median of the rounds' own differences
    int rounds = 0;
    bool empty() const { return rounds == 0; }
};

// Medians over 15 rounds; empty when the children cannot be run.
StartupFigures measure_startup();

}  // namespace bench::measure
