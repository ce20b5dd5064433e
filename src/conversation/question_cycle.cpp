#include "conversation/question_cycle.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/random15.h"
#include "conversation/shutdown.h"
#include "conversation/topic_matching.h"
#include "input/line_editor.h"
#include "input/normalise.h"
#include "reply/delivery.h"

namespace mirdlek {

namespace {

constexpr std::string_view kNothingLeft =
    "I have no further information on that subject available\r\n";
constexpr std::string_view kThankYou = "Thankyou for using the Korvath Ansobel.\n\n";
constexpr std::array<std::string_view, 3> kFarewellWords = {"BYE", "QUIT", "EXIT"};

// Case folding touches a to z only: bytes from 128 up are never letters.
char to_capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void to_capitals(std::string& text) {
  for (char& c : text) c = to_capital(c);
}

bool equal_folding_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return to_capital(x) == to_capital(y);
         });
}

// Only the whole line counts: "bye." or "bye now" is a question like any other.
bool is_farewell_word(std::string_view line) {
  return std::any_of(kFarewellWords.begin(), kFarewellWords.end(),
                     [line](std::string_view word) { return equal_folding_case(line, word); });
}

void print_prompt(Session& session, std::string_view lead_in) {
  std::string prompt(lead_in);
  prompt += session.state.agent_name;
  prompt += "> ";
  session.console.console_print(prompt);
}

// The greeting is the first draw of the generator. A drawn slot that holds
// no text (a non-positive count, a comment line at that place, a file that
// ended early, an index past the list) gives an empty greeting.
void greet(Session& session) {
  const KnowledgeBase& kb = session.state.kb;
  print_prompt(session, "\r\n");
  int index = scale_draw(kb.greeting_count, session.console.random15());
  bool declared = kb.greeting_count > 0 && index >= 0 && index < kGreetingCapacity;
  std::string greeting;
  if (declared && kb.greetings[index]) greeting = *kb.greetings[index];
  deliver_reply(session, greeting);
  session.console.console_print("\r\n\n");
}

bool is_given(const std::string& response) {
  return !response.empty() && response[0] == used_marker;
}

// An empty response cannot take the marker in place of its first character,
// so it becomes the one-character text of the marker.
void mark_given(std::string& response) {
  if (response.empty())
    response.assign(1, used_marker);
  else
    response[0] = used_marker;
}

void answer_with_topic(Session& session, Topic& topic) {
  for (Slot& slot : topic.responses) {
    if (!slot || is_given(*slot)) continue;
    print_prompt(session, "\r");
    // Delivered from a copy so that last_template receives the text before
    // it is marked.
    deliver_reply(session, std::string(*slot));
    session.console.console_print("\r\n\n");
    mark_given(*slot);
    return;
  }
  // The fixed text ends in its own line end, so the next prompt follows on
  // the line after it without an empty line between.
  print_prompt(session, "");
  deliver_reply(session, kNothingLeft);
}

void answer_without_topic(Session& session) {
  KnowledgeBase& kb = session.state.kb;
  int count = std::min<int>(kb.nomatch_count, kNoMatchCapacity);
  for (int i = 0; i < count; ++i) {
    Slot& slot = kb.nomatches[i];
    if (!slot) continue;
    print_prompt(session, "\r");
    deliver_reply(session, std::string(*slot));
    session.console.console_print("\r\n\n");
    slot.reset();
    return;
  }
  say_farewell(session);
}

void take_turn(Session& session) {
  Console& console = session.console;
  Conversation& state = session.state;

  std::string line = " ";
  // On the last two rows the prompt would leave no room below it: scroll so
  // that it stands on the bottom row with blank lines above.
  if (console.cursor_y() > 23) console.console_print("\r\n\n\n");
  console.console_print("\rQuestion? ");
  edit_line(console, line, kQuestionLimit);
  if (is_farewell_word(line)) say_farewell(session);

  normalise_question(line);
  line += ' ';
  console.console_print("\r\n\n");
  session.log.log_question(line);
  state.question_text = line;
  to_capitals(line);

  std::optional<int> topic = choose_topic(state, line);
  if (topic && *topic >= 0 && *topic < static_cast<int>(state.kb.topics.size()))
    answer_with_topic(session, state.kb.topics[*topic]);
  else
    answer_without_topic(session);
}

}  // namespace

void question_cycle(Session& session) {
  greet(session);
  for (;;) take_turn(session);
}

void say_farewell(Session& session) {
  print_prompt(session, "\r\n\n");
  deliver_reply(session, kThankYou);
  terminate();
}

}  // namespace mirdlek
