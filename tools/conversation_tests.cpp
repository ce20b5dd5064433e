#include "conversation_tests.h"

#include <memory>
#include <optional>

#include "check/check_support.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/run.h"
#include "kb/display.h"
#include "kb/numbering.h"
#include "knowledge/loader.h"

namespace mirdlek {

namespace {

// What the engine did with one question line.
struct TurnRecord {
  std::string line;
  std::string question_text;  // as the engine understood it
  std::optional<TopicChoice> choice;
  bool farewell = false;
  std::optional<int> response;  // the response slot given
  std::optional<int> nomatch;   // the no-match slot given
  std::string reply;            // the expanded reply to it, the first if more
  bool replied = false;
  bool ended = false;  // the conversation ended at this turn
};

class TurnRecorder : public ConversationObserver {
 public:
  std::vector<TurnRecord> turns;

  void on_line(std::string_view line) override {
    TurnRecord turn;
    turn.line = line;
    turns.push_back(std::move(turn));
  }
  void on_farewell_word() override {
    if (!turns.empty()) turns.back().farewell = true;
  }
  void on_choice(const ConversationProgress& state, std::string_view,
                 const std::optional<TopicChoice>& choice) override {
    if (turns.empty()) return;
    turns.back().question_text = state.question_text;
    turns.back().choice = choice;
  }
  void on_response(int, int slot) override {
    if (!turns.empty()) turns.back().response = slot;
  }
  void on_nomatch(int slot) override {
    if (!turns.empty()) turns.back().nomatch = slot;
  }
  void on_reply(std::string_view, std::string_view reply_text) override {
    if (turns.empty() || turns.back().replied) return;  // the greeting
    turns.back().reply = reply_text;
    turns.back().replied = true;
  }
  void on_end(ConversationEnd) override {
    if (!turns.empty()) turns.back().ended = true;
  }
};

std::vector<TurnRecord> converse(const LoadedKb& loaded, const PhraseIndex& phrase_index,
                                 const TestConversation& conversation, LocalTime start) {
  MemoryBackend backend(start);
  for (const TestTurn& turn : conversation.turns) {
    // A zero byte is no key, as on the program's plain input.
    for (char c : turn.question)
      if (c != '\0') backend.push_key(static_cast<unsigned char>(c));
    backend.push_key(kKeyEnter);
  }
  Console console(backend);
  RunSources sources;
  sources.knowledge_base = &loaded.kb;
  sources.phrase_index = &phrase_index;
  TurnRecorder recorder;
  mirdlek::converse(console, sources, &recorder);
  return recorder.turns;
}

bool topic_matches(const LoadedKb& loaded, int topic, const TurnExpectation& expected) {
  const TopicLines& lines = loaded.topics[topic];
  if (expected.kind == TurnExpectation::Kind::TopicLine)
    return expected.number == lines.keyword_line || expected.number == lines.context_line;
  const KbLine* keyword_line = topic_line(loaded, topic, LineRole::Keyword);
  if (keyword_line && keyword_line->text == expected.text) return true;
  // The keyword as written on its line, or as stored: quotes are optional.
  const Slot& keyword = loaded.kb.topics[topic].keyword;
  return keyword && *keyword == unquoted(expected.text);
}

bool holds(const LoadedKb& loaded, const TurnRecord& got, const TurnExpectation& expected) {
  switch (expected.kind) {
    case TurnExpectation::Kind::Topic:
    case TurnExpectation::Kind::TopicLine:
      return got.choice && topic_matches(loaded, got.choice->topic, expected);
    case TurnExpectation::Kind::Reply:
      return got.replied && std::string_view(got.reply).starts_with(expected.text);
    case TurnExpectation::Kind::NoMatch:
      return !got.farewell && !got.choice;
    case TurnExpectation::Kind::End:
      return got.ended;
  }
  return false;
}

std::string described(const TurnExpectation& expected) {
  switch (expected.kind) {
    case TurnExpectation::Kind::Topic:
      return "topic " + escape_text(expected.text);
    case TurnExpectation::Kind::TopicLine:
      return "topic line " + std::to_string(expected.number);
    case TurnExpectation::Kind::Reply:
      return "reply " + escape_text(expected.text) + "...";
    case TurnExpectation::Kind::NoMatch:
      return "no-match";
    case TurnExpectation::Kind::End:
      return "end";
  }
  return "";
}

std::string what_happened(const LoadedKb& loaded, const TurnRecord& got) {
  std::string text;
  if (got.farewell) {
    text = "a farewell word";
  } else if (got.choice) {
    text = taken_by(loaded, *got.choice, got.question_text);
    if (got.response) text += ", " + response_name(*got.response);
  } else {
    text = got.nomatch ? "no topic: " + nomatch_name(*got.nomatch) : "no topic, no no-match reply";
  }
  if (got.replied) text += ": " + quoted(got.reply);
  if (got.ended) text += "; the conversation ends";
  return text;
}

// The first turn of the conversation that differs, as a paragraph; empty
// when every turn holds.
std::string first_difference(const LoadedKb& loaded, const TestConversation& conversation,
                             const std::vector<TurnRecord>& turns, std::string_view file_name) {
  for (size_t i = 0; i < conversation.turns.size(); ++i) {
    const TestTurn& turn = conversation.turns[i];
    std::string head = escape_text(file_name) + ":" + std::to_string(turn.line) + ": turn " +
                       std::to_string(i + 1) + " of the conversation at line " +
                       std::to_string(conversation.line) + " differs\n  > " +
                       escape_text(turn.question) + "\n";
    if (i >= turns.size())
      return head + "  - " + (turn.expected.empty() ? "an answer" : described(turn.expected[0])) +
             "\n  + the conversation had ended before it\n";
    for (const TurnExpectation& expected : turn.expected)
      if (!holds(loaded, turns[i], expected))
        return head + "  - " + described(expected) + "\n  + " + what_happened(loaded, turns[i]) +
               "\n";
  }
  return "";
}

std::optional<TurnExpectation> parse_expectation(std::string_view line, int number) {
  TurnExpectation expected;
  expected.line = number;
  if (line == "no-match") {
    expected.kind = TurnExpectation::Kind::NoMatch;
  } else if (line == "end") {
    expected.kind = TurnExpectation::Kind::End;
  } else if (line.starts_with("topic line ")) {
    std::string_view digits = line.substr(11);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    expected.kind = TurnExpectation::Kind::TopicLine;
    expected.number = std::stoi(std::string(digits));
  } else if (line.starts_with("topic ")) {
    expected.kind = TurnExpectation::Kind::Topic;
    expected.text = line.substr(6);
  } else if (line.starts_with("reply ")) {
    expected.kind = TurnExpectation::Kind::Reply;
    expected.text = line.substr(6);
  } else {
    return std::nullopt;
  }
  return expected;
}

}  // namespace

ConversationTests parse_conversation_tests(std::string_view text) {
  ConversationTests tests;
  TestConversation* open = nullptr;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(";")) continue;
    if (line.empty()) {
      open = nullptr;
      continue;
    }
    if (line.starts_with(">")) {
      line.remove_prefix(1);
      if (line.starts_with(" ")) line.remove_prefix(1);
      if (!open) {
        tests.conversations.push_back(TestConversation{number, {}});
        open = &tests.conversations.back();
      }
      open->turns.push_back(TestTurn{number, std::string(line), {}});
      continue;
    }
    std::optional<TurnExpectation> expected = parse_expectation(line, number);
    if (!expected) {
      tests.errors.push_back(std::to_string(number) + ": not a question (> ...), nor topic, " +
                             "topic line N, reply ..., no-match or end: " + quoted(line));
    } else if (!open) {
      tests.errors.push_back(std::to_string(number) + ": " + quoted(line) + " follows no question");
    } else {
      open->turns.back().expected.push_back(*expected);
    }
  }
  return tests;
}

TestRun run_conversation_tests(const LoadedKb& loaded, const ConversationTests& tests,
                               std::string_view file_name, LocalTime start) {
  TestRun run;
  const PhraseIndex phrase_index(loaded.kb);
  for (const TestConversation& conversation : tests.conversations) {
    ++run.conversations;
    std::string difference = first_difference(
        loaded, conversation, converse(loaded, phrase_index, conversation, start), file_name);
    if (difference.empty())
      ++run.passed;
    else
      run.report += difference;
  }
  int failed = run.conversations - run.passed;
  run.report += escape_text(file_name) + ": " + std::to_string(run.conversations) +
                (run.conversations == 1 ? " conversation, " : " conversations, ") +
                std::to_string(run.passed) + " passed, " + std::to_string(failed) + " failed\n";
  return run;
}

}  // namespace mirdlek
