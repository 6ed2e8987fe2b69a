// The process clock counts from the process's start as the kernel records it, not from
// its first call: checked in a child process that waits before its first call.
#include "bench/measure_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

TEST(MeasureProcessTest, ClockCountsFromTheProcessStartNotTheFirstCall) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        double readings[2];
        readings[0] = bench::measure::ms_since_process_start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        readings[1] = bench::measure::ms_since_process_start();
        const bool sent = write(fds[1], readings, sizeof readings) == static_cast<ssize_t>(sizeof readings);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    double readings[2] = {};
    const ssize_t got = read(fds[0], readings, sizeof readings);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof readings));

    // The kernel records start times in clock ticks (10 ms at the usual 100 a second):
    // allow one tick below, and a generous margin above for a loaded machine.
    EXPECT_GE(readings[0], 300.0 - 10.0) << "the 300 ms before the first call count";
    EXPECT_LT(readings[0], 300.0 + 5000.0) << "counted from this process's start, not the machine's";
    EXPECT_GE(readings[1] - readings[0], 100.0);
}

}  // namespace
