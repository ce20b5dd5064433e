/*
 * Gives boundary_findings small knowledge bases and short word lists, and checks which ordinary
 * words it reports as holding a topic's phrase. Each table case puts its topic lines after a fixed
 * greeting and no-match block, loads the text and cuts the findings down to the words they name,
 * with the phrase in brackets. The later tests cover a topic with a context, the mend offered for
 * a line, and the way CommonWords merges its lists.
 */
#include "check/check_boundaries.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

// The words each finding names, in the order shown, and those it ends
// after them; a finding of another shape is kept whole, so that no finding
// goes unseen.
std::vector<std::string> words_named(const std::vector<Diagnostic>& findings) {
  constexpr std::string_view kWordsFollow = "hold them: ";
  std::vector<std::string> words;
  for (const Diagnostic& finding : findings) {
    // A view into the finding, which outlives this step; emplace_back copies the part that is
    // kept.
    std::string_view message = finding.message;
    size_t at = message.find(kWordsFollow);
    words.emplace_back(at == std::string_view::npos ? message
                                                    : message.substr(at + kWordsFollow.size()));
  }
  return words;
}

// Gives the whole list one rank, so the order of words within a finding cannot come from their
// ranks.
CommonWords list_of(std::string_view lines) {
  CommonWords words;
  words.add_list(lines, 10);
  return words;
}

struct BoundaryCase {
  std::string name;
  std::vector<std::string> topics;  // the lines after the greeting and no-match blocks
  std::string words;                // the word list, one a line
  std::string named;                // what the finding names, or empty for none
};

void PrintTo(const BoundaryCase& c, std::ostream* os) {
  *os << c.name;
}

class PhraseInsideWords : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(PhraseInsideWords, IsReportedWithTheWordsThatHoldIt) {
  std::string text = "1\nHello.\nNOMATCH\n1\nSorry?\n";
  // The cases begin with an empty line, which parts their first topic from the no-match block.
  for (const std::string& line : GetParam().topics) text += line + "\n";
  std::vector<std::string> named =
      words_named(boundary_findings(load_kb_bytes(text, 9), list_of(GetParam().words)));
  // Comparing whole vectors makes a second, unexpected finding fail as well.
  EXPECT_EQ(named, GetParam().named.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{GetParam().named});
}

// In the first case PIN has letters after it in "pink", "spine" and "keeping", listed shortest
// first. A blank after the phrase would keep it out of those but not out of "spin", which is named
// apart; with "spin" alone there is no finding. In the second, five words hold AN, and the two
// longest, "thank" and "animal", are dropped to keep to three.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseInsideWords,
    ::testing::Values(
        BoundaryCase{"in_the_middle_and_at_the_start",
                     {"", "PIN", "1", "Your number."},
                     "keeping\npink\nspine\nspin\n",
                     "\"[pin]k\", \"s[pin]e\", \"kee[pin]g\"; a blank after it would not keep it "
                     "out of the words it ends: \"s[pin]\""},
        BoundaryCase{"at_most_three_words_shortest_first",
                     {"", "AN", "1", "A."},
                     "animal\nand\nany\nwant\nthank\n",
                     "\"[an]d\", \"[an]y\", \"w[an]t\""},
        BoundaryCase{"not_at_the_end_of_a_word_which_a_blank_after_it_cannot_help",
                     {"", "PIN", "1", "Your number."},
                     "spin\n",
                     ""},
        BoundaryCase{
            "not_with_a_blank_after_it", {"", "\"PIN \"", "1", "Your number."}, "pink\n", ""},
        BoundaryCase{"a_blank_before_it_keeps_it_out_of_the_middle_and_the_end",
                     {"", "\" HOT\"", "1", "Cool it."},
                     "photos\nhotel\nshot\n",
                     "\"[hot]el\""},
        BoundaryCase{"forms_of_the_word_are_meant",
                     {"", "PIN", "1", "Your number.", "", "HIRE", "1", "Yes.", "", "REPEAT", "1",
                      "Again.", "", "CARRY", "1", "Lift it."},
                     "pins\npinned\npinning\nhired\nhiring\nrepeatedly\ncarried\ncarries\n",
                     ""},
        BoundaryCase{"nor_do_longer_words_take_endings_that_make_another_word",
                     {"", "PART", "1", "Which part?"},
                     "party\nparts\nparted\n",
                     "\"[part]y\""},
        BoundaryCase{"short_words_take_no_ending_that_makes_another_word",
                     {"", "OFF", "1", "Switch it on."},
                     "offer\noffs\n",
                     "\"[off]er\""},
        BoundaryCase{"a_word_of_the_topics_own_texts_is_meant",
                     {"", ";? who may be a cardholder", "CARD", "1", "Anyone with a card."},
                     "cardholder\ncardboard\n",
                     "\"[card]board\""},
        BoundaryCase{"a_token_is_no_word_of_the_topics_texts",
                     {"", "KEY", "1", "Here is *keyword*."},
                     "keyword\n",
                     "\"[key]word\""},
        BoundaryCase{"a_word_holding_a_longer_phrase_of_the_same_topic_is_meant",
                     {"", "GIG", "*ALIAS* GIGABYTE", "1", "Plenty."},
                     "gigabytes\n",
                     ""},
        BoundaryCase{"a_word_an_earlier_topic_takes_is_not_this_ones",
                     {"", "KEEP", "1", "Keep it.", "", "PIN", "1", "Your number."},
                     "keeping\npink\n",
                     "\"[pin]k\""},
        BoundaryCase{"the_files_own_words_come_first",
                     {"", "BUS", "1", "The 12 stops here.", "", "HOURS", "1",
                      "Our business hours are nine to five."},
                     "busy\n",
                     "\"[bus]iness\", \"[bus]y\""}),
    [](const auto& info) { return info.param.name; });

