#include "conversation/run.h"

#include <memory>
#include <new>

#include "console/console.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/session.h"
#include "conversation/shutdown.h"
#include "conversation/startup.h"

namespace mirdlek {

void run_consultant(ConsoleBackend& backend, Conversation& state) {
  Console console(backend);
  ConversationLog log;
  Session session{state, console, log};
  try {
    start_up(session);
  } catch (const RunEnded&) {
  } catch (const std::bad_alloc&) {
    try {
      fail_out_of_memory(console);
    } catch (const RunEnded&) {
    }
  }
  log.close();
  backend.finish(console.screen());
}

void run_consultant(ConsoleBackend& backend) {
  auto state = std::make_unique<Conversation>();
  run_consultant(backend, *state);
}

}  // namespace mirdlek
