// Reading mirdlek.log back: the runs' headers and the question and reply
// entries, as the program and the browser edition write them. The entries'
// bytes are compared with what ConversationLog makes of a text, so the
// reader never holds a second copy of the format.
//
// A log is read as a stream, one entry at a time: what the reader holds is
// one entry, never the file. What a real log may hold besides whole entries:
//   - an entry cut short at the end of the file (a run killed, a full disk);
//   - a run's header glued to the end of an entry cut short, when a run
//     appended to a log whose last write had failed, or on a line of its own
//     right after such an entry;
//   - replies that span lines and hold empty lines of their own.
// Anything else (no header first, a line where an entry must begin, a bare
// line feed, a raw control byte) is not a mirdlek log: one LogFormatError.
#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/clock.h"

namespace mirdlek {

struct LogEntry {
  enum class Kind { Header, Question, Reply };
  Kind kind = Kind::Header;
  int line = 0;       // the file line it begins on
  bool cut = false;   // cut short: the file ended, or a header followed, before its end
  std::string bytes;  // the entry exactly as stored, line ends and caret notation included
  std::string text;   // Question, Reply: its text as stored, each CR LF read back as "\n"
  Date date;          // Header: the run's start
  ClockTime time;     //   (hour and minute)
};

class LogFormatError : public std::runtime_error {
 public:
  LogFormatError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

class LogReader {
 public:
  explicit LogReader(std::istream& in) : in_(in) {}

  // The next entry in file order, or none at the end of the log. Throws
  // LogFormatError at the first line that no mirdlek log holds there.
  std::optional<LogEntry> next();

  // The longest line and the longest entry the reader takes: many times the
  // longest the program writes (a reply is cut at 499 characters), so that a
  // foreign file cannot make the reader hold more.
  static constexpr size_t kLongestLine = 8192;
  static constexpr size_t kLongestEntry = 16384;

 private:
  struct Line {
    std::string text;  // without its CR LF
    int number = 0;
    bool ended = false;  // it ended in CR LF; only the last line of a cut log does not
  };

  const Line* peek(size_t index = 0);
  Line take();
  bool header_begins();
  bool entry_begins(const Line& line) const;
  void split_glued_header();
  [[noreturn]] void fail(int line, const std::string& what) const;
  LogEntry read_header();
  LogEntry read_question();
  LogEntry read_reply();
  bool read_line();

  std::istream& in_;
  int line_number_ = 0;
  std::deque<Line> ahead_;  // lines read but not yet taken: a header is told by two
  bool seen_header_ = false;
};

// A log opened for reading: a regular file, opened without blocking so that
// a FIFO with no writer is refused at once, read through a buffer of its own.
class LogInput : public std::streambuf {
 public:
  LogInput() = default;
  ~LogInput() override;
  LogInput(const LogInput&) = delete;
  LogInput& operator=(const LogInput&) = delete;
  // False with `error` set when it cannot be opened or is not a regular file.
  bool open(const std::string& path, std::string& error);
  // The errno of a read that failed, which ended the file early; 0 if none.
  int read_error() const { return read_error_; }

 protected:
  int_type underflow() override;

 private:
  int fd_ = -1;
  int read_error_ = 0;
  char buffer_[65536];
};

// What begins a reply entry: the consultant's name in capitals and "> ".
const std::string& logged_reply_prefix();
// A text as an entry's `text` holds it once logged: stored as the log
// stores it (caret notation), each CR LF read back as a line feed. The log
// stores a text character by character, so the logged form of two texts
// one after the other is their logged forms one after the other.
std::string logged_text_of(std::string_view text);

}  // namespace mirdlek
