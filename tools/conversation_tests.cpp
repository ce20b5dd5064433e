/*
 * Runs scripted conversations against a loaded knowledge base and reports where the answers differ
 * from those expected. The order is parse_conversation_tests, then resolve_expectations, which
 * turns the topics named in the script into indices, then run_conversation_tests. Each
 * conversation is played through the real conversation loop on a memory backend, with a recorder
 * listening as observer. Its turn records are then compared, one by one, with the script's turns.
 * Mistakes in the script collect in `tests.errors`, apart from the differences, which go into the
 * run's report.
 */
#include "conversation_tests.h"

#include <algorithm>
#include <charconv>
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

// Turns the observer's calls into one record a question: on_line opens a record and the later
// calls fill in the latest one. Calls that come before the first line find no record and leave
// none.
class TurnRecorder : public ConversationObserver {
 public:
  std::vector<TurnRecord> turns;

  void on_line(std::string_view line) override {
    TurnRecord turn;
    turn.line = line;
    // What was said just before this line: the greeting's template for the first question, if a
    // greeting was given.
    turn.previous_template = last_template_;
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
  void on_reply(std::string_view template_text, std::string_view reply_text) override {
    // Kept before the early return below, so that a greeting or a further reply in the same turn
    // still counts as the previous template of the next turn. The record itself keeps only the
    // first reply of its turn.
    last_template_ = template_text;
    if (turns.empty() || turns.back().replied) return;  // the greeting
    turns.back().reply = reply_text;
    turns.back().reply_template = template_text;
    turns.back().replied = true;
  }
  void on_end(ConversationEnd) override {
    if (!turns.empty()) turns.back().ended = true;
  }

 private:
  std::string last_template_;  // of the latest reply
};

}  // namespace

