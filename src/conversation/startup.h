#pragma once

#include <memory>

#include "conversation/run.h"
#include "conversation/session.h"

namespace mirdlek {

// The knowledge base a conversation reads: the shared one it was given, or
// the one start-up loaded for it alone, which it then owns.
struct KnowledgeInUse {
  const KnowledgeBase* kb = nullptr;
  const PhraseIndex* phrase_index = nullptr;  // none for a loaded one: the session builds it
  std::unique_ptr<KnowledgeBase> loaded_kb;
};

// Start-up: shows the reading message, takes the knowledge base from its
// source (loading it while the message stands), reads the clock once,
// opens the log with its header, and shows the banner. Returns once the
// banner is shown, with the conversation ready for the question cycle. A
// log that cannot be opened does not stop the run: a warning under the
// banner says the conversation is not logged. A knowledge base that cannot
// be read ends the run (end_run) with its message; a lack of memory throws
// std::bad_alloc.
void start_up(Console& console, RunSources& sources, ConversationLog& log,
              ConversationProgress& progress, KnowledgeInUse& knowledge);

// What start-up gives the conversation besides the clock reading: the
// consultant's name and the typing pace.
void prepare_conversation(ConversationProgress& progress);

}  // namespace mirdlek
