// What the conversation tests share: a run on the in-memory console and the
// bytes a log should hold (files and scratch folders: support/files.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/session.h"
#include "conversation/state.h"
#include "support/files.h"
#include "support/screen_text.h"

namespace mirdlek::test_support {

// One run of the program on the in-memory console, with its own state.
struct ConsoleRun {
  explicit ConsoleRun(LocalTime start = MemoryBackend::default_start()) : backend(start) {}

  MemoryBackend backend;
  Console console{backend};
  std::unique_ptr<Conversation> state = std::make_unique<Conversation>();
  ConversationLog log;
  Session session{*state, console, log};

  std::string row(int number) const { return trimmed_row(console.screen(), number); }
  std::string screen_text() const { return test_support::screen_text(console.screen()); }
};

// The log's bytes for a run's header and entries.
struct LogEntry {
  enum class Kind { Question, Reply } kind;
  std::string text;
};
inline LogEntry question(std::string text) {
  return {LogEntry::Kind::Question, std::move(text)};
}
inline LogEntry reply(std::string text) {
  return {LogEntry::Kind::Reply, std::move(text)};
}

inline std::string expected_log(const std::vector<LogEntry>& entries,
                                LocalTime start = MemoryBackend::default_start()) {
  std::string bytes = ConversationLog::header_entry(start.date, start.time);
  for (const LogEntry& entry : entries)
    bytes += entry.kind == LogEntry::Kind::Question
                 ? ConversationLog::question_entry(entry.text)
                 : ConversationLog::reply_entry("EXPERT", entry.text);
  return bytes;
}

inline const std::string kThankYou = "Thankyou for using the Korvath Ansobel.\n\n";
inline const std::string kNothingLeft =
    "I have no further information on that subject available\r\n";

}  // namespace mirdlek::test_support
