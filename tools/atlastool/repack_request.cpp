#include "tools/atlastool/repack_request.h"

#include <atomic>
#include <csignal>
#include <thread>

#ifdef __unix__
#include <unistd.h>
#endif

namespace atlastool {
namespace {

// Set from a signal handler: a lock-free atomic is the one shared state that may be.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef SIGUSR1
extern "C" void on_repack_signal(int) { requested.store(true); }
#endif

#ifdef __unix__
// Every line typed at the terminal is a request. The thread blocks in read() for the
// rest of the process's life, which ends it; nothing waits for it.
void read_terminal_lines() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return;  // the terminal closed
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] == '\n') requested.store(true);
    }
}
#endif

}  // namespace

void listen_for_repack_requests(std::ostream& out) {
    static std::atomic<bool> listening{false};
    if (listening.exchange(true)) return;
    bool terminal = false;
#ifdef __unix__
    terminal = ::isatty(STDIN_FILENO) != 0;
    if (terminal) std::thread(read_terminal_lines).detach();
#endif
#ifdef SIGUSR1
    struct sigaction action {};
    action.sa_handler = on_repack_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);  // no SA_RESTART: a wait in poll() ends at once
    out << (terminal ? "press Enter, or send SIGUSR1," : "send SIGUSR1") << " to place every picture anew\n";
#else
    if (terminal) out << "press Enter to place every picture anew\n";
#endif
}

bool repack_requested() { return requested.load(); }

bool take_repack_request() { return requested.exchange(false); }

}  // namespace atlastool
