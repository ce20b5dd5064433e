/*
 * Runs one conversation: start-up fills the records declared here, the session ties them together
 * by reference, and the question cycle goes on until an exception unwinds it.
 */
#include "conversation/run.h"

#include <new>

#include "console/run_end.h"
#include "conversation/ending.h"
#include "conversation/log.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "conversation/startup.h"

namespace mirdlek {

void converse(Console& console, RunSources& sources, ConversationObserver* observer) {
  // Declared outside the try block, so that on_closed can still be given it after the unwinding.
  ConversationProgress progress;
  ConversationLog log(sources.log);
  KnowledgeInUse knowledge;
  try {
    start_up(console, sources, log, progress, knowledge);
    SessionPhraseIndex phrase_index(*knowledge.kb, knowledge.phrase_index);
    Session session{*knowledge.kb, phrase_index, progress, console, log, observer};
    if (observer) observer->on_ready(session.kb, progress);
    // Never returns, so the try block is left only by an exception.
    question_cycle(session, sources.follows_template);
  } catch (const RunEnded&) {
  } catch (const std::bad_alloc&) {
    fail_out_of_memory(console);
  }
  log.close();
  if (observer) observer->on_closed(progress);
}

}  // namespace mirdlek
