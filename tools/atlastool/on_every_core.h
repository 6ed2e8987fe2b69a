// Runs independent pieces of work on the machine's cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace atlastool {

// Calls work(i) once for every i in [0, count), on up to as many threads as the
// machine has cores (this one among them), and returns when all are done. The calls
// must not depend on one another's order; the first exception one throws is thrown
// here once all threads have stopped, and the pieces not yet started are skipped.
template <class Work>
void on_every_core(std::size_t count, Work&& work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t threads = std::min<std::size_t>(std::thread::hardware_concurrency(), count);
        try {
            for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and this one do it all.
        }
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace atlastool
