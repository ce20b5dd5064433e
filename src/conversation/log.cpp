#include "conversation/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "console/posix_io.h"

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

// The log lives in a folder that others may be able to write to, so what
// stands under its name is not trusted: a final symbolic link is not
// followed (it could lead to the user's shell start-up file, or to a
// terminal), a FIFO or a device is not written to, and nor is a file of
// another user. Opening without blocking keeps a FIFO from holding the
// start up. A new log is private, as a shell's history is.
int open_own_regular_file(const std::string& path) {
  OpenedFile file =
      open_without_blocking(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file.fd < 0) return -1;
  if (!S_ISREG(file.info.st_mode) || file.info.st_uid != ::geteuid()) {
    ::close(file.fd);
    return -1;
  }
  return file.fd;
}

}  // namespace

bool ConversationLog::log_open(const std::string& path, const Date& date, const ClockTime& time) {
  close();
  write_failed_ = false;
  // O_APPEND makes every write land at the end of the file, also when another
  // run appends to the same log at the same time.
  fd_ = open_own_regular_file(path);
  if (fd_ < 0) return false;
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
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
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

// One write() per entry, so that nothing already shown is lost when the run
// is killed, and entries of two runs never mix. A short write is carried on.
// Any other failure (a full disk) closes the log: the conversation goes on
// unlogged, and a later entry never follows one cut short.
void ConversationLog::write_entry(const std::string& bytes) {
  if (fd_ < 0) return;
  if (!write_all(fd_, bytes)) fail_writing();
}

void ConversationLog::fail_writing() {
  close();
  write_failed_ = true;
  if (write_failure_notice_) write_failure_notice_();
}

}  // namespace mirdlek
