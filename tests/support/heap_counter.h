// Bytes held through the global operator new. heap_counter.cpp replaces operator new and
// delete for the whole executable it is linked into (as one of its sources, so that the
// replacement is always linked): every container and string of the library, the
// benchmark and the standard library goes through them; C allocations (libpng, the GL
// driver) do not.
#pragma once

#include <cstddef>

namespace testing_support {

// Bytes held now.
std::size_t heap_bytes_held();

// The most bytes held at once while it lives, beyond those already held when it was made.
class HeapWatch {
public:
    HeapWatch();
    std::size_t peak() const;

private:
    std::size_t base_;
};

}  // namespace testing_support
