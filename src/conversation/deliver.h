#pragma once

#include <string>
#include <string_view>

#include "conversation/session.h"

namespace mirdlek {

// Gives one reply: records the template for the context rule, expands it,
// logs it and keeps it as the previous reply, all before anything is typed,
// then types it out. Ends the run (end_run) when the typing reaches *BYE*.
void deliver_reply(Session& session, std::string_view template_text);

// What the context rule keeps of a reply's template: its text up to a zero
// byte, at most kLastTemplateUsed characters of it.
std::string recorded_template(std::string_view template_text);

// Writes a question entry to the log.
void log_question(Session& session, std::string_view question);

}  // namespace mirdlek
