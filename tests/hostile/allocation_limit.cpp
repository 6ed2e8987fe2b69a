// Linked into the hostile-input executables: under AddressSanitizer a single
// allocation above 512 MiB is an error there, as it is for the fuzzers
// (-malloc_limit_mb in scripts/fuzz). It catches what the counting operator new of
// hostile_input_test cannot see: libpng allocating with malloc whatever a chunk header
// claims. ASAN_OPTIONS from the environment still apply on top.
#if defined(__SANITIZE_ADDRESS__)
#define ATLAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ATLAS_ASAN 1
#endif
#endif

#ifdef ATLAS_ASAN
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512"; }
#endif