std::vector<TurnRecord> converse_questions(const LoadedKb& loaded, const PhraseIndex& phrase_index,
                                           const std::vector<std::string>& questions,
                                           LocalTime start) {
  // The conversation runs from start to end inside one call, so all the questions are queued as
  // keys beforehand, each closed by Enter.
  MemoryBackend backend(start);
  for (const std::string& question : questions) {
    // A zero byte is no key, as on the program's plain input.
    for (char c : question)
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

// Builds an index for this call alone. To play several conversations on one knowledge base, build
// it once and use the other overload, as run_conversation_tests does.
std::vector<TurnRecord> converse_questions(const LoadedKb& loaded,
                                           const std::vector<std::string>& questions,
                                           LocalTime start) {
  const PhraseIndex phrase_index(loaded.kb);
  return converse_questions(loaded, phrase_index, questions, start);
}

namespace {

std::vector<TurnRecord> converse(const LoadedKb& loaded, const PhraseIndex& phrase_index,
                                 const TestConversation& conversation, LocalTime start) {
  std::vector<std::string> questions;
  for (const TestTurn& turn : conversation.turns) questions.push_back(turn.question);
  return converse_questions(loaded, phrase_index, questions, start);
}

// The keyword as written on its line, or as stored: quotes are optional.
bool has_keyword(const LoadedKb& loaded, int topic, std::string_view name) {
  const KbLine* keyword_line = topic_line(loaded, topic, LineRole::Keyword);
  // The text of the line is compared with the name exactly as given, quotes included; only the
  // stored keyword below is compared with the quotes taken off.
  if (keyword_line && keyword_line->text == name) return true;
  const Slot& keyword = loaded.kb.topics[topic].keyword;
  return keyword && *keyword == unquoted(name);
}

bool topic_on_line(const LoadedKb& loaded, int topic, int line) {
  const TopicLines& lines = loaded.topics[static_cast<size_t>(topic)];
  return line == lines.keyword_line || line == lines.context_line;
}

// The topics an expectation can mean, in file order.
std::vector<int> topics_named(const LoadedKb& loaded, const TurnExpectation& expected) {
  std::vector<int> named;
  for (int topic = 0; topic < loaded.kb.topic_count; ++topic) {
    if (expected.kind == TurnExpectation::Kind::TopicLine) {
      if (topic_on_line(loaded, topic, expected.number)) named.push_back(topic);
      // A line number settles the topic by itself, so neither keyword nor context is looked at.
      continue;
    }
    if (!has_keyword(loaded, topic, expected.text)) continue;
    const Slot& context = loaded.kb.topics[topic].context;
    // The context is compared by its beginning and with exact letter case. A topic without a
    // context never matches, while an empty expected context, written after "", matches any topic
    // with this keyword that has one.
    if (expected.kind == TurnExpectation::Kind::TopicAfter &&
        !(context && std::string_view(*context).starts_with(expected.context)))
      continue;
    named.push_back(topic);
  }
  return named;
}

int lines_in(const LoadedKb& loaded) {
  // A last line without a newline counts too: "a\nb" and "a\nb\n" both have two lines, and an
  // empty file has none.
  int lines = static_cast<int>(std::count(loaded.bytes.begin(), loaded.bytes.end(), '\n'));
  return lines + (!loaded.bytes.empty() && loaded.bytes.back() != '\n' ? 1 : 0);
}

std::string topic_list(const LoadedKb& loaded, const std::vector<int>& topics) {
  std::string list;
  for (int topic : topics) list += (list.empty() ? "" : ", ") + topic_reference(loaded, topic);
  return list;
}

// What is wrong with a topic expectation that names no one topic.
std::string naming_error(const LoadedKb& loaded, const TurnExpectation& expected,
                         const std::vector<int>& named) {
  std::string line = std::to_string(expected.line) + ": ";
  if (expected.kind == TurnExpectation::Kind::TopicLine) {
    int last = lines_in(loaded);
    if (expected.number > last)
      return line + "line " + std::to_string(expected.number) + " is past the end of the " +
             "knowledge base, which has " + std::to_string(last) + " lines";
    return line + "line " + std::to_string(expected.number) +
           " is neither the keyword nor the context line of a topic";
  }
  std::string what = "the keyword " + quoted(unquoted(expected.text));
  if (expected.kind == TurnExpectation::Kind::TopicAfter)
    what += " after a context that begins " + quoted(expected.context);
  // The caller comes here with any number of topics but one, so what is left after the empty list
  // is an ambiguous name.
  if (named.empty()) return line + "no topic has " + what;
  return line + "several topics have " + what + ": " + topic_list(loaded, named) +
         "; name one by its context (topic KEYWORD after \"CONTEXT\") or by its line " +
         "(topic line N)";
}

// The kinds that need looking up in the knowledge base before a run; resolve_expectations passes
// over the others.
bool names_a_topic(TurnExpectation::Kind kind) {
  return kind == TurnExpectation::Kind::Topic || kind == TurnExpectation::Kind::TopicAfter ||
         kind == TurnExpectation::Kind::TopicLine;
}

// Needs resolve_expectations to have run: the three topic kinds differ only in how the topic was
// named, and by now each is compared by the index stored in `topic`.
bool holds(const TurnRecord& got, const TurnExpectation& expected) {
  switch (expected.kind) {
    case TurnExpectation::Kind::Topic:
    case TurnExpectation::Kind::TopicAfter:
    case TurnExpectation::Kind::TopicLine:
      return got.choice && got.choice->topic == expected.topic;
    case TurnExpectation::Kind::Reply:
      // The beginning of the reply is enough, in exact letter case. With no text after "reply ",
      // any reply will do.
      return got.replied && std::string_view(got.reply).starts_with(expected.text);
    case TurnExpectation::Kind::NoMatch:
      // A farewell word also leaves the turn without a choice, so it has to be ruled out. Whether
      // a no-match reply was actually given plays no part.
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
    case TurnExpectation::Kind::TopicAfter:
      return "topic " + escape_text(expected.text) + " after " + quoted(expected.context);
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
  // Asked in the same order of precedence as holds() uses for no-match: a farewell turn has no
  // topic, and would otherwise be described as one that found none.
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
    // Records and scripted turns are paired by position. Fewer records than questions means that
    // an earlier question ended the conversation. A question may also lack expectations, hence the
    // test before expected[0].
    if (i >= turns.size())
      return head + "  - " + (turn.expected.empty() ? "an answer" : described(turn.expected[0])) +
             "\n  + the conversation had ended before it\n";
    // All the expectations under a question must hold, so a topic and a reply can be asked for
    // together. Only the first that fails is told, and later turns are not looked at, since they
    // may differ merely as a consequence.
    for (const TurnExpectation& expected : turn.expected)
      if (!holds(turns[i], expected))
        return head + "  - " + described(expected) + "\n  + " + what_happened(loaded, turns[i]) +
               "\n";
  }
  return "";
}

constexpr std::string_view kAfter = " after \"";

// Reads one expectation, or gives none when the line has no known form. "topic line " must be
// tried before "topic ", which would match it too; so what follows "topic line " is always taken
// for a number, and "topic line up" is refused.
std::optional<TurnExpectation> parse_expectation(std::string_view line, int number) {
  TurnExpectation expected;
  expected.line = number;
  if (line == "no-match") {
    expected.kind = TurnExpectation::Kind::NoMatch;
  } else if (line == "end") {
    expected.kind = TurnExpectation::Kind::End;
  } else if (line.starts_with("topic line ")) {
    std::string_view digits = line.substr(11);
    // from_chars would accept a minus sign and stop quietly at the first character that is no
    // digit, so "12x" would pass as 12 without this test.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    // A number past an int's range names no line of any file.
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), expected.number);
    if (error != std::errc()) return std::nullopt;
    expected.kind = TurnExpectation::Kind::TopicLine;
  } else if (line.starts_with("topic ")) {
    line.remove_prefix(6);
    // The keyword may hold blanks, and the context quotes: the context is
    // what stands between the last ' after "' and the closing quote.
    size_t after = line.rfind(kAfter);
    // For BEER after "WINE", `after` is 4 and the marker 8 long, so the context starts at 12 and
    // takes 17 - 4 - 8 - 1 = 4 letters, WINE. The size test keeps the opening quote from serving
    // as the closing one: a line that stops right after it is read as a plain keyword.
    if (after != std::string_view::npos && line.size() > after + kAfter.size() &&
        line.ends_with('"')) {
      expected.kind = TurnExpectation::Kind::TopicAfter;
      expected.context =
          line.substr(after + kAfter.size(), line.size() - after - kAfter.size() - 1);
      // Shortened only now, because the context above is cut from the whole line.
      line = line.substr(0, after);
    } else {
      expected.kind = TurnExpectation::Kind::Topic;
    }
    expected.text = line;
  } else if (line.starts_with("reply ")) {
    expected.kind = TurnExpectation::Kind::Reply;
    expected.text = line.substr(6);
  } else {
    return std::nullopt;
  }
  return expected;
}

}  // namespace

