#pragma once

#include <string_view>

#include "conversation/session.h"

namespace mirdlek {

// Records, expands, logs and keeps the reply, then types it out as a person
// would. Throws RunEnded (through terminate) when the typing reaches *BYE*.
void deliver_reply(Session& session, std::string_view template_text);

}  // namespace mirdlek
