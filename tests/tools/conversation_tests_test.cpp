/*
 * Plays written conversations against small knowledge bases built inline and compares the reports.
 * The order of calls is fixed: parse_conversation_tests turns text into turns,
 * resolve_expectations looks up the topics they name in one knowledge base, and
 * run_conversation_tests asks the questions and writes the report. The first two steps share the
 * errors list in the parsed tests, which is checked before a run.
 */
#include "conversation_tests.h"

#include <gtest/gtest.h>

#include "console/memory_backend.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::contains;

// The inner quotes keep the trailing space in the keywords "NO " and "YES ". Both topics carry the
// printer question as their context, so they can answer only after that reply, while PRINTER and
// BYE NOW have an empty context line.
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
  LoadedKb desk = printer_desk();
  ConversationTests parsed = parse_conversation_tests(tests);
  resolve_expectations(desk, parsed);
  // Errors of both steps land in the same list. The streamed front() is evaluated only when the
  // check fails, so never on an empty list.
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  return run_conversation_tests(desk, parsed, "t.txt", MemoryBackend::default_start());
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
          "reply Is the printer\n"
          "> yes\n"
          "topic \"NO \"\n"
          "> never reached\n"
          "no-match\n"
          "\n"
          "> bye\n"
          "end\n"
          "> printer\n"
          "topic PRINTER\n");
  EXPECT_EQ(result.passed, 0);
  EXPECT_EQ(result.report,
            "t.txt:3: turn 2 of the conversation at line 1 differs\n"
            "  > yes\n"
            "  - topic \"NO \"\n"
            "  + topic \"YES \" at line 15 by its keyword \"YES \", found in \"[yes ]\", "
            "response 1: \"Good. Does it print?\"\n"
            "t.txt:10: turn 2 of the conversation at line 8 differs\n"
            "  > printer\n"
            "  - topic PRINTER\n"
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
  ASSERT_EQ(parsed.errors.size(), 3u);
  EXPECT_TRUE(contains(parsed.errors[0], "1: \"topic PRINTER\" follows no question"));
  EXPECT_TRUE(contains(parsed.errors[1], "3: not a question"));
  EXPECT_TRUE(contains(parsed.errors[2], "2: the question \"printer\" has no expectation"));
}

// A line number no file can reach is a line not understood, not a crash.
TEST(ConversationTests, ALineNumberPastAnyFileIsNotUnderstood) {
  ConversationTests parsed =
      parse_conversation_tests("> printer\ntopic line 99999999999\ntopic line 2147483647\n");
  // The largest 32-bit signed integer is kept: the parser sees no knowledge base, and a line past
  // its end is left to resolve_expectations.
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_TRUE(contains(parsed.errors[0], "2: not a question"));
  ASSERT_EQ(parsed.conversations.at(0).turns.at(0).expected.size(), 1u);
  EXPECT_EQ(parsed.conversations[0].turns[0].expected[0].number, 2147483647);
}

// A desk where two chains each have their own YES follow-up, and a general
// NO before them: the keyword alone names no one topic.
LoadedKb two_chains() {
  return test_support::load_lines({
      "1",
      "Hello.",
      "NOMATCH",
      "1",
      "Tell me more.",  // 1-5
      "",
      "\"NO \"",
      "1",
      "A general no.",  // 6-9
      "",
      "PRINTER",
      "1",
      "Is the printer switched on?",  // 10-13
      "",
      "SCANNER",
      "1",
      "Is the scanner plugged in?",  // 14-17
      "Is the printer switched on?",
      "\"YES \"",
      "1",
      "Good, it prints.",  // 18-21
      "Is the scanner plugged in?",
      "\"YES \"",
      "1",
      "Good, it scans.",  // 22-25
  });
}

struct NamingCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  std::string name;
  std::string tests;
  std::string outcome;  // the error, or the summary line of the run
};

void PrintTo(const NamingCase& c, std::ostream* out) {
  *out << c.name;
}

class TopicNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(TopicNames, NameOneTopicOrAreAnError) {
  LoadedKb desk = two_chains();
  ConversationTests parsed = parse_conversation_tests(GetParam().tests);
  resolve_expectations(desk, parsed);
  if (!parsed.errors.empty()) {
    EXPECT_EQ(parsed.errors.front(), GetParam().outcome);
    return;
  }
  TestRun result = run_conversation_tests(desk, parsed, "t.txt", MemoryBackend::default_start());
  // Rows that report a difference begin like "t.txt:3:", with no space after the first colon, so
  // the last "t.txt: " starts the summary line.
  EXPECT_EQ(result.report.substr(result.report.rfind("t.txt: ")), GetParam().outcome + "\n")
      << result.report;
}

INSTANTIATE_TEST_SUITE_P(
    Expectations, TopicNames,
    ::testing::Values(
        NamingCase{"keyword_and_context_tell_the_chains_apart",
                   "> scanner\ntopic SCANNER\n> yes\ntopic YES  after \"Is the scanner\"\n",
                   "t.txt: 1 conversation, 1 passed, 0 failed"},
        NamingCase{"the_other_chain_fails",
                   "> scanner\ntopic SCANNER\n> yes\ntopic \"YES \" after \"Is the printer\"\n",
                   "t.txt: 1 conversation, 0 passed, 1 failed"},
        NamingCase{"the_general_no_is_not_a_chains_no",
                   "> printer\ntopic PRINTER\n> no\ntopic NO  after \"Is the printer\"\n",
                   "4: no topic has the keyword \"NO \" after a context that begins "
                   "\"Is the printer\""},
        NamingCase{"a_keyword_of_two_topics", "> printer\ntopic PRINTER\n> yes\ntopic \"YES \"\n",
                   "4: several topics have the keyword \"YES \": topic 4 \"YES \" (line 19), "
                   "topic 5 \"YES \" (line 23); name one by its context (topic KEYWORD after "
                   "\"CONTEXT\") or by its line (topic line N)"},
        NamingCase{"a_keyword_no_topic_has", "> printer\ntopic PRINTERS\n",
                   "2: no topic has the keyword \"PRINTERS\""},
        NamingCase{"a_line_past_the_file", "> printer\ntopic line 99\n",
                   "2: line 99 is past the end of the knowledge base, which has 25 lines"},
        NamingCase{"a_line_of_no_topic", "> printer\ntopic line 12\n",
                   "2: line 12 is neither the keyword nor the context line of a topic"},
        NamingCase{"the_context_line_names_its_topic",
                   "> printer\nreply Is\n> yes\ntopic line 18\n",
                   "t.txt: 1 conversation, 1 passed, 0 failed"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirdlek
