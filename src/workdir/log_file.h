// The conversation log as a file of the working folder, "mirdlek.log":
// only ever appended to, by one write per entry.
#pragma once

#include <string>
#include <string_view>

#include "conversation/log_sink.h"

namespace mirdlek {

class LogFile : public LogSink {
 public:
  explicit LogFile(std::string path) : path_(std::move(path)) {}
  ~LogFile() override { close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens the file for appending, creating it private when missing. False
  // when it cannot be used: it cannot be opened, or is not a regular file
  // of the user running the program with a single name (a symbolic link, a
  // second hard link, a FIFO, a device, a folder, another user's file).
  bool open() override;
  // Writes the bytes at the end of the file in one write, carrying on after
  // a short one. The first entry of a run written to a file that does not
  // end with a line end (a full disk cut its last entry) starts on a line
  // of its own: a line end goes before it, and the cut entry stays as it is.
  bool append(std::string_view bytes) override;
  void close() override;

 private:
  std::string path_;
  int fd_ = -1;                // the open file, -1 while closed
  bool end_cut_line_ = false;  // the file ends inside a line: end it first
};

}  // namespace mirdlek
