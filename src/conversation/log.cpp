#include "conversation/log.h"

#include <cstdio>

namespace mirdlek {

namespace {

constexpr char kDelete = 0x7f;
// In UTF-8, the C1 controls U+0080 to U+009F are the byte C2 followed by
// one of 80 to 9F.
constexpr unsigned char kC1Lead = 0xc2;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9f;

bool is_control_byte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < ' ' || byte == kDelete;
}

bool starts_utf8_c1_control(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || static_cast<unsigned char>(text[i]) != kC1Lead) return false;
  auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= kC1First && next <= kC1Last;
}

// ^@ to ^_ for the codes 0 to 31, ^? for 127.
void append_caret(std::string& out, unsigned char code) {
  out += '^';
  out += code == kDelete ? '?' : static_cast<char>(code + '@');
}

// The bytes of an entry as the log stores them. The log is a text file of
// the console world: every line feed is stored as carriage return and line
// feed, and carriage returns already in the text stay. So that reading the
// log in a terminal never runs a control sequence from a knowledge base,
// the rest is written as cat -v shows it: any other control byte in caret
// notation (ESC as ^[, DEL as ^?), and the two bytes that a UTF-8 terminal
// reads as a C1 control, C2 followed by 80 to 9F, as M-BM-^@ to M-BM-^_
// (C2 9B, the one-byte CSI, as M-BM-^[). Every other byte, those from 128
// up included, is stored as it is: they are the code page's letters.
std::string stored_text(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      stored += "\r\n";
    } else if (starts_utf8_c1_control(text, i)) {
      auto control = static_cast<unsigned char>(text[++i]);
      stored += "M-BM-";
      append_caret(stored, static_cast<unsigned char>(control - kC1First));
    } else if (byte == '\r' || !is_control_byte(text[i])) {
      stored += text[i];
    } else {
      append_caret(stored, byte);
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
