#include "stop.h"

#include <signal.h>

#include <atomic>

namespace brine::phtable {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

void restore_default(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Async-signal-safe: an atomic exchange, sigaction and raise.
extern "C" void on_stop_signal(int signal_number) {
  int none = 0;
  if (first_signal.compare_exchange_strong(none, signal_number)) {
    // From now on either signal takes its default action: it ends the process.
    for (const int s : kStopSignals) restore_default(s);
    return;
  }
  // A second signal that another thread caught before the first handler
  // restored the default actions: delivered again, blocked until this handler
  // returns.
  restore_default(signal_number);
  raise(signal_number);
}

}  // namespace

void catch_stop_signals() {
  for (const int s : kStopSignals) {
    struct sigaction old = {};
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes carry on: the run polls the flag.
    action.sa_flags = SA_RESTART;
    sigaction(s, &action, nullptr);
  }
}

int stop_signal() {
  return first_signal.load();
}

}  // namespace brine::phtable
