/*
 * Puts questions to a small knowledge base and checks how the outcome is written down as
 * expectation lines, and how a test text is rewritten with such lines. The table-driven part
 * compares the lines of the last turn only. The Update tests send a text through parsing,
 * resolving and updating, in that order, and compare the result with its line endings. The final
 * test covers reading a plain file of questions.
 */
#include "test_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

// Two chains with a YES follow-up each, two topics that only their lines
// tell apart, a reply that begins with a token and one that ends the run.
LoadedKb desk() {
  return test_support::load_lines({
      "1",
      "Hello.",
      "NOMATCH",
      "1",
      "Tell me more.",  // 1-5
      "",
      "PRINTER",
      "1",
      "Is the printer switched on?",  // 6-9
      "",
      "SCANNER",
      "1",
      "Is the scanner plugged in?",  // 10-13
      "Is the printer switched on?",
      "\"YES \"",
      "1",
      "Good, it prints.",  // 14-17
      "Is the scanner plugged in?",
      "\"YES \"",
      "1",
      "Good, it scans.",  // 18-21
      "",
      "TWIN",
      "1",
      "*KEYWORD* one.",  // 22-25
      "",
      "TWIN",
      "1",
      "Twin two.",  // 26-29
      "",
      "LEAVE",
      "1",
      "Goodbye.*BYE* unseen",  // 30-33
      "",
      "TIME",
      "1",
      "It is *TIME* now.",  // 34-37
  });
}

struct RecordCase {
  std::string name;
  std::vector<std::string> questions;
  std::vector<std::string> last_turn;  // the expectation lines of the last question
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RecordCase. Without it a failing case is printed as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

class Recording : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Recording, ExpectsWhatTheEngineDid) {
  LoadedKb loaded = desk();
  std::vector<TurnRecord> turns =
      converse_questions(loaded, GetParam().questions, MemoryBackend::default_start());
  // back() needs at least one turn, so a wrong count has to stop the test here.
  ASSERT_EQ(turns.size(), GetParam().questions.size());
  EXPECT_EQ(expectation_lines(loaded, turns.back()), GetParam().last_turn);
}

// The twins share phrase and context, so only a line number tells them apart, and a reply that
// opens with a token leaves no text for a reply line. For TIME the text stops at "It is", which
// keeps the clock out. The first unmatched question uses up the one NOMATCH reply, so the second
// ends the run.
INSTANTIATE_TEST_SUITE_P(
    Turns, Recording,
    ::testing::Values(
        RecordCase{"a_keyword_of_one_topic",
                   {"the printer"},
                   {"topic PRINTER", "reply Is the printer switched on?"}},
        RecordCase{
            "a_follow_up_by_its_context",
            {"the scanner", "yes"},
            {"topic \"YES \" after \"Is the scanner plugged in?\"", "reply Good, it scans."}},
        RecordCase{"twins_by_their_line", {"twin"}, {"topic line 23"}},
        RecordCase{
            "the_reply_up_to_its_first_token", {"what time is it"}, {"topic TIME", "reply It is"}},
        RecordCase{"a_reply_that_ends_the_conversation",
                   {"leave"},
                   {"topic LEAVE", "reply Goodbye.", "end"}},
        RecordCase{"no_match", {"hello"}, {"no-match", "reply Tell me more."}},
        RecordCase{"no_match_reply_left", {"hello", "hello again"}, {"no-match", "end"}},
        RecordCase{"a_farewell_word", {"quit"}, {"end"}}),
    [](const auto& info) { return info.param.name; });

TestUpdate updated(const LoadedKb& loaded, const std::string& text) {
  ConversationTests tests = parse_conversation_tests(text);
  // ASSERT_TRUE cannot be used in a function that returns a value, so the update still runs after
  // a parse error.
  EXPECT_TRUE(tests.errors.empty());
  resolve_expectations(loaded, tests);
  return update_tests(loaded, text, tests, MemoryBackend::default_start());
}

TEST(Update, RewritesOnlyTheExpectationsOfConversationsThatDiffer) {
  TestUpdate update = updated(desk(),
                              "; the desk\r\n"
                              "> the printer\r\n"
                              "; a note on the turn\r\n"
                              "no-match\r\n"
                              "> yes\r\n"
                              "topic line 15\r\n"
                              "\r\n"
                              "> the scanner\r\n"
                              "topic SCANNER\r\n");
  EXPECT_EQ(update.updated, 1);
  EXPECT_EQ(update.text,
            "; the desk\r\n"
            "> the printer\r\n"
            "topic PRINTER\r\n"
            "reply Is the printer switched on?\r\n"
            "; a note on the turn\r\n"
            "> yes\r\n"
            "topic \"YES \" after \"Is the printer switched on?\"\r\n"
            "reply Good, it prints.\r\n"
            "\r\n"
            "> the scanner\r\n"
            "topic SCANNER\r\n");
}

// TWIN fits two topics and SCANNERS none. Both turns belong to one conversation, so the count is
// 1.
TEST(Update, NamesThatFitNoOneTopicAreWrittenAnew) {
  TestUpdate update = updated(desk(), "> twin\ntopic TWIN\n> the scanner\ntopic SCANNERS\n");
  EXPECT_EQ(update.updated, 1);
  EXPECT_EQ(update.text,
            "> twin\ntopic line 23\n> the scanner\ntopic SCANNER\n"
            "reply Is the scanner plugged in?\n");
}

// The expectation of the unasked question goes too; left in place it would follow the lines of the
// "leave" turn.
TEST(Update, QuestionsAfterTheEndBecomeComments) {
  TestUpdate update = updated(desk(), "> leave\ntopic PRINTER\n> the printer\ntopic PRINTER\n");
  EXPECT_EQ(update.text,
            "> leave\ntopic LEAVE\nreply Goodbye.\nend\n"
            "; not asked, the conversation has ended: > the printer\n");
}

TEST(Update, AFileThatHoldsLeavesItAsItIs) {
  std::string text = "> the printer\ntopic PRINTER\n; end of file";
  TestUpdate update = updated(desk(), text);
  EXPECT_EQ(update.updated, 0);
  EXPECT_EQ(update.text, text);
}

TEST(QuestionFile, EmptyLinesSeparateConversationsAndControlBytesAreErrors) {
  std::vector<std::string> errors;
  QuestionConversations conversations =
      read_question_file("one\r\ntwo\n\n\nthree\nbad \x1b[2J\n", errors);
  ASSERT_EQ(conversations.size(), 2u);
  EXPECT_EQ(conversations[0].size(), 2u);
  EXPECT_EQ(conversations[0][1].text, "two");
  EXPECT_EQ(conversations[1][0].line, 5);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 19), "6: a control byte i");
}

}  // namespace
}  // namespace mirdlek
