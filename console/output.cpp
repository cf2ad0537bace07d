#include "console/output.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

namespace brine {

std::string write_failure_report(std::string_view program, int error) {
  if (error == EPIPE) return {};
  std::string message(program);
  message += ": cannot write standard output";
  if (error != 0) {
    message += ": ";
    message += std::strerror(error);
  }
  message += '\n';
  return message;
}

bool flush_output(std::ostream& out, std::string_view program, std::ostream& err) {
  // The error number is that of the write that failed, in this flush or in
  // one of the writes since the last.
  out.flush();
  if (out) return true;
  err << write_failure_report(program, errno) << std::flush;
  return false;
}

bool flush_output(std::FILE* out, std::string_view program) {
  // A failed write before this call left its error number; a successful
  // flush does not change it.
  if (std::fflush(out) == 0 && !std::ferror(out)) return true;
  const std::string message = write_failure_report(program, errno);
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace brine
