// Standard output that cannot be written. A program whose results are lost
// (a full disk, a closed descriptor) says so on standard error and ends with
// a non-zero status instead of running on and exiting 0. A pipe whose reader
// has gone ends the program quietly, as command-line tools end: by SIGPIPE
// where that signal has its default action, otherwise by the quiet failure
// reported here.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace brine {

// The report of a failed write of standard output with error number `error`:
// "<program>: cannot write standard output: <reason>" and a line end, or
// nothing when the reader of a pipe has gone (EPIPE).
std::string write_failure_report(std::string_view program, int error);

// Flushes `out` and returns true if everything written to it has been
// written. Otherwise writes the write_failure_report to `err` and returns
// false.
bool flush_output(std::ostream& out, std::string_view program, std::ostream& err);

// The same for a C stream; the report goes to standard error.
bool flush_output(std::FILE* out, std::string_view program);

}  // namespace brine
