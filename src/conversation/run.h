// The one way into a conversation: converse, on a console, with its sources.
// The program, the browser edition, the authors' tools, the benchmarks and
// the fuzzers all run a conversation through it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "conversation/log_sink.h"
#include "conversation/observer.h"
#include "conversation/topic_matching.h"
#include "knowledge/tables.h"

namespace mirdlek {

// Reads a knowledge base at start-up, while "Reading data. Please wait...."
// stands on the screen.
class KnowledgeBaseLoader {
 public:
  virtual ~KnowledgeBaseLoader() = default;
  // Whether the knowledge base can be read; when not, the run ends with
  // "Error: Unable to open mirdlek.dat" before the log is opened.
  virtual bool open() = 0;
  // Fills the tables of `kb` (created empty), expanding the load-time
  // tokens for `hour`, and calls `take_signals` now and then, so that an
  // ending signal ends a long load at once. Throws std::bad_alloc when
  // memory runs out.
  virtual void load(KnowledgeBase& kb, int hour, const std::function<void()>& take_signals) = 0;
};

// Where a conversation takes what it works on: the knowledge base, either
// already loaded or read at start-up, and where its log entries go.
struct RunSources {
  // A knowledge base already loaded, with the phrase index built from it
  // once (PhraseIndex(kb)). Neither is changed by the conversation, so any
  // number of conversations may share them at the same time. Both or none.
  const KnowledgeBase* knowledge_base = nullptr;
  const PhraseIndex* phrase_index = nullptr;
  // Otherwise: the loader that reads the knowledge base for this
  // conversation alone.
  KnowledgeBaseLoader* loader = nullptr;
  // Where the log entries go; none: the conversation is not logged, and
  // no warning says so.
  LogSink* log = nullptr;
  // When set, the conversation begins right after a reply given from this
  // template, without a greeting: how a question is asked in the context
  // that a topic names.
  std::optional<std::string> follows_template;
};

// A whole conversation on the console, from start-up to its end: start-up
// (the reading message, the load, the log's header, the banner), the
// greeting and the question cycle, until a farewell, *BYE*, the last
// no-match reply or the end of the keys. Returns however the run ends, with
// the log closed; the console shows the last screen, for the front end to
// finish. `observer`, when given, is told what the engine does.
void converse(Console& console, RunSources& sources, ConversationObserver* observer = nullptr);

}  // namespace mirdlek
