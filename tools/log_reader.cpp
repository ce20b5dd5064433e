#include "log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/ascii.h"
#include "conversation/log.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "kb/display.h"
#include "workdir/posix_io.h"

namespace mirdlek {

namespace {

// The pieces of the format, taken from the entries ConversationLog makes,
// so that reader and writer cannot drift apart.
struct LogFormat {
  std::string line_end;                  // CR LF
  std::string entry_end;                 // what ends every entry: two line ends
  std::string question_prefix;           // "Question> "
  std::string reply_prefix;              // "EXPERT> "
  std::vector<std::string> header_rows;  // the header of a sample run, row by row
  std::string stars;                     // the row that opens and closes a header
  std::string date_label;                // "DATE: "
  std::string time_label;                // "TIME: "

  LogFormat() {
    std::string question = ConversationLog::question_entry("");
    std::string reply = ConversationLog::reply_entry(in_capitals(kAgentName), "");
    entry_end = ConversationLog::question_entry("").substr(question.find('\r'));
    line_end = entry_end.substr(0, entry_end.size() / 2);
    question_prefix = question.substr(0, question.size() - entry_end.size());
    reply_prefix = reply.substr(0, reply.size() - entry_end.size());
    header_rows = rows_of(ConversationLog::header_entry(Date{2000, 1, 1}, ClockTime{}));
    stars = header_rows.front();
    date_label = header_rows[1].substr(0, header_rows[1].find('0'));
    time_label = header_rows[2].substr(0, header_rows[2].find('0'));
  }

  // The rows of a header, each without its line end, the empty last one included.
  std::vector<std::string> rows_of(const std::string& header) const {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = header.find(line_end, start)) != std::string::npos;
         start = end + line_end.size())
      rows.push_back(header.substr(start, end - start));
    return rows;
  }
};

const LogFormat& format() {
  static const LogFormat shared;
  return shared;
}

bool is_raw_control(unsigned char byte) {
  return (byte < ' ' && byte != '\r') || byte == 0x7f;
}

// The stored text of an entry as a person reads it: each CR LF a line feed.
std::string text_of(std::string_view stored) {
  std::string text;
  text.reserve(stored.size());
  const std::string& line_end = format().line_end;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored.compare(i, line_end.size(), line_end) == 0) {
      text += '\n';
      i += line_end.size() - 1;
    } else {
      text += stored[i];
    }
  }
  return text;
}

std::string shown(std::string_view line) {
  constexpr size_t kShown = 40;
  return quoted(line.substr(0, kShown)) + (line.size() > kShown ? "..." : "");
}

// A question as the cycle logs it: normalised, with the one blank appended.
bool is_logged_question(std::string_view question) {
  if (question.empty() || question.back() != ' ') return false;
  return understand_line(question.substr(0, question.size() - 1)).question_text == question;
}

}  // namespace

const std::string& logged_reply_prefix() {
  return format().reply_prefix;
}

std::string logged_text_of(std::string_view text) {
  std::string stored = ConversationLog::reply_entry("", text);
  const LogFormat& log = format();
  size_t lead = stored.find(' ') + 1;  // the prompt "> " of an empty name
  return text_of(
      std::string_view(stored).substr(lead, stored.size() - lead - log.entry_end.size()));
}

LogInput::~LogInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogInput::open(const std::string& path, std::string& error) {
  OpenedFile file = open_without_blocking(path, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    error = (file.opened ? "cannot read " : "cannot open ") + escape_text(path) + ": " +
            std::strerror(file.error);
    return false;
  }
  if (!S_ISREG(file.info.st_mode)) {
    ::close(file.fd);
    error = escape_text(path) + " is not a regular file";
    return false;
  }
  fd_ = file.fd;
  return true;
}

