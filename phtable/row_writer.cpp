#include "row_writer.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brine::phtable {
namespace {

// Waits until `fd` takes more output (a non-blocking descriptor that is full).
void wait_writable(int fd) {
  pollfd p = {fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

RowWriter::RowWriter(int fd) : fd_(fd) {
  struct stat st = {};
  regular_file_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

WriteOutcome RowWriter::write(std::string_view text, std::span<const std::size_t> ends) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_writable(fd_);
      continue;
    }
    WriteOutcome outcome;
    outcome.error = n < 0 ? errno : ENOSPC;  // a write of nothing: no room
    if (regular_file_ && sent > 0) {
      // The offset is just past the bytes written; those past the last row
      // written whole go.
      const auto whole = std::upper_bound(ends.begin(), ends.end(), sent);
      const std::size_t keep = whole == ends.begin() ? 0 : *(whole - 1);
      const off_t end = lseek(fd_, 0, SEEK_CUR);
      const off_t cut = end - static_cast<off_t>(sent - keep);
      if (end < 0 || ftruncate(fd_, cut) != 0 || lseek(fd_, cut, SEEK_SET) < 0) {
        outcome.cut_error = errno;
      }
    }
    return outcome;
  }
  return {};
}

}  // namespace brine::phtable
