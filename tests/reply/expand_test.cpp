/*
 * Runs reply templates through expand_template and checks both the reply text and the texts handed
 * back with it, since some tokens change the keyword, the question or the clock time. A table
 * covers the tokens that need no clock, under a clock that fails the test when read. Separate
 * tests pass in a counting or fixed clock, and the last ones check the 499-character limit, with
 * chosen and with random input.
 */
#include "reply/expand.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace mirdlek {
namespace {

// One row of the table: the inputs in the order the rows give them, then the expected reply. Rows
// that expect no side effect leave out the last two fields.
struct ExpansionCase {
  const char* name;
  std::string question;
  std::string keyword;
  std::string previous;
  std::string template_text;
  std::string expected;
  // What the side effects leave; none: unchanged.
  std::optional<std::string> keyword_after = std::nullopt;
  std::optional<std::string> question_after = std::nullopt;
};

// The closing blank counts: after "install" the rest is " windows ", with a blank on each side. It
// stands before kCases because the rows copy it while they are initialized, in order of
// definition.
const std::string kWindows = "how do I install windows ";

// With an empty or unfound keyword, the rest tokens give the whole question; *next* gives its
// first word for an empty keyword and nothing for an unfound one. In SentenceEndShortensQuestion,
// *ROS* cuts "a b. c d " to "a b", so the later *rest* also gives " b". In RemovalFormsToken the
// empty keyword turns "*US*keyword*ER*" into "*USER*", which then becomes "my friend".
const ExpansionCase kCases[] = {
    {"NoTokens", kWindows, "install", "Before.", "Just plain text.", "Just plain text."},
    {"Keyword", kWindows, "install", "", "[*keyword*]", "[install]"},
    {"KeywordCapitals", kWindows, "install", "", "[*KEYWORD*]", "[INSTALL]", "INSTALL"},
    {"RestOfSentence", kWindows, "install", "", "[*ROS*|*ros*]", "[ windows | windows ]"},
    {"RestOfQuestion", kWindows, "install", "", "[*rest*|*REST*]", "[ windows | windows ]"},
    {"KeywordTitle", kWindows, "install", "", "[*Keyword*]", "[Install]"},
    {"NextWord", kWindows, "install", "", "[*next*]", "[windows]"},
    {"UserBothForms", kWindows, "install", "", "*user*, *USER* and *user*",
     "my friend, my friend and my friend"},
    {"Last", kWindows, "install", "You asked before.", "Again: *LAST*", "Again: You asked before."},
    // Every *keyword* goes before the first *KEYWORD* is looked at.
    {"KeywordBeforeCapitals", "please Install it ", "Install", "", "*KEYWORD* or *keyword*",
     "INSTALL or Install", "INSTALL"},
    // The capitals stay for the tokens after it: the phrase typed in small
    // letters is then no longer found in the question.
    {"AfterCapitals", kWindows, "install", "", "*KEYWORD*/*Keyword*/[*rest*]/[*next*]",
     "INSTALL/INSTALL/[how do I install windows ]/[]", "INSTALL"},
    {"AfterCapitalsTypedInCapitals", "how do I INSTALL windows ", "install", "",
     "*KEYWORD* [*rest*]", "INSTALL [ windows ]", "INSTALL"},
    {"BeforeFirstMatch", "what is a modem ", "", "",
     "[*keyword*|*KEYWORD*|*Keyword*|*rest*|*ROS*|*next*]",
     "[|||what is a modem |what is a modem |what]"},
    {"OpeningGreeting", "", "", "", "Hi[*keyword*|*Keyword*|*rest*|*ROS*|*next*|*LAST*]",
     "Hi[|||||]"},
    {"NextAtEndOfQuestion", "tell me about printers ", "printers", "", "See*next*, ok", "See, ok"},
    {"NextInsideWord", "my printer jams ", "print", "", "*next*", "er"},
    {"NextPhraseNotInQuestion", "how do I fix it ", "modem", "", "a *next* b *next*", "a  b "},
    {"LastInFirstReply", kWindows, "install", "", "[*LAST*]", "[]"},
    {"LastKeepsDelay", kWindows, "install", "Wait*DELAY* done", "*LAST*!", "Wait*DELAY* done!"},
    {"CaseVariantsAreText", kWindows, "install", "x", "*Next* *User* *Last* *Rest* *keyWord*",
     "*Next* *User* *Last* *Rest* *keyWord*"},
    {"SentenceEndShortensQuestion", "a b. c d ", "a", "", "*ROS*|*rest*|*ros*", " b| b| b",
     std::nullopt, "a b"},
    {"SentenceEndWithoutPhrase", "go on, please ", "xyz", "", "*ros*|*REST*", "go on|go on",
     std::nullopt, "go on"},
    // A previous reply holding a token's text never brings the token back.
    {"LastHoldingLast", kWindows, "install", "see *LAST*", "*LAST* and *LAST*",
     "see *LAST* and see *LAST*"},
    {"LastCompletingLast", kWindows, "install", "ST*", "*LA*LAST*", "*LAST*"},
    {"KeywordHoldingKeyword", "a *keyword* b ", "*keyword*", "", "<*keyword*>", "<*keyword*>"},
    // A removal that joins the text around it into the token: replaced too.
    {"RemovalFormsToken", "", "", "", "*US*keyword*ER*", "my friend"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpansionCase; failures then show the row's name.
void PrintTo(const ExpansionCase& c, std::ostream* os) {
  *os << c.name;
}

class ExpansionTable : public testing::TestWithParam<ExpansionCase> {};

TEST_P(ExpansionTable, FillsReplyTextAndLeavesItsSideEffects) {
  const ExpansionCase& c = GetParam();
  // Hour 1 is a marker: it is still there afterwards only if no clock reading replaced it.
  TemplateTexts texts{c.question, c.keyword, ClockTime{1, 2, 3, 4}};

  // ADD_FAILURE does not leave the function, so the lambda must still return a time.
  Expansion result = expand_template(c.template_text, texts, c.previous, [] {
    ADD_FAILURE() << "only *TIME* reads the clock";
    return LocalTime{};
  });

  EXPECT_EQ(result.reply_text, c.expected);
  // A row without an expected side effect falls back to its own input, so an unwanted change fails
  // too.
  EXPECT_EQ(result.texts.matched_keyword, c.keyword_after.value_or(c.keyword));
  EXPECT_EQ(result.texts.question_text, c.question_after.value_or(c.question));
  EXPECT_EQ(result.texts.clock_time.hour, 1) << "only *TIME* reads the clock";
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpansionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExpansionCase>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // or underscores, which binds the name of every new row.
                           return std::string(info.param.name);
                         });

// A clock that moves on a minute each time it is read.
ClockReading minute_clock() {
  // The count lives in the closure and is raised before use, so each new clock first gives 09:06,
  // then 09:07.
  return [minute = 5]() mutable {
    return LocalTime{Date{2024, 3, 7}, ClockTime{9, static_cast<uint8_t>(++minute), 0, 0}};
  };
}

TEST(ExpandTime, ReadsTheClockAtEachOccurrenceAndKeepsTheLastReading) {
  Expansion result = expand_template("It is *TIME*, no, *TIME*.", {}, "", minute_clock());

  EXPECT_EQ(result.reply_text, "It is 09:06, no, 09:07.");
  EXPECT_EQ(result.texts.clock_time.hour, 9);
  EXPECT_EQ(result.texts.clock_time.minute, 7);
}

// The last two clock fields, 59 and 99, neither show in the reply nor round the minute up.
TEST(ExpandTime, WritesHourAndMinuteWithTwoDigits) {
  Expansion result = expand_template("*TIME*", {}, "", [] {
    return LocalTime{Date{2024, 3, 7}, ClockTime{0, 7, 59, 99}};
  });

  EXPECT_EQ(result.reply_text, "00:07");
}

TEST(ExpandCapacity, KeepsTheFirst499CharactersOfALongExpansion) {
  TemplateTexts texts;
  texts.matched_keyword = "modem";

  // Every token is still replaced, also past the cut: the capitals happen.
  Expansion result =
      expand_template("*LAST*-*LAST*=*KEYWORD*", texts, std::string(400, 'a'), minute_clock());

  // 400 letters, the dash and 98 more letters make 499. Uncut, the expansion would be 400 + 1 +
  // 400 + 1 + 5 = 807 characters, with the capitals at the very end.
  EXPECT_EQ(result.reply_text, std::string(400, 'a') + "-" + std::string(98, 'a'));
  EXPECT_EQ(result.texts.matched_keyword, "MODEM");
}

// Texts built from pieces of tokens, in every part that the expansion reads:
// however the pieces fall, the expansion ends and the reply fits its buffer.
TEST(ExpandCapacity, EndsAndFitsWhateverTheInputsHold) {
  // Lone asterisks and bare names let tokens form across the joints, as "*", "keyword", "*" do.
  const std::string_view pieces[] = {"*",         "keyword", "KEYWORD", "LAST",   "*LAST*",
                                     "*keyword*", "*next*",  "*ROS*",   "*rest*", "*TIME*",
                                     "*USER*",    "a",       " ",       ".",      "*DELAY*"};
  // The fixed seed repeats the engine's numbers on each run, but the distribution's results may
  // differ between standard libraries.
  std::mt19937 random(7);
  auto text = [&](int max_pieces) {
    std::string out;
    for (int n = std::uniform_int_distribution<int>(0, max_pieces)(random); n > 0; --n)
      out += pieces[random() % std::size(pieces)];
    return out;
  };
  for (int i = 0; i < 3000; ++i) {
    TemplateTexts texts{text(6), text(2), ClockTime{}};
    // The order in which the two text() arguments are evaluated is unspecified, so compilers may
    // build different inputs from one seed. The previous reply can reach 60 pieces of 9
    // characters, 540 in all, which alone is past the limit.
    Expansion result = expand_template(text(40), texts, text(60), minute_clock());
    // This checks only the size; an expansion that never ended would show as a test that hangs.
    ASSERT_LE(result.reply_text.size(), 499u);
  }
}

}  // namespace
}  // namespace mirdlek
