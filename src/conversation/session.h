// What the routines of one conversation work with, inside the engine: the
// knowledge base it reads, the progress it makes, the console, the log and
// whoever watches. converse assembles it; nothing outside the engine does.
#pragma once

#include <memory>

#include "console/console.h"
#include "conversation/log.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/topic_matching.h"
#include "knowledge/tables.h"

namespace mirdlek {

// The phrase index of a session's knowledge base: the one it was given,
// or one built from the table when the first question is matched, so that
// the first screen does not wait for it. Built once per load, and never
// changed after.
class SessionPhraseIndex {
 public:
  SessionPhraseIndex(const KnowledgeBase& kb, const PhraseIndex* given) : kb_(kb), index_(given) {}
  const PhraseIndex& get() {
    if (!index_) {
      built_ = std::make_unique<PhraseIndex>(kb_);
      index_ = built_.get();
    }
    return *index_;
  }

 private:
  const KnowledgeBase& kb_;
  const PhraseIndex* index_;
  std::unique_ptr<PhraseIndex> built_;
};

struct Session {
  const KnowledgeBase& kb;
  SessionPhraseIndex& phrase_index;  // of kb
  ConversationProgress& progress;
  Console& console;
  ConversationLog& log;
  ConversationObserver* observer = nullptr;  // none: nobody watches
};

}  // namespace mirdlek
