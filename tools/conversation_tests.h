// `mirdlek-kb test`: conversations written down with what must answer each
// question, run through the program's own conversation engine, question by
// question, as the program runs them. Sample questions test one turn; these
// test chains of turns (join, then no, then yes).
//
// The file, line by line:
//   ; a comment
//   > my printer will not print     a question, typed as its keys and Enter
//   topic "PRINT"                   what must answer it: the topic with this
//   topic line 12                     keyword line, or with its keyword or
//                                     context on this line,
//   reply Let us find out             or a reply that begins so,
//   no-match                          or no topic (a no-match reply, or none),
//   end                               or the conversation ends at it.
// A question may have several such lines, or none. An empty line ends a
// conversation; the next question starts a new one, greeted afresh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

struct TurnExpectation {
  enum class Kind { Topic, TopicLine, Reply, NoMatch, End };
  Kind kind = Kind::NoMatch;
  std::string text;  // Topic: the keyword line; Reply: the start of the reply
  int number = 0;    // TopicLine: the file line
  int line = 0;      // where the expectation stands in the test file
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

struct TestRun {
  int conversations = 0;
  int passed = 0;
  std::string report;  // a diff-like paragraph for each conversation that fails, and a summary
};

// Runs each conversation on a fresh engine whose clock starts at `start`
// (the knowledge base loaded at its hour), and stops each at its first turn
// that differs from what the test expects.
TestRun run_conversation_tests(const LoadedKb& loaded, const ConversationTests& tests,
                               std::string_view file_name, LocalTime start);

}  // namespace mirdlek