LogInput::int_type LogInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t got;
  do {
    got = ::read(fd_, buffer_, sizeof buffer_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) read_error_ = errno;
  if (got <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(*gptr());
}

void LogReader::fail(int line, const std::string& what) const {
  throw LogFormatError(line, what);
}

// Reads one line into the lines ahead; false at the end of the file.
bool LogReader::read_line() {
  static thread_local std::vector<char> buffer(kLongestLine + 2);
  in_.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  std::streamsize got = in_.gcount();
  bool delimited = !in_.eof() && !in_.fail();
  if (in_.fail() && !in_.eof() && got == static_cast<std::streamsize>(buffer.size()) - 1)
    fail(line_number_ + 1, "the line is longer than any line mirdlek writes to its log (" +
                               std::to_string(kLongestLine) + " bytes at most)");
  if (got == 0 && !delimited) return false;
  Line line;
  line.number = ++line_number_;
  line.text.assign(buffer.data(), static_cast<size_t>(got) - (delimited ? 1 : 0));
  if (delimited) {
    if (line.text.empty() || line.text.back() != '\r')
      fail(line.number,
           "the line ends in a bare line feed; mirdlek ends every line of its log with a "
           "carriage return and a line feed (was the file converted?)");
    line.text.pop_back();
    line.ended = true;
  }
  for (char c : line.text)
    if (is_raw_control(static_cast<unsigned char>(c)))
      fail(line.number, "a raw control byte " + escape_text(std::string(1, c)) +
                            "; mirdlek writes those in its log in caret notation (^[)");
  ahead_.push_back(std::move(line));
  return true;
}

const LogReader::Line* LogReader::peek(size_t index) {
  while (ahead_.size() <= index)
    if (!read_line()) return nullptr;
  return &ahead_[index];
}

LogReader::Line LogReader::take() {
  peek();
  Line line = std::move(ahead_.front());
  ahead_.pop_front();
  return line;
}

// A run's header glued to the end of an entry cut short: the run started
// right after a write that failed part-way. The line is split where the
// header's row of asterisks begins, and the part before it is cut short.
void LogReader::split_glued_header() {
  const Line* line = peek();
  if (!line) return;
  const std::string& stars = format().stars;
  if (line->text.size() <= stars.size() || !line->text.ends_with(stars)) return;
  const Line* next = peek(1);
  if (!next || !next->text.starts_with(format().date_label)) return;
  Line& cut = ahead_.front();
  Line header{stars, cut.number, cut.ended};
  cut.text.resize(cut.text.size() - stars.size());
  cut.ended = false;
  ahead_.insert(ahead_.begin() + 1, std::move(header));
}

// A header is its row of asterisks and the DATE row after it, or the row
// alone as the last line of the file (a header cut short).
bool LogReader::header_begins() {
  split_glued_header();
  const Line* line = peek();
  if (!line || line->text != format().stars) return false;
  const Line* next = peek(1);
  return !next || next->text.starts_with(format().date_label);
}

bool LogReader::entry_begins(const Line& line) const {
  return line.text.starts_with(format().question_prefix) ||
         line.text.starts_with(format().reply_prefix);
}

std::optional<LogEntry> LogReader::next() {
  if (header_begins()) return read_header();
  const Line* line = peek();
  if (!line) return std::nullopt;
  if (!seen_header_)
    fail(line->number, "not a mirdlek log: it does not begin with a run's header (a row of " +
                           std::to_string(format().stars.size()) + " asterisks, then " +
                           format().date_label + "DD/MM/YYYY)");
  if (line->text.starts_with(format().question_prefix)) return read_question();
  if (line->text.starts_with(format().reply_prefix)) return read_reply();
  fail(line->number, "not an entry: a question (" + quoted(format().question_prefix) +
                         "), a reply (" + quoted(format().reply_prefix) +
                         ") or a run's header begins here in a mirdlek log, not " +
                         shown(line->text));
}

LogEntry LogReader::read_header() {
  const LogFormat& log = format();
  LogEntry entry;
  entry.kind = LogEntry::Kind::Header;
  entry.line = peek()->number;
  seen_header_ = true;
  std::vector<Line> rows;
  while (rows.size() < log.header_rows.size() && peek()) {
    rows.push_back(take());
    entry.bytes += rows.back().text;
    if (!rows.back().ended) break;
    entry.bytes += log.line_end;
  }
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  if (rows.size() > 1 && std::sscanf(rows[1].text.c_str() + log.date_label.size(), "%d/%d/%d", &day,
                                     &month, &year) == 3) {
    entry.date = Date{year, month, day};
  }
  if (rows.size() > 2 &&
      std::sscanf(rows[2].text.c_str() + log.time_label.size(), "%d:%d", &hour, &minute) == 2) {
    entry.time.hour = static_cast<uint8_t>(hour);
    entry.time.minute = static_cast<uint8_t>(minute);
  }
  bool whole_date_time = rows.size() > 2 && rows[2].ended;
  if (whole_date_time && (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
                          minute > 59 || hour < 0 || minute < 0))
    fail(rows[1].number, "a run's header with no such date or time: " + shown(rows[1].text) + ", " +
                             shown(rows[2].text));
  // The rows must be those the program writes for the date and time they give.
  std::vector<std::string> expected =
      log.rows_of(ConversationLog::header_entry(entry.date, entry.time));
  for (size_t i = 0; i < rows.size(); ++i) {
    bool whole = rows[i].ended || i + 1 < rows.size();
    // A row cut short holds the start of its row, its digits perhaps cut.
    std::string label = expected[i].substr(0, expected[i].find_first_of("0123456789"));
    bool fits = whole ? rows[i].text == expected[i]
                      : expected[i].starts_with(rows[i].text) || rows[i].text.starts_with(label);
    if (!fits)
      fail(rows[i].number, "a run's header, but this row reads " + shown(rows[i].text) +
                               " where mirdlek writes " + shown(expected[i]));
  }
  entry.cut = rows.size() < expected.size() || !rows.back().ended;
  return entry;
}

LogEntry LogReader::read_question() {
  LogEntry entry;
  entry.kind = LogEntry::Kind::Question;
  split_glued_header();
  Line line = take();
  entry.line = line.number;
  entry.text = line.text.substr(format().question_prefix.size());
  entry.bytes = line.text;
  entry.cut = true;
  if (!line.ended) return entry;
  entry.bytes += format().line_end;
  if (header_begins()) return entry;
  const Line* blank = peek();
  if (!blank) return entry;
  if (!blank->text.empty())
    fail(blank->number,
         "a question entry is one line and an empty line; this line should be empty, not " +
             shown(blank->text));
  take();
  entry.bytes += format().line_end;
  entry.cut = false;
  if (!is_logged_question(entry.text))
    fail(entry.line, "not a question as mirdlek logs it (normalised, ending in one blank): " +
                         shown(entry.text));
  return entry;
}

// A reply goes on, over as many lines as its text holds, until an empty
// line is followed by the start of an entry or a header, or the file ends.
LogEntry LogReader::read_reply() {
  const LogFormat& log = format();
  LogEntry entry;
  entry.kind = LogEntry::Kind::Reply;
  entry.line = peek()->number;
  bool after_empty_line = false;
  for (bool first = true;; first = false) {
    split_glued_header();
    Line line = take();
    entry.bytes += line.text;
    if (entry.bytes.size() > kLongestEntry)
      fail(line.number, "a reply longer than any mirdlek writes to its log (" +
                            std::to_string(kLongestEntry) + " bytes at most)");
    if (!line.ended) break;
    entry.bytes += log.line_end;
    after_empty_line = !first && line.text.empty();
    if (header_begins()) break;
    const Line* next = peek();
    if (!next || (after_empty_line && entry_begins(*next))) break;
  }
  bool whole = entry.bytes.size() >= log.reply_prefix.size() + log.entry_end.size() &&
               entry.bytes.ends_with(log.entry_end) && after_empty_line;
  entry.cut = !whole;
  std::string_view stored(entry.bytes);
  stored.remove_prefix(log.reply_prefix.size());
  if (whole) stored.remove_suffix(log.entry_end.size());
  entry.text = text_of(stored);
  return entry;
}

}  // namespace mirdlek
