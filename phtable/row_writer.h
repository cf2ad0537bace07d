// The table's output, written in whole rows: a reader of the output, or the
// file left when the output stops, never sees a row cut inside.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace brine::phtable {

// What became of a write: 0, or the error number of the write that failed;
// `cut_error` is the error number of cutting a regular file back to its last
// whole row, where that failed too.
struct WriteOutcome {
  int error = 0;
  int cut_error = 0;
};

class RowWriter {
 public:
  // Writes to the open descriptor `fd`.
  explicit RowWriter(int fd);

  // Writes `text`, the rows ending at the offsets `ends` (the last one is
  // text.size()), with write(2): a short write is followed by the rest, an
  // interrupted one is tried again, and a non-blocking descriptor is waited
  // for. Where a write fails and the output is a regular file, the file is
  // cut back to the end of the last row written whole and its offset set
  // there, so that it ends with a whole row.
  WriteOutcome write(std::string_view text, std::span<const std::size_t> ends);

 private:
  int fd_;
  bool regular_file_;
};

}  // namespace brine::phtable
