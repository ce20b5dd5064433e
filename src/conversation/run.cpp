#include "conversation/run.h"

#include <memory>
#include <new>

#include "console/console.h"
#include "console/run_end.h"
#include "conversation/ending.h"
#include "conversation/log.h"
#include "conversation/question_cycle.h"
#include "conversation/startup.h"

namespace mirdlek {

void converse(Session& session) {
  try {
    start_up(session);
    question_cycle(session);
  } catch (const RunEnded&) {
  } catch (const std::bad_alloc&) {
    fail_out_of_memory(session.console);
  }
}

void run_consultant(ConsoleBackend& backend, Conversation& state, ConversationObserver* observer) {
  Console console(backend);
  ConversationLog log;
  Session session{state, console, log, observer};
  converse(session);
  log.close();
  backend.finish(console.screen());
}

void run_consultant(ConsoleBackend& backend) {
  auto state = std::make_unique<Conversation>();
  run_consultant(backend, *state);
}

}  // namespace mirdlek
