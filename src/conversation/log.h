// The conversation log: a header per run, then every question and reply,
// appended to a sink as the conversation goes on. Each line feed is stored
// as carriage return and line feed. Each entry reaches the sink whole when
// it is made, so a run that is killed loses nothing it has shown, and two
// runs on one file never mix inside an entry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "conversation/log_sink.h"

namespace mirdlek {

class ConversationLog {
 public:
  // Entries go to `sink`; none: the conversation is not logged.
  explicit ConversationLog(LogSink* sink = nullptr) : sink_(sink) {}
  ~ConversationLog() { close(); }
  ConversationLog(const ConversationLog&) = delete;
  ConversationLog& operator=(const ConversationLog&) = delete;

  // Opens the sink and writes the header. False when the sink cannot be
  // used or the header cannot be written: the log then stays closed and
  // every later call writes nothing. True without a sink, which has
  // nothing to warn of.
  bool log_open(const Date& date, const ClockTime& time);
  // Appends one entry each, in the forms the *_entry functions give.
  void log_question(std::string_view question);
  void log_reply(std::string_view agent_name, std::string_view reply);
  bool is_open() const { return open_; }
  // Called at the first write that fails once the log is open (a full
  // disk): the log closes then, and the rest of the run is not logged.
  void on_write_failure(std::function<void()> notice) { write_failure_notice_ = std::move(notice); }
  // Whether a write has failed since the log was last opened.
  bool write_failed() const { return write_failed_; }
  // Closes the sink; nothing is written until it is opened again.
  void close();

  // The bytes an entry is stored as: every line feed becomes CR LF, every
  // other control byte but CR is written in caret notation (^[), and a C1
  // control in UTF-8 (C2 80 to C2 9F) as cat -v shows it (M-BM-^@ to
  // M-BM-^_); every other byte stays as it is.
  static std::string header_entry(const Date& date, const ClockTime& time);
  static std::string question_entry(std::string_view question);
  static std::string reply_entry(std::string_view agent_name, std::string_view reply);

 private:
  void write_entry(const std::string& bytes);
  void fail_writing();
  LogSink* sink_;                               // where the entries go; none: no log
  bool open_ = false;                           // the sink takes entries
  bool write_failed_ = false;                   // a write failed: the log closed
  std::function<void()> write_failure_notice_;  // told of that, when set
};

}  // namespace mirdlek
