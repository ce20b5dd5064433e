#include "conversation/question_cycle.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/ascii.h"
#include "console/random15.h"
#include "conversation/deliver.h"
#include "conversation/ending.h"
#include "conversation/topic_matching.h"
#include "input/line_editor.h"
#include "input/normalise.h"

namespace mirdlek {

namespace {

constexpr std::array<std::string_view, 3> kFarewellWords = {"BYE", "QUIT", "EXIT"};

// Only the whole line counts: "bye." or "bye now" is a question like any other.
bool is_farewell_word(std::string_view line) {
  return std::any_of(kFarewellWords.begin(), kFarewellWords.end(),
                     [line](std::string_view word) { return equal_folding_case(line, word); });
}

void print_prompt(Session& session, std::string_view lead_in) {
  std::string prompt(lead_in);
  prompt += session.progress.agent_name;
  prompt += "> ";
  session.console.console_print(prompt);
}

// The greeting is the first draw of the generator. A drawn slot that holds
// no text (a non-positive count, a comment line at that place, a file that
// ended early, an index past the list) gives an empty greeting.
void greet(Session& session) {
  const KnowledgeBase& kb = session.kb;
  print_prompt(session, "\r\n");
  int index = scale_draw(kb.greeting_count, session.console.random15());
  bool declared = kb.greeting_count > 0 && index >= 0 && index < kGreetingCapacity;
  std::string greeting;
  if (declared && kb.greetings[index]) greeting = *kb.greetings[index];
  if (session.observer) session.observer->on_greeting(index, declared && kb.greetings[index]);
  deliver_reply(session, greeting);
  session.console.console_print("\r\n\n");
}

// A response is given once this conversation has given it, or when its
// loaded text already begins with used_marker.
bool is_given(const Session& session, int topic_index, int slot, const std::string& response) {
  return session.progress.given_responses[topic_index * kResponseCapacity + slot] ||
         (!response.empty() && response[0] == used_marker);
}

void answer_with_topic(Session& session, int topic_index) {
  const Topic& topic = session.kb.topics[topic_index];
  for (int slot = 0; slot < kResponseCapacity; ++slot) {
    const Slot& response = topic.responses[slot];
    if (!response || is_given(session, topic_index, slot, *response)) continue;
    if (session.observer) session.observer->on_response(topic_index, slot);
    print_prompt(session, "\r");
    deliver_reply(session, *response);
    session.console.console_print("\r\n\n");
    // Marked only once delivered: a reply that ends the run leaves it not given.
    session.progress.mark_response_given(topic_index, slot);
    return;
  }
  // The fixed text ends in its own line end, so the next prompt follows on
  // the line after it without an empty line between.
  if (session.observer) session.observer->on_nothing_left(topic_index);
  print_prompt(session, "");
  deliver_reply(session, kNothingLeftReply);
}

void answer_without_topic(Session& session) {
  const KnowledgeBase& kb = session.kb;
  ConversationProgress& progress = session.progress;
  int count = std::min<int>(kb.nomatch_count, kNoMatchCapacity);
  for (int i = 0; i < count; ++i) {
    const Slot& slot = kb.nomatches[i];
    if (!slot || progress.used_nomatches[i]) continue;
    if (session.observer) session.observer->on_nomatch(i);
    print_prompt(session, "\r");
    deliver_reply(session, *slot);
    session.console.console_print("\r\n\n");
    progress.used_nomatches.set(i);
    return;
  }
  if (session.observer) session.observer->on_no_nomatch_left();
  say_farewell(session);
}

void take_turn(Session& session) {
  ConversationProgress& progress = session.progress;
  std::string line = read_question_line(session.console);
  if (session.observer) session.observer->on_line(line);
  UnderstoodLine understood = understand_line(line);
  if (understood.farewell) {
    if (session.observer) session.observer->on_farewell_word();
    say_farewell(session);
  }
  session.console.console_print("\r\n\n");
  log_question(session, understood.question_text);
  progress.question_text = understood.question_text;

  std::optional<TopicChoice> choice =
      choose_topic(session.kb, session.phrase_index.get(), progress.last_template, understood.search_text,
                   progress.question_text, &progress);
  if (session.observer) session.observer->on_choice(progress, understood.search_text, choice);
  if (choice) {
    progress.matched_keyword = choice->matched_keyword;
    answer_with_topic(session, choice->topic);
  } else {
    answer_without_topic(session);
  }
}

}  // namespace

std::string read_question_line(Console& console) {
  std::string line = " ";
  // On the last two rows the prompt would leave no room below it: scroll so
  // that it stands on the bottom row with blank lines above.
  if (console.cursor_y() > 23) console.console_print("\r\n\n\n");
  console.console_print("\rQuestion? ");
  edit_line(console, line, kQuestionLimit);
  return line;
}

UnderstoodLine understand_line(std::string_view line) {
  UnderstoodLine understood;
  if (is_farewell_word(line)) {
    understood.farewell = true;
    return understood;
  }
  understood.question_text = line;
  normalise_question(understood.question_text);
  understood.question_text += ' ';
  understood.search_text = in_capitals(understood.question_text);
  return understood;
}

void question_cycle(Session& session, const std::optional<std::string>& follows_template) {
  if (follows_template)
    session.progress.last_template = recorded_template(*follows_template);
  else
    greet(session);
  for (;;) take_turn(session);
}

void say_farewell(Session& session) {
  print_prompt(session, "\r\n\n");
  deliver_reply(session, kThankYouReply);
  if (session.observer) session.observer->on_end(ConversationEnd::Farewell);
  end_run();
}

}  // namespace mirdlek
