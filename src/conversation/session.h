#pragma once

#include "console/console.h"
#include "conversation/log.h"
#include "conversation/state.h"

namespace mirdlek {

// What the conversation routines work with: the state and the two services.
struct Session {
  Conversation& state;
  Console& console;
  ConversationLog& log;
};

}  // namespace mirdlek
