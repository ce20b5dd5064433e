// Where a conversation's log entries go. The engine decides what an entry
// is (ConversationLog); a sink only keeps the bytes: the log file of the
// working folder is one sink, MemoryLog another, and a conversation given
// no sink is not logged at all.
#pragma once

#include <string>
#include <string_view>

namespace mirdlek {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Makes the log ready for this run's entries. False when it cannot be
  // used: nothing is appended then, and the run says it is not logged.
  virtual bool open() = 0;
  // Appends the bytes of one entry whole. False when they could not all
  // be kept (a full disk); what was kept stays.
  virtual bool append(std::string_view bytes) = 0;
  // The run appends nothing more.
  virtual void close() {}
};

// A log kept in memory: every byte appended, in order.
class MemoryLog : public LogSink {
 public:
  bool open() override { return true; }
  bool append(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace mirdlek
