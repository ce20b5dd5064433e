#pragma once

#include "conversation/session.h"

namespace mirdlek {

// Greets once, then answers questions for ever. Never returns.
[[noreturn]] void question_cycle(Session& session);
// Types the thank-you reply and terminates.
[[noreturn]] void say_farewell(Session& session);

}  // namespace mirdlek
