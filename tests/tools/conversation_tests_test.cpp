#include "conversation_tests.h"

#include <gtest/gtest.h>

#include "console/memory_backend.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::contains;

LoadedKb printer_desk() {
  return test_support::load_lines({
      "1",
      "Hello.",  // 1-2
      "NOMATCH",
      "1",
      "Tell me more.",  // 3-5
      "",
      "PRINTER",
      "1",
      "Is the printer switched on?",  // 6-9
      "Is the printer switched on?",
      "\"NO \"",
      "1",
      "Then switch it on.",  // 10-13
      "Is the printer switched on?",
      "\"YES \"",
      "1",
      "Good. Does it print?",  // 14-17
      "",
      "BYE NOW",
      "1",
      "Goodbye.*BYE*",  // 18-21
  });
}

TestRun run(const std::string& tests) {
  ConversationTests parsed = parse_conversation_tests(tests);
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  return run_conversation_tests(printer_desk(), parsed, "t.txt", MemoryBackend::default_start());
}

TEST(ConversationTests, AChainOfTurnsPassesWhenEachTurnAnswersAsWritten) {
  TestRun result =
      run("; the chain: printer, then no\n"
          "> my printer is broken\n"
          "topic PRINTER\n"
          "reply Is the printer\n"
          "> no it is off\n"
          "topic line 11\n"
          "> what?\n"
          "no-match\n"
          "\n"
          "> yes\n"
          "no-match\n"
          "> bye now\n"
          "topic \"BYE NOW\"\n"
          "end\n");
  EXPECT_EQ(result.conversations, 2);
  EXPECT_EQ(result.passed, 2);
  EXPECT_EQ(result.report, "t.txt: 2 conversations, 2 passed, 0 failed\n");
}

TEST(ConversationTests, TheFirstTurnThatDiffersIsReportedAsADiff) {
  // Each conversation starts afresh: the yes finds no printer question before it.
  TestRun result =
      run("> printer\n"
          "> yes\n"
          "topic \"NO \"\n"
          "> never reached\n"
          "no-match\n"
          "\n"
          "> bye\n"
          "> printer\n");
  EXPECT_EQ(result.passed, 0);
  EXPECT_EQ(result.report,
            "t.txt:2: turn 2 of the conversation at line 1 differs\n"
            "  > yes\n"
            "  - topic \"NO \"\n"
            "  + topic \"YES \" at line 15 by its keyword \"YES \", found in \"[yes ]\", "
            "response 1: \"Good. Does it print?\"\n"
            "t.txt:8: turn 2 of the conversation at line 7 differs\n"
            "  > printer\n"
            "  - an answer\n"
            "  + the conversation had ended before it\n"
            "t.txt: 2 conversations, 0 passed, 2 failed\n");
}

TEST(ConversationTests, NoMatchAndTheEndAreTold) {
  TestRun result = run("> hello there\ntopic PRINTER\n> nothing\nend\n");
  EXPECT_TRUE(contains(result.report,
                       "  - topic PRINTER\n  + no topic: no-match reply 1: "
                       "\"Tell me more.\"\n"));
}

TEST(ConversationTests, LinesNotUnderstoodAreErrorsWithTheirLine) {
  ConversationTests parsed = parse_conversation_tests("topic PRINTER\n> printer\nrepyl Is\n");
  ASSERT_EQ(parsed.errors.size(), 2u);
  EXPECT_TRUE(contains(parsed.errors[0], "1: \"topic PRINTER\" follows no question"));
  EXPECT_TRUE(contains(parsed.errors[1], "3: not a question"));
}

// A line number no file can reach is a line not understood, not a crash.
TEST(ConversationTests, ALineNumberPastAnyFileIsNotUnderstood) {
  ConversationTests parsed =
      parse_conversation_tests("> printer\ntopic line 99999999999\ntopic line 2147483647\n");
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_TRUE(contains(parsed.errors[0], "2: not a question"));
  ASSERT_EQ(parsed.conversations.at(0).turns.at(0).expected.size(), 1u);
  EXPECT_EQ(parsed.conversations[0].turns[0].expected[0].number, 2147483647);
}

}  // namespace
}  // namespace mirdlek
