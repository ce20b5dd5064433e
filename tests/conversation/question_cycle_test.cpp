#include "conversation/question_cycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversation/conversation_fixture.h"
#include "conversation/run.h"
#include "conversation/startup.h"
#include "support/worked_example.h"

namespace mirdlek {
namespace {

using test_support::ConsoleRun;
using test_support::expected_log;
using test_support::kNothingLeft;
using test_support::kThankYou;
using test_support::kWorkedExample;
using test_support::question;
using test_support::read_file;
using test_support::reply;
using test_support::ScratchDir;
using test_support::write_file;

// A draw that makes neither a typo nor a pause, so the screen shows each
// reply exactly as written.
constexpr int kQuietDraw = 16384;

// A conversation on the in-memory console over a knowledge base built in
// place, logged in memory.
class QuestionCycle : public ::testing::Test {
 protected:
  QuestionCycle() {
    create_topic_table(kb());
    run.console.set_random_source([] { return kQuietDraw; });
  }

  KnowledgeBase& kb() { return run.kb; }
  const ConversationProgress& progress() { return run.progress(); }

  void add_topic(Slot context, std::string keyword, std::vector<Slot> responses) {
    Topic& topic = kb().topics[kb().topic_count++];
    topic.context = std::move(context);
    topic.keyword = std::move(keyword);
    for (size_t i = 0; i < responses.size(); ++i) topic.responses[i] = std::move(responses[i]);
  }
  void set_greetings(int16_t count, std::vector<Slot> greetings) {
    kb().greeting_count = count;
    for (size_t i = 0; i < greetings.size(); ++i) kb().greetings[i] = std::move(greetings[i]);
  }
  void set_nomatches(std::vector<Slot> replies) {
    kb().nomatch_count = static_cast<int16_t>(replies.size());
    for (size_t i = 0; i < replies.size(); ++i) kb().nomatches[i] = std::move(replies[i]);
  }
  void ask(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run.backend.push_keys(line + "\r");
  }
  // Runs the cycle until it ends the run or the keys run out.
  void converse() { run.converse_over_kb(); }
  std::string log() { return run.memory_log.bytes(); }
  // The first screen row, from the top, that begins with `text`; 0 if none.
  int row_beginning(const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
      if (run.row(r).rfind(text, 0) == 0) return r;
    return 0;
  }

