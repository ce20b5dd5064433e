#pragma once

#include <string_view>

#include "console/console.h"
#include "conversation/state.h"

namespace mirdlek {

// Fills reply_text from the template, replacing the reply tokens. May turn
// matched_keyword to capitals, shorten question_text and refresh clock_time.
void expand_template(Conversation& state, Console& console, std::string_view template_text);

}  // namespace mirdlek
