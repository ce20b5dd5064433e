// mirdlek: a scripted text-mode consultant. Arguments are ignored.
#include <memory>
#include <new>

#include "console/console.h"
#include "console/run_end.h"
#include "console/system_backend.h"
#include "conversation/log.h"
#include "conversation/shutdown.h"
#include "conversation/startup.h"
#include "conversation/state.h"

int main() {
  auto backend = mirdlek::make_system_backend();
  mirdlek::Console console(*backend);
  auto state = std::make_unique<mirdlek::Conversation>();
  mirdlek::ConversationLog log;
  mirdlek::Session session{*state, console, log};
  try {
    mirdlek::start_up(session);
  } catch (const mirdlek::RunEnded&) {
  } catch (const std::bad_alloc&) {
    // Memory that runs out after loading ends the run as it does while
    // loading: with the message, the log closed and the terminal restored.
    try {
      mirdlek::fail_out_of_memory(console);
    } catch (const mirdlek::RunEnded&) {
    }
  }
  log.close();
  backend->finish(console.screen());
  return 0;
}
