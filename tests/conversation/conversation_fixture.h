// What the conversation tests share: a conversation on the in-memory console
// and the bytes a log should hold (files and scratch folders: support/files.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/log_sink.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/run.h"
#include "support/files.h"
#include "support/screen_text.h"
#include "workdir/working_folder.h"

namespace mirdlek::test_support {

// What a conversation showed of itself: the knowledge base once start-up
// had it, and the progress as the conversation closed.
struct RunRecord : ConversationObserver {
  std::optional<int> topic_count;  // of the knowledge base read; none: start-up never ended
  size_t topic_table_size = 0;
  ConversationProgress progress;  // as the conversation closed
  bool closed = false;
  std::function<void()> when_ready;  // run as the greeting is about to be given

  void on_ready(const KnowledgeBase& kb, const ConversationProgress&) override {
    topic_count = kb.topic_count;
    topic_table_size = kb.topics.size();
    if (when_ready) when_ready();
  }
  void on_closed(const ConversationProgress& closing) override {
    progress = closing;
    closed = true;
  }
};

// A log sink that remembers whether the run opened it.
class WatchedLog : public LogSink {
 public:
  explicit WatchedLog(LogSink& sink) : sink_(sink) {}
  bool open() override {
    opened = true;
    return sink_.open();
  }
  bool append(std::string_view bytes) override { return sink_.append(bytes); }
  void close() override { sink_.close(); }
  bool opened = false;

 private:
  LogSink& sink_;
};

// One conversation on the in-memory console.
struct ConsoleRun {
  explicit ConsoleRun(LocalTime start = MemoryBackend::default_start()) : backend(start) {}

  // As the program runs it: mirdlek.dat read from the working folder at
  // start-up, mirdlek.log appended to there.
  void converse_in_working_folder() {
    WorkingFolder folder;
    WatchedLog log(folder.log);
    RunSources sources = folder.sources();
    sources.log = &log;
    converse(console, sources, &record);
    log_opened = log.opened;
  }
  // Over `knowledge_base` as already loaded (built in place), logged in memory.
  void converse_over_kb(std::optional<std::string> follows_template = std::nullopt) {
    const PhraseIndex phrase_index(kb);
    RunSources sources;
    sources.follows_template = std::move(follows_template);
    sources.knowledge_base = &kb;
    sources.phrase_index = &phrase_index;
    sources.log = &memory_log;
    converse(console, sources, &record);
  }

  const ConversationProgress& progress() const { return record.progress; }
  std::string row(int number) const { return trimmed_row(console.screen(), number); }
  std::string screen_text() const { return test_support::screen_text(console.screen()); }

  MemoryBackend backend;
  Console console{backend};
  KnowledgeBase kb;  // for converse_over_kb
  MemoryLog memory_log;
  RunRecord record;
  bool log_opened = false;  // by converse_in_working_folder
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
