#include "conversation/log.h"

#include <cstdio>

namespace mirdlek {

namespace {

constexpr char kDelete = 0x7f;

bool is_control_byte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < ' ' || byte == kDelete;
}

// The bytes of an entry as the log stores them. The log is a text file of
// the console world: every line feed is stored as carriage return and line
// feed, and carriage returns already in the text stay. Any other control
// byte is written in caret notation, as cat -v shows it (ESC as ^[, DEL as
// ^?), so that reading the log in a terminal never runs an escape sequence
// from a knowledge base; every other byte, those from 128 up included, is
// stored as it is.
std::string stored_text(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') {
      stored += "\r\n";
    } else if (c == '\r' || !is_control_byte(c)) {
      stored += c;
    } else {
      stored += '^';
      stored += c == kDelete ? '?' : static_cast<char>(c + '@');
    }
  }
  return stored;
}

}  // namespace

bool ConversationLog::log_open(const Date& date, const ClockTime& time) {
  close();
  write_failed_ = false;
  if (!sink_) return true;
  open_ = sink_->open();
  if (!open_) return false;
  write_entry(header_entry(date, time));
  return is_open();
}

void ConversationLog::log_question(std::string_view question) {
  write_entry(question_entry(question));
}

void ConversationLog::log_reply(std::string_view agent_name, std::string_view reply) {
  write_entry(reply_entry(agent_name, reply));
}

void ConversationLog::close() {
  if (!open_) return;
  sink_->close();
  open_ = false;
}

std::string ConversationLog::header_entry(const Date& date, const ClockTime& time) {
  char date_time[64];
  std::snprintf(date_time, sizeof date_time, "DATE: %02d/%02d/%04d\nTIME: %02d:%02d\n", date.day,
                date.month, date.year, static_cast<int>(time.hour), static_cast<int>(time.minute));
  const std::string stars(34, '*');
  return stored_text(stars + "\n" + date_time + "Mirdlek\n" + stars + "\n\n");
}

std::string ConversationLog::question_entry(std::string_view question) {
  std::string entry = "Question> ";
  entry += question;
  entry += "\n\n";
  return stored_text(entry);
}

std::string ConversationLog::reply_entry(std::string_view agent_name, std::string_view reply) {
  std::string entry(agent_name);
  entry += "> ";
  entry += reply;
  entry += "\n\n";
  return stored_text(entry);
}

// An entry the sink cannot keep (a full disk) closes the log: the
// conversation goes on unlogged, and a later entry never follows one cut
// short.
void ConversationLog::write_entry(const std::string& bytes) {
  if (!open_) return;
  if (!sink_->append(bytes)) fail_writing();
}

void ConversationLog::fail_writing() {
  close();
  write_failed_ = true;
  if (write_failure_notice_) write_failure_notice_();
}

}  // namespace mirdlek
