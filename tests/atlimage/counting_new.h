// A global operator new that can count: linked into a test executable, it replaces the
// library's operator new and delete for the whole program.
#pragma once

namespace atl_test {

void start_counting_allocations();
long stop_counting_allocations();

// Number of allocations made through operator new while `work` runs.
template <typename Work>
long count_allocations(const Work& work) {
    start_counting_allocations();
    work();
    return stop_counting_allocations();
}

}  // namespace atl_test
