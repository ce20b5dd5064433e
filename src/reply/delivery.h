// Reply delivery: a reply typed out on the console as a person would type
// it, at a pace. The display-time tokens act here: *DELAY* waits a second,
// *BYE* ends the typing, which the caller takes as the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace mirdlek {

struct TypingPace {
  int16_t typing_delay = 0;  // milliseconds after each character; 0 turns every wait off
  int16_t typo_rarity = 0;   // about one character in this many is a typo
};

enum class TypingEnd {
  Finished,    // the whole text is on the screen
  ReachedBye,  // the typing stopped at *BYE*; what stands before it is shown
};

// Types the text out from where the cursor stands.
TypingEnd type_reply(Console& console, std::string_view reply_text, TypingPace pace);

// Whether typing the text out reaches *BYE*, found by typing it on a console
// of its own. Random draws never decide it: every place the typing reaches
// is looked at, and a *DELAY* is passed over as one token.
bool typing_reaches_bye(std::string_view reply_text);

// The reply as a reader takes it in once it is typed out: its text without
// the display-time tokens, which are never shown, and nothing from *BYE* on,
// where the typing stops. Typos are left out: each is taken back.
std::string shown_reply(std::string_view reply_text);

}  // namespace mirdlek
