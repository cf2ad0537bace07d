// Stopping a run from the outside: SIGINT (Ctrl-C) and SIGTERM. The first
// asks the run to stop after writing the rows that are done; a second ends
// the process at once, by its default action, even where a write to a pipe
// whose reader has stopped reading holds the run.
#pragma once

namespace brine::phtable {

// Installs the handlers of SIGINT and SIGTERM, except of a signal that was
// ignored when the program started (as for a command run in the background),
// which stays ignored. The handlers only record the signal.
void catch_stop_signals();

// The first SIGINT or SIGTERM caught, or 0.
int stop_signal();

}  // namespace brine::phtable
