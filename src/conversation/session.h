// What the routines of one conversation work with, inside the engine: the
// knowledge base it reads, the progress it makes, the console, the log and
// whoever watches. converse assembles it; nothing outside the engine does.
#pragma once

#include "console/console.h"
#include "conversation/log.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/topic_matching.h"
#include "knowledge/tables.h"

namespace mirdlek {

struct Session {
  const KnowledgeBase& kb;
  const PhraseIndex& phrase_index;  // built from kb
  ConversationProgress& progress;
  Console& console;
  ConversationLog& log;
  ConversationObserver* observer = nullptr;  // none: nobody watches
};

}  // namespace mirdlek
