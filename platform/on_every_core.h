// Runs independent pieces of work on the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace gfx {

// The threads on_every_core uses for `count` pieces with at most `most` threads: as many
// as the machine has cores, no more than the pieces, and at least one.
inline std::size_t threads_for(std::size_t count, std::size_t most = std::numeric_limits<std::size_t>::max()) {
    return std::max<std::size_t>(std::min({std::size_t{std::thread::hardware_concurrency()}, count, most}), 1);
}

// Calls work(i, slot) once for every i in [0, count), on threads_for(count, most)
// threads (this one among them), and returns when all are done. `slot`, below that
// number of threads, is the calling thread's own, for what a thread keeps between its
// pieces. The calls must not depend on one another's order; the first exception one
// throws is thrown here once all threads have stopped, and the pieces not yet started
// are skipped.
template <class Work>
void on_every_core(std::size_t count, Work&& work, std::size_t most = std::numeric_limits<std::size_t>::max()) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto run = [&](std::size_t slot) {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i, slot);
            } catch (...) {
                const std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (std::size_t slot = 1; slot < threads_for(count, most); ++slot) helpers.emplace_back(run, slot);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and this one do it all.
        }
        run(0);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace gfx
