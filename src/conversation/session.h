#pragma once

#include "console/console.h"
#include "conversation/log.h"
#include "conversation/observer.h"
#include "conversation/state.h"

namespace mirdlek {

// What the conversation routines work with: the state, the two services,
// and whoever watches the conversation.
struct Session {
  Conversation& state;
  Console& console;
  ConversationLog& log;
  ConversationObserver* observer = nullptr;  // none: nobody watches
};

}  // namespace mirdlek
