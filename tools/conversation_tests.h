// `mirdlek-kb test`: conversations written down with what must answer each
// question, run through the program's own conversation engine, question by
// question, as the program runs them. Sample questions test one turn; these
// test chains of turns (join, then no, then yes).
//
// The file, line by line:
//   ; a comment
//   > my printer will not print     a question, typed as its keys and Enter
//   topic PRINTER                   what must answer it: the topic with this
//                                     keyword (quotes optional), which must
//                                     be the keyword of one topic only,
//   topic NO  after "Is the printer"  or the topic with this keyword whose
//                                     context begins so,
//   topic line 12                     or with its keyword or context on this line,
//   reply Let us find out             or a reply that begins so,
//   no-match                          or no topic (a no-match reply, or none),
//   end                               or the conversation ends at it.
// A question has one such line or more. An empty line ends a conversation;
// the next question starts a new one, greeted afresh. A line that names no
// topic of the knowledge base, or several, and a question without an
// expectation are mistakes of the test file, reported before anything runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "conversation/topic_matching.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

struct TurnExpectation {
  enum class Kind { Topic, TopicAfter, TopicLine, Reply, NoMatch, End };
  Kind kind = Kind::NoMatch;
  std::string text;     // Topic, TopicAfter: the keyword line; Reply: the start of the reply
  std::string context;  // TopicAfter: the start of the topic's context
  int number = 0;       // TopicLine: the file line
  int line = 0;         // where the expectation stands in the test file
  int topic = -1;       // Topic kinds: the topic named, once resolved
};

struct TestTurn {
  int line = 0;  // of the question in the test file
  std::string question;
  std::vector<TurnExpectation> expected;
};

struct TestConversation {
  int line = 0;  // of its first question
  std::vector<TestTurn> turns;
};

struct ConversationTests {
  std::vector<TestConversation> conversations;
  std::vector<std::string> errors;  // "LINE: what is wrong", for lines not understood
};

ConversationTests parse_conversation_tests(std::string_view text);

// Finds the one topic each topic expectation names in the knowledge base;
// a name that fits no topic or several, and a line past the end of the
// file, are errors of the test file.
void resolve_expectations(const LoadedKb& loaded, ConversationTests& tests);

// What the engine did with one question line of a conversation.
struct TurnRecord {
  std::string line;
  std::string question_text;  // as the engine understood it
  std::optional<TopicChoice> choice;
  bool farewell = false;
  std::optional<int> response;    // the response slot given
  std::optional<int> nomatch;     // the no-match slot given
  std::string reply;              // the expanded reply to it, the first if more
  std::string reply_template;     // the template it was expanded from
  std::string previous_template;  // of the reply before the question: the greeting's, at first
  bool replied = false;
  bool ended = false;  // the conversation ended at this turn
};

// Types the questions, one after another, into a fresh engine whose clock
// starts at `start`, until they run out or the conversation ends. The
// phrase index of the loaded knowledge base, when the caller has built it,
// is shared by every conversation it runs.
std::vector<TurnRecord> converse_questions(const LoadedKb& loaded, const PhraseIndex& phrase_index,
                                           const std::vector<std::string>& questions,
                                           LocalTime start);
std::vector<TurnRecord> converse_questions(const LoadedKb& loaded,
                                           const std::vector<std::string>& questions,
                                           LocalTime start);

struct TestRun {
  int conversations = 0;
  int passed = 0;
  std::vector<size_t> failed;  // the conversations that differ, by index
  std::string report;  // a diff-like paragraph for each conversation that fails, and a summary
};

// Runs each conversation on a fresh engine whose clock starts at `start`
// (the knowledge base loaded at its hour), and stops each at its first turn
// that differs from what the test expects. The expectations are resolved.
TestRun run_conversation_tests(const LoadedKb& loaded, const ConversationTests& tests,
                               std::string_view file_name, LocalTime start);

}  // namespace mirdlek
