// The question cycle: the greeting, then one turn after another until the
// run ends (a farewell, no no-match reply left, or *BYE* in a reply).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversation/session.h"

namespace mirdlek {

// The fixed replies of the cycle.
constexpr std::string_view kNothingLeftReply =
    "I have no further information on that subject available\r\n";
constexpr std::string_view kThankYouReply = "Thankyou for using the Korvath Ansobel.\n\n";

// A line from the editor as a turn understands it.
struct UnderstoodLine {
  bool farewell = false;      // BYE, QUIT or EXIT alone on the line: the run ends
  std::string question_text;  // otherwise: normalised, with one blank appended
  std::string search_text;    // the question with a to z in capitals
};
UnderstoodLine understand_line(std::string_view line);

// Shows the question prompt and lets the user type the line: what a turn
// reads before it understands the line.
std::string read_question_line(Console& console);

// Greets once, then answers questions for ever. Never returns: the run
// ends by end_run, or by the console when the keyboard has gone. With
// `follows_template`, the cycle begins right after a reply given from that
// template instead of with the greeting.
[[noreturn]] void question_cycle(Session& session,
                                 const std::optional<std::string>& follows_template = std::nullopt);
// Types the thank-you reply and ends the run.
[[noreturn]] void say_farewell(Session& session);

}  // namespace mirdlek