  ScratchDir dir;
  ConsoleRun run;
};

TEST(QuestionCycleWorkedExample, ContextTopicAnswersRightAfterItsResponseAndNotOtherwise) {
  ScratchDir dir;
  write_file("mirdlek.dat", kWorkedExample);
  ConsoleRun run;
  run.backend.push_keys("yes\rWhere is the printer?\ryes\rit prints badly\ryes\r");
  run.converse_in_working_folder();
  EXPECT_EQ(read_file("mirdlek.log"),
            expected_log({
                reply("Hello. How can I help you?"),
                question("yes "),  // after the greeting the YES topic is not eligible
                reply("I am not sure I follow you."),
                question("Where is the printer  "),
                reply("Is the printer switched on?"),
                question("yes "),  // right after response 0: eligible
                reply("Then try printing a test page."),
                question("it prints badly "),
                reply("Is the cable plugged in?"),
                question("yes "),  // after response 1: not eligible, and no no-match reply left
                reply(kThankYou),
            }));
}

TEST_F(QuestionCycle, TopicGivesItsResponsesInSlotOrderThenOnlyTheFixedText) {
  set_greetings(1, {"Hi."});
  // Slot 1 is empty, slot 2 was given before the run, slot 3 is absent.
  add_topic(std::nullopt, "HELP", {"First.", "", "\x01Given already.", std::nullopt, "Last."});
  add_topic(std::nullopt, "HELP", {"A later topic must never answer."});
  set_nomatches({"Nor a no-match reply."});
  ask({"help", "Help me", "help", "help", "help"});
  converse();
  EXPECT_EQ(log(), expected_log({
                       reply("Hi."),
                       question("help "),
                       reply("First."),
                       question("Help me "),
                       reply(""),
                       question("help "),
                       reply("Last."),
                       question("help "),
                       reply(kNothingLeft),
                       question("help "),
                       reply(kNothingLeft),
                   }));
  ResponsesGiven given = progress().responses_given(0);
  EXPECT_TRUE(given[0]);
  EXPECT_TRUE(given[1]) << "an empty response, once given, counts as given";
  EXPECT_FALSE(given[2]) << "given before the run: the conversation never gave it";
  EXPECT_FALSE(given[3]);
  EXPECT_TRUE(given[4]);
  EXPECT_FALSE(progress().responses_given(1)[0]);
  EXPECT_FALSE(progress().used_nomatches[0]);
  // The fixed text ends its own line: the next prompt follows on the next row.
  int fixed = row_beginning("EXPERT> I have no further information on that subject available");
  ASSERT_GT(fixed, 0) << run.screen_text();
  EXPECT_EQ(run.row(fixed + 1).rfind("Question? help", 0), 0u) << run.screen_text();
  int last = row_beginning("EXPERT> Last.");
  ASSERT_GT(last, 0) << run.screen_text();
  EXPECT_EQ(run.row(last + 1), "");
  EXPECT_EQ(run.row(last + 2).rfind("Question? help", 0), 0u) << run.screen_text();
}

TEST_F(QuestionCycle, NoMatchRepliesAreUsedUpInOrderAndTheNextUnmatchedQuestionEndsTheRun) {
  set_greetings(1, {"Hi."});
  add_topic(std::nullopt, "CAT", {"Meow one.", "Meow two."});
  set_nomatches({"N0", "N1", "", "N3", "N4"});
  ask({"a", "cat", "b", "c", "cat", "d", "e", "f", "never read"});
  converse();
  EXPECT_EQ(log(), expected_log({
                       reply("Hi."),
                       question("a "),
                       reply("N0"),
                       question("cat "),
                       reply("Meow one."),
                       question("b "),
                       reply("N1"),
                       question("c "),
                       reply(""),  // an empty no-match reply is given and used up
                       question("cat "),
                       reply("Meow two."),
                       question("d "),
                       reply("N3"),
                       question("e "),
                       reply("N4"),
                       question("f "),
                       reply(kThankYou),
                   }));
  for (int slot = 0; slot < 5; ++slot) EXPECT_TRUE(progress().used_nomatches[slot]) << slot;
}

TEST(QuestionCycleNoMatch, SkipsAbsentSlotsAndReadsNoSlotPastTheDeclaredCountOrTheList) {
  struct Case {
    int16_t count;
    std::vector<std::string> replies;  // to the unmatched questions in turn; the thank-you follows
  } cases[] = {
      {5, {"N1"}},  // slot 5 lies past the declared count
      {100, {"N1", "N5", "N99"}},
      {32000, {"N1", "N5", "N99"}},  // declared above capacity: slot 99 is the last read
      {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ScratchDir dir;
    ConsoleRun run;
    run.console.set_random_source([] { return kQuietDraw; });
    KnowledgeBase& kb = run.kb;
    kb.greeting_count = 1;
    kb.greetings[0] = "Hi.";
    kb.nomatch_count = c.count;
    kb.nomatches[1] = "N1";  // slot 0 stays absent, as a comment line leaves it
    kb.nomatches[5] = "N5";
    kb.nomatches[99] = "N99";
    std::vector<test_support::LogEntry> expected = {reply("Hi.")};
    for (size_t i = 0; i <= c.replies.size(); ++i) {
      run.backend.push_keys("q" + std::to_string(i) + "\r");
      expected.push_back(question("q" + std::to_string(i) + " "));
      expected.push_back(reply(i < c.replies.size() ? c.replies[i] : kThankYou));
    }
    run.converse_over_kb();
    EXPECT_EQ(run.memory_log.bytes(), expected_log(expected));
  }
}

TEST_F(QuestionCycle, WithoutNoMatchRepliesTheFirstUnmatchedQuestionEndsTheRun) {
  set_greetings(1, {"Hi."});
  ask({"anything", "never read"});
  converse();
  EXPECT_EQ(log(), expected_log({reply("Hi."), question("anything "), reply(kThankYou)}));
  EXPECT_EQ(row_beginning("EXPERT> Thankyou for using the Korvath Ansobel."),
            row_beginning("Question? anything") + 4)
      << run.screen_text();
}

TEST_F(QuestionCycle, OnlyAWholeFarewellWordEndsTheRun) {
  struct Case {
    std::string typed;
    std::optional<std::string> question;  // none: the run ends without a question entry
  } cases[] = {
      {"bye", std::nullopt},
      {"Bye", std::nullopt},
      {"quit", std::nullopt},
      {"eXiT", std::nullopt},
      {"bye.", "bye  "},
      {" bye", " bye "},
      {"bye now", "bye now "},
      {"goodbye", "goodbye "},
      {std::string(70, 'a'), std::string(70, 'a') + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchDir dir;
    ConsoleRun run;
    run.console.set_random_source([] { return kQuietDraw; });
    run.kb.greeting_count = 1;
    run.kb.greetings[0] = "Hi.";
    run.kb.nomatch_count = 1;
    run.kb.nomatches[0] = "Pardon?";
    run.backend.push_keys(c.typed + "\r");
    run.converse_over_kb();
    if (c.question) {
      EXPECT_EQ(run.memory_log.bytes(),
                expected_log({reply("Hi."), question(*c.question), reply("Pardon?")}));
      EXPECT_EQ(run.progress().question_text, *c.question);
    } else {
      EXPECT_EQ(run.memory_log.bytes(), expected_log({reply("Hi."), reply(kThankYou)}));
      EXPECT_EQ(run.progress().question_text, "");
    }
  }
}

TEST_F(QuestionCycle, GreetsWithTheSlotOfTheFirstDraw) {
  struct Case {
    int16_t count;
    std::optional<int> first_draw;  // none: the program's own generator
    std::string greeting;
  } cases[] = {
      {1, std::nullopt, "G0"},
      {94, std::nullopt, "G0"},  // the generator's first result, 346,
                                 // gives slot 0 up to 94
      {95, std::nullopt, "G1"},
      {2, 32767, "G1"},
      {50, 32767, "G49"},
      {51, 32767, ""},  // slot 50 lies past the list
      {0, 32767, ""},   // no greeting declared
      {-3, 32767, ""},  // a negative count gives a negative index, never a slot
      {-3, 346, ""},    // ... or index 0, truncated towards zero, of a list declared empty
      {3, 32767, ""},   // slot 2, which a comment line left absent
      {4, 24576, ""},   // slot 3 holds the empty text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ScratchDir dir;
    ConsoleRun run;
    if (c.first_draw) {
      // The source outlives this block, so it keeps its own count of draws.
      run.console.set_random_source([draws = 0, first = *c.first_draw]() mutable {
        return draws++ == 0 ? first : kQuietDraw;
      });
    }
    KnowledgeBase& kb = run.kb;
    kb.greeting_count = c.count;
    for (int i = 0; i < kGreetingCapacity; ++i) kb.greetings[i] = "G" + std::to_string(i);
    kb.greetings[2].reset();
    kb.greetings[3] = "";
    run.converse_over_kb();
    EXPECT_EQ(run.memory_log.bytes(), expected_log({reply(c.greeting)}));
    EXPECT_EQ(run.progress().last_template, c.greeting);
  }
}

// How a tool asks a question in the context a topic names: the
// conversation begins right after a reply from that template, ungreeted.
TEST_F(QuestionCycle, FollowingATemplateBeginsWithoutAGreetingInItsContext) {
  set_greetings(1, {"Hi."});
  add_topic("Is it switched on?", "YES", {"Then try a test page."});
  set_nomatches({"Pardon?"});
  ask({"yes"});
  run.converse_over_kb("Is it switched on?");
  EXPECT_EQ(log(), expected_log({question("yes "), reply("Then try a test page.")}));
}

TEST_F(QuestionCycle, PromptOnTheLastTwoRowsIsMovedToTheBottomWithRoomAbove) {
  struct Case {
    int cursor_row;    // where the cycle starts
    int greeting_row;  // where the greeting stands when the prompt is shown
    int prompt_row;
  } cases[] = {
      {20, 21, 23},  // the cursor ends on row 23: nothing printed first
      {21, 20, 25},  // row 24
      {22, 20, 25},  // row 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_row);
    ConsoleRun run;
    run.console.set_random_source([] { return kQuietDraw; });
    run.kb.greeting_count = 1;
    run.kb.greetings[0] = "Hi.";
    // Where the cycle starts, once start-up has shown the banner.
    run.record.when_ready = [&run, row = c.cursor_row] { run.console.goto_xy(1, row); };
    run.converse_over_kb();
    EXPECT_EQ(run.row(c.greeting_row), "EXPERT> Hi.") << run.screen_text();
    EXPECT_EQ(run.row(c.prompt_row), "Question?") << run.screen_text();
    for (int r = c.greeting_row + 1; r < c.prompt_row; ++r) EXPECT_EQ(run.row(r), "") << r;
    EXPECT_EQ(run.console.cursor_y(), c.prompt_row);
  }
}

TEST(UnderstandLine, NormalisesTheQuestionAndSearchesItInCapitals) {
  UnderstoodLine understood = understand_line("What's  the time?");
  EXPECT_FALSE(understood.farewell);
  EXPECT_EQ(understood.question_text, "What's the time  ");
  EXPECT_EQ(understood.search_text, "WHAT'S THE TIME  ");
  EXPECT_EQ(understand_line("a\xe9"
                            "b")
                .search_text,
            "A B ");
}

TEST(UnderstandLine, OnlyAFarewellWordAloneEndsTheConversation) {
  for (const char* word : {"BYE", "bye", "Quit", "eXiT"})
    EXPECT_TRUE(understand_line(word).farewell) << word;
  for (const char* line : {"bye.", " bye", "bye now", "goodbye", ""})
    EXPECT_FALSE(understand_line(line).farewell) << line;
}

}  // namespace
}  // namespace mirdlek