TEST(PhraseInsideWords, IsAskedAfterAReplyItsContextFits) {
  // The follow-up answers only after the greeting: asked after nothing, the
  // phrase would seem to take no question at all.
  LoadedKb loaded = test_support::load_lines(
      {"1", "Is it on?", "NOMATCH", "1", "Sorry?", "Is it on?", "YES", "1", "Good."});
  // YES takes questions only after "Is it on?", which the greeting says, so "yesterday" asked
  // right after it lands on this topic.
  EXPECT_EQ(words_named(boundary_findings(loaded, list_of("yesterday\n"))),
            std::vector<std::string>{"\"[yes]terday\""});
}

TEST(PhraseInsideWords, IsMendedByRewritingItsLineWithABlankAfterIt) {
  LoadedKb loaded = test_support::load_lines(
      {"1", "Hi.", "NOMATCH", "1", "Sorry?", "", "HEAT", "*ALIAS* \" HOT\"", "1", "Cool it."});
  std::vector<Diagnostic> findings = boundary_findings(loaded, list_of("hotel\n"));
  ASSERT_EQ(findings.size(), 1u);
  // Lines count from one: five for the greeting and no-match blocks, a blank, HEAT, then the alias
  // as the eighth.
  EXPECT_EQ(findings[0].line, 8);
  EXPECT_EQ(findings[0].mend,
            (LineMend{"Write \" HOT \" with a blank after it", "*ALIAS* \" HOT \""}));
}

TEST(CommonWordsList, KeepsPlainWordsAtTheirCommonestRank) {
  CommonWords words;
  // "Paris", "don't" and the word with an accented letter are left out, as is the empty line; the
  // "\r" after the first "pink" is dropped, which makes the two one entry.
  words.add_list("pink\r\nParis\ndon't\ncaf\xc3\xa9\n\nspine\npink\n", 20);
  words.add_list("spine\nbus\n", 10);
  std::vector<std::string> held;
  for (const CommonWord& word : words.words())
    held.push_back(word.text + " " + std::to_string(word.rank));
  // SPINE is first seen at rank 20 and moves to 10 with the second list. Lower ranks come first,
  // and at equal rank BUS precedes SPINE although its list has it later.
  EXPECT_EQ(held, (std::vector<std::string>{"BUS 10", "SPINE 10", "PINK 20"}));
}

}  // namespace
}  // namespace mirdlek