namespace {

// Called wherever a question can be finished: at the next question, at a blank line and at the end
// of the text. Looking at the last turn is therefore enough, as those before it were checked when
// their successor came.
void require_expectation(ConversationTests& tests, const TestConversation* open) {
  if (!open || open->turns.empty() || !open->turns.back().expected.empty()) return;
  const TestTurn& turn = open->turns.back();
  tests.errors.push_back(std::to_string(turn.line) + ": the question " + quoted(turn.question) +
                         " has no expectation: say what must answer it (topic, reply, " +
                         "no-match or end)");
}

}  // namespace

ConversationTests parse_conversation_tests(std::string_view text) {
  ConversationTests tests;
  // The conversation being read, or null between conversations. It points into
  // `tests.conversations`, which grows only while this is null, so the pointer is never left
  // dangling by a push_back.
  TestConversation* open = nullptr;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Comments and blank lines are counted as well, so that messages give the line's true place in
    // the script.
    ++number;
    // Done before the blank line is looked for, so that a blank line ending in CR LF still closes
    // a conversation.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skipped before anything else is decided: a comment between two turns does not end the
    // conversation.
    if (line.starts_with(";")) continue;
    if (line.empty()) {
      require_expectation(tests, open);
      open = nullptr;
      continue;
    }
    if (line.starts_with(">")) {
      require_expectation(tests, open);
      line.remove_prefix(1);
      // Only one blank after the ">" is layout; any more belong to the question and are typed with
      // it.
      if (line.starts_with(" ")) line.remove_prefix(1);
      if (!open) {
        tests.conversations.push_back(TestConversation{number, {}});
        open = &tests.conversations.back();
      }
      open->turns.push_back(TestTurn{number, std::string(line), {}});
      continue;
    }
    std::optional<TurnExpectation> expected = parse_expectation(line, number);
    // A refused line is not added to the turn, so a question whose only expectation is mistyped is
    // also reported as having none.
    if (!expected) {
      tests.errors.push_back(std::to_string(number) + ": not a question (> ...), nor topic, " +
                             "topic line N, reply ..., no-match or end: " + quoted(line));
    } else if (!open) {
      tests.errors.push_back(std::to_string(number) + ": " + quoted(line) + " follows no question");
    } else {
      open->turns.back().expected.push_back(*expected);
    }
  }
  // The text may end without a blank line after the last question.
  require_expectation(tests, open);
  return tests;
}

// Must be called with the knowledge base that the tests will run on, since it stores indices into
// its topics. An expectation that fits no topic or several gets an error and its `topic` is left
// as it was.
void resolve_expectations(const LoadedKb& loaded, ConversationTests& tests) {
  for (TestConversation& conversation : tests.conversations)
    for (TestTurn& turn : conversation.turns)
      for (TurnExpectation& expected : turn.expected) {
        if (!names_a_topic(expected.kind)) continue;
        std::vector<int> named = topics_named(loaded, expected);
        if (named.size() == 1)
          expected.topic = named.front();
        else
          tests.errors.push_back(naming_error(loaded, expected, named));
      }
}

TestRun run_conversation_tests(const LoadedKb& loaded, const ConversationTests& tests,
                               std::string_view file_name, LocalTime start) {
  TestRun run;
  const PhraseIndex phrase_index(loaded.kb);
  for (const TestConversation& conversation : tests.conversations) {
    ++run.conversations;
    // Every conversation gets a fresh backend, console and recorder and the same start time, so
    // one test does not carry over its turns or keys to the next.
    std::string difference = first_difference(
        loaded, conversation, converse(loaded, phrase_index, conversation, start), file_name);
    if (difference.empty()) {
      ++run.passed;
    } else {
      // The position in `tests.conversations`, counted from zero; the counter was already raised
      // for this conversation, so the first one to fail gives 1 - 1 = 0.
      run.failed.push_back(static_cast<size_t>(run.conversations - 1));
      run.report += difference;
    }
  }
  int failed = run.conversations - run.passed;
  // The summary comes after all the differences and is written even when there are none, or no
  // conversations at all.
  run.report += escape_text(file_name) + ": " + std::to_string(run.conversations) +
                (run.conversations == 1 ? " conversation, " : " conversations, ") +
                std::to_string(run.passed) + " passed, " + std::to_string(failed) + " failed\n";
  return run;
}

}  // namespace mirdlek
