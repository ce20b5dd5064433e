#include "kb/kb_navigation.h"

#include <gtest/gtest.h>

#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

// Two no-match blocks, the second replacing the first reply of the first;
// a follow-up topic after the printer topic, and a topic whose alias an
// earlier topic answers first.
LoadedKb sample_kb() {
  return test_support::load_lines({
      "1",                            // 1
      "Hello.",                       // 2
      "NOMATCH",                      // 3
      "2",                            // 4
      "Is the printer switched on?",  // 5: replaced below, never given
      "Say more.",                    // 6
      "NOMATCH",                      // 7
      "1",                            // 8
      "Which part is it?",            // 9
      "",                             // 10
      "PRINTER",                      // 11
      "*ALIAS* INK",                  // 12
      "1",                            // 13
      "Is the printer switched on?",  // 14
      "Is the printer",               // 15
      "\"YES \"",                     // 16
      "1",                            // 17
      "Print a test page.",           // 18
      "",                             // 19
      "PAPER",                        // 20
      "*ALIAS* INK PAPER",            // 21
      "1",                            // 22
      "Load it face down.",           // 23
  });
}

TEST(KbNavigation, OutlinesTheBlocksFromFirstToLastLine) {
  using Kind = OutlineEntry::Kind;
  std::vector<OutlineEntry> expected = {
      {Kind::Greetings, -1, 1, 2, 1, 1}, {Kind::NoMatches, -1, 3, 6, 3, 2},
      {Kind::NoMatches, -1, 7, 9, 7, 1}, {Kind::Topic, 0, 10, 14, 11, 0},
      {Kind::Topic, 1, 15, 18, 16, 0},   {Kind::Topic, 2, 19, 23, 20, 0},
  };
  EXPECT_EQ(outline(sample_kb()), expected);
}

TEST(KbNavigation, LeadsFromContextsToRepliesAndBack) {
  LoadedKb loaded = sample_kb();
  std::vector<int> fitting;
  for (const KbLine* reply : replies_fitting(loaded, 1)) fitting.push_back(reply->line_number);
  // The first no-match reply says the same, but the second block replaced it.
  EXPECT_EQ(fitting, std::vector<int>{14});
  EXPECT_EQ(reply_template(loaded, *lines_at(loaded, 5).front()), nullptr);
  EXPECT_EQ(topics_made_eligible(loaded, *lines_at(loaded, 14).front()), std::vector<int>{1});
  EXPECT_TRUE(replies_fitting(loaded, 0).empty());  // no context: eligible after any reply
}

TEST(KbNavigation, NamesTheEarlierTopicThatAnswersAPhraseFirst) {
  EXPECT_EQ(phrases_taken_earlier(sample_kb(), 2),
            (std::vector<TakenPhrase>{{21, "INK PAPER", 0}}));
}

}  // namespace
}  // namespace mirdlek
