/*
 * Checks which topic choose_topic picks for a question and which stretch of the question it
 * reports as matched. The Matching fixture keeps a small knowledge base and the conversation's
 * texts; tests fill the table with add, set last_template where a context matters, and then call
 * ask or choose. The choice comes back as a table index, so the order of the add calls is both the
 * priority and the expected number. ContextRule runs the same fixture over a table of template and
 * context pairs.
 */
#include "conversation/topic_matching.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/ascii.h"

namespace mirdlek {
namespace {

// A topic as the tests write it: phrases and responses in slot order.
struct TopicSpec {
  // A slot left out is absent, which is not the same as an empty text: an empty keyword, for
  // instance, is found in every question.
  Slot context{};
  Slot keyword{};
  std::vector<std::string> aliases{};
  // A topic needs some response text to be chosen at all, so specs that say nothing about
  // responses get one.
  std::vector<Slot> responses{std::string("An answer.")};
};

// What the matcher decides on, and the phrase the cycle keeps of its choice.
struct Conversation {
  KnowledgeBase kb;
  std::string question_text;
  // Outlives a question that matches nothing, as choose writes it only on a match.
  std::string matched_keyword;
  std::string last_template;
};

class Matching : public ::testing::Test {
 protected:
  // The table must exist before add can index into it.
  Matching() : state(std::make_unique<Conversation>()) { create_topic_table(state->kb); }

  // Fills slots from 0 upwards without a bounds check, so a spec must not hold more aliases or
  // responses than a Topic has room for.
  void add(const TopicSpec& spec) {
    // topic_count serves as the next free index and then as the new count, so the first topic
    // added is number 0.
    Topic& topic = state->kb.topics[state->kb.topic_count++];
    topic.context = spec.context;
    topic.keyword = spec.keyword;
    for (size_t i = 0; i < spec.aliases.size(); ++i) topic.aliases[i] = spec.aliases[i];
    for (size_t i = 0; i < spec.responses.size(); ++i) topic.responses[i] = spec.responses[i];
  }

  // The question as the cycle hands it over: kept as typed in question_text,
  // searched in capitals.
  std::optional<int> ask(const std::string& question) {
    // Set before choosing, because the matcher searches the capitals but takes the matched words
    // from this text at the same position.
    state->question_text = question;
    return choose(in_capitals(question));
  }

  // What the cycle does with the matcher's choice: matched_keyword is
  // written only when a topic is chosen.
  std::optional<int> choose(const std::string& search) {
    // Built anew for each choice, so a test may change a keyword between two questions.
    PhraseIndex index(state->kb);
    std::optional<TopicChoice> choice =
        choose_topic(state->kb, index, state->last_template, search, state->question_text);
    if (!choice) return std::nullopt;
    state->matched_keyword = choice->matched_keyword;
    return choice->topic;
  }

  std::unique_ptr<Conversation> state;
};

struct ContextCase {
  const char* name;
  std::string last_template;
  std::string context;
  bool eligible;
};

// Named in test output by its name alone.
void PrintTo(const ContextCase& c, std::ostream* os) {
  *os << c.name;
}

class ContextRule : public Matching, public ::testing::WithParamInterface<ContextCase> {};

// The empty keyword is found in any question, so the context alone decides between topic 0 and no
// topic.
TEST_P(ContextRule, DecidesWhetherTheTopicIsLookedAt) {
  const ContextCase& c = GetParam();
  add({.context = c.context, .keyword = std::string("")});
  state->last_template = c.last_template;
  EXPECT_EQ(ask("Anything ").has_value(), c.eligible);
}

const std::string kLongTemplate = std::string(299, 'q') + "Z";  // 300 characters

// The cases turn on how many characters are compared. After "Hello there" (11 characters) the
// context "HeX" is shorter than 10, so only "He" counts and the X is ignored. After "Hello" (5)
// the context "Hell and more" has at least 4, so only "Hell" counts. A context exactly one shorter
// than the template is compared whole, which is why "Helx" fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextRule,
    ::testing::Values(
        // An empty template: only a one-character context fits.
        ContextCase{"EmptyTemplateOneCharacter", "", "X", true},
        ContextCase{"EmptyTemplateTwoCharacters", "", "XY", false},
        // A one-character template compares nothing.
        ContextCase{"OneCharacterTemplateAnyContext", "A", "Quite different", true},
        ContextCase{"OneCharacterTemplateOneCharacter", "A", "B", true},
        // Context shorter than t - 1: all but its own last character.
        ContextCase{"OneCharacterContextAfterLongTemplate", "Hello there", "Z", true},
        ContextCase{"ShortContextBeginsTemplate", "Hello there", "HeX", true},
        ContextCase{"ShortContextDiffers", "Hello there", "HaX", false},
        ContextCase{"ShortContextFoldsCase", "Hello there", "hELLO!", true},
        ContextCase{"TwoCharacterContextAfterFourCharacterTemplate", "abcd", "aZ", true},
        // Context of t - 1 characters or more: all but the template's last.
        ContextCase{"ContextOneShorter", "Hello", "Hell", true},
        ContextCase{"ContextOneShorterLastDiffers", "Hello", "Helx", false},
        ContextCase{"SameLengthLastCharacterIgnored", "Hello", "HellX", true},
        ContextCase{"SameLengthDiffers", "Hello", "HeLpo", false},
        ContextCase{"LongerContextBeginsWithTemplate", "Hello", "Hell and more", true},
        ContextCase{"TwoCharacterTemplateOneCharacterContext", "AB", "A", true},
        ContextCase{"TwoCharacterTemplateOtherCharacter", "AB", "B", false},
        // Folding touches a to z only.
        ContextCase{"BracketsAreNotLetters", "x[y", "x{", false},
        ContextCase{"HighCodesAreNotLetters", "\xe9t\xe9", "\xc9t", false},
        ContextCase{"HighCodesEqualThemselves", "\xe9t\xe9", "\xe9t", true},
        // A 300-character template is compared on its first 299 characters.
        ContextCase{"LongTemplateLastCharacterIgnored", kLongTemplate, std::string(300, 'q'), true},
        ContextCase{"LongTemplateCompared", kLongTemplate, std::string(298, 'q') + "xq", false},
        ContextCase{"LongTemplateLongerContext", kLongTemplate, std::string(400, 'q'), true},
        ContextCase{"BeyondTheKeptTemplate", kLongTemplate + "more", std::string(300, 'q'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The context slot is absent here, so last_template plays no part in the choice.
TEST_F(Matching, ATopicWithoutContextIsAlwaysEligible) {
  add({.keyword = std::string("HELLO")});
  state->last_template = "Whatever came before";
  EXPECT_EQ(ask("hello "), 0);
}

// WHERE stands at position 0 of the question and PRINTER at 13, yet PRINTER wins: table order
// decides, not the place in the text.
TEST_F(Matching, TheEarlierTopicWinsWhereverItsKeywordStands) {
  add({.keyword = std::string("PRINTER")});
  add({.keyword = std::string("WHERE")});
  EXPECT_EQ(ask("Where is the printer "), 0);
  EXPECT_EQ(state->matched_keyword, "printer");
}

// The search text is "MY MOUSE IS DEAD " and phrases are not folded, so "MoUSE" in topic 0 cannot
// occur in it and topic 1 is chosen.
TEST_F(Matching, TheThirdAliasIsFoundAsTyped) {
  add({.keyword = std::string("DISK"),
       .aliases = {"FLOPPY", "DRIVE", "MoUSE"}});  // small letters: never found
  add({.keyword = std::string("KEYBOARD"), .aliases = {"FLOPPY", "DRIVE", "MOUSE"}});
  EXPECT_EQ(ask("my Mouse is dead "), 1);
  EXPECT_EQ(state->matched_keyword, "Mouse");
}

// Topic 0 would win on order, but neither an absent slot nor an empty text counts as a response.
// Topic 1 then matches on PRINT inside PRINTER, which gives "Print".
TEST_F(Matching, ATopicWithoutResponseTextIsPassedOver) {
  add({.keyword = std::string("PRINTER"), .responses = {std::nullopt, std::string("")}});
  add({.keyword = std::string("ZZZ"), .aliases = {"PRINT"}});
  EXPECT_EQ(ask("the Printer "), 1);
  EXPECT_EQ(state->matched_keyword, "Print");
  EXPECT_FALSE(topic_has_responses(state->kb, 0));
  EXPECT_TRUE(topic_has_responses(state->kb, 1));
}

// The marker in front shows the only text as already given. It still counts as response text, so
// the matcher does not skip a topic for being used up.
TEST_F(Matching, AnExhaustedTopicIsStillChosen) {
  std::string given = std::string(1, used_marker) + "Told you.";
  add({.keyword = std::string("PRINTER"), .responses = {given, std::string("")}});
  EXPECT_TRUE(topic_has_responses(state->kb, 0));
  EXPECT_EQ(ask("printer "), 0);
}

// A conversation's given responses count as the used marker would: an
// empty response once given is a response text, an absent slot never is.
TEST(TopicHasResponses, CountsTheResponsesTheConversationHasGiven) {
  struct Case {
    const char* name;
    std::vector<Slot> responses;
    ResponsesGiven given;
    bool has_responses;
  } cases[] = {
      {"empty, not given", {std::string("")}, {}, false},
      {"empty, given", {std::string("")}, ResponsesGiven("1"), true},
      {"absent, marked given", {std::nullopt}, ResponsesGiven("1"), false},
      {"a text, given", {std::string("Told you.")}, ResponsesGiven("1"), true},
      {"empty and a text given",
       {std::string(""), std::string("Yes.")},
       ResponsesGiven("10"),
       true},
  };
  for (const Case& c : cases) {
    // A fresh topic for each case, so no slot filled by an earlier case remains.
    Topic topic;
    for (size_t i = 0; i < c.responses.size(); ++i) topic.responses[i] = c.responses[i];
    EXPECT_EQ(topic_has_responses(topic, c.given), c.has_responses) << c.name;
  }
}

// Such a topic works as a catch-all only behind the others: placed first, it would win every
// question.
TEST_F(Matching, AnEmptyKeywordTakesEveryQuestionLeft) {
  add({.keyword = std::string("PRINTER")});
  add({.keyword = std::string("")});
  EXPECT_EQ(ask("printer "), 0);
  EXPECT_EQ(ask("Something else "), 1);
  EXPECT_EQ(state->matched_keyword, "");
}

// Questions are searched in capitals, so a keyword has to be stored in capitals to be found.
TEST_F(Matching, ASmallLetterKeywordIsNeverFound) {
  add({.keyword = std::string("printer")});
  EXPECT_EQ(ask("printer "), std::nullopt);
}

// Blanks in a phrase are compared like any other character. "HOTDOG " contains "DOG ", while "DOGS
// AND BIRDS " contains neither "DOG " nor " BIRD ".
TEST_F(Matching, BlanksAtThePhraseEndsMatchWholeWords) {
  add({.keyword = std::string(" CAT")});
  add({.keyword = std::string("DOG ")});
  add({.keyword = std::string(" BIRD ")});
  EXPECT_EQ(ask("Cat food "), std::nullopt);  // no blank before the first word
  EXPECT_EQ(ask("hotdog "), 1);               // found at the end of a longer word
  EXPECT_EQ(ask("Dogs and birds "), std::nullopt);
  EXPECT_EQ(ask("a Bird "), 2);
  EXPECT_EQ(state->matched_keyword, " Bird ");
}

TEST_F(Matching, MatchedKeywordIsThePhraseAsTyped) {
  add({.keyword = std::string("PRINTER")});
  EXPECT_EQ(ask("Where is the Printer "), 0);
  EXPECT_EQ(state->matched_keyword, "Printer");
  // Replaced in the table directly. The reported stretch is as long as the phrase, so it now takes
  // in the blank on either side.
  state->kb.topics[0].keyword = " PRINTER ";
  EXPECT_EQ(ask("Where is the Printer "), 0);
  EXPECT_EQ(state->matched_keyword, " Printer ");
}

TEST_F(Matching, MatchedKeywordKeepsTheLastMatchWhenNothingIsChosen) {
  add({.keyword = std::string("PRINTER")});
  EXPECT_EQ(ask("Where is the Printer "), 0);
  EXPECT_EQ(ask("nothing here "), std::nullopt);
  EXPECT_EQ(state->matched_keyword, "Printer");
}

// The three occurrences differ in case as typed, so "Ab" can only come from the one inside "xAb".
TEST_F(Matching, TheFirstOccurrenceCounts) {
  add({.keyword = std::string("AB")});
  EXPECT_EQ(ask("xAb ab AB "), 0);
  EXPECT_EQ(state->matched_keyword, "Ab");
}

// After the response, topic 1 fits and wins on order. After "Some other reply." its context
// already differs in the first character, so the same question falls to topic 2.
TEST_F(Matching, AContextFollowsTheResponseItNames) {
  const std::string response = "Have you tried turning it off?";
  add({.keyword = std::string("HELP"), .responses = {response}});
  add({.context = response, .keyword = std::string("YES")});
  add({.keyword = std::string("YES")});
  state->last_template = response;
  EXPECT_EQ(ask("yes "), 1);
  state->last_template = "Some other reply.";
  EXPECT_EQ(ask("yes "), 2);
}

// With its empty keyword topic 0 would take the question, but "Befo" is compared with "Afte" and
// rules it out first.
TEST_F(Matching, AnIneligibleTopicIsNotSearched) {
  add({.context = std::string("Before"), .keyword = std::string("")});
  add({.keyword = std::string("HI")});
  state->last_template = "After";
  EXPECT_EQ(ask("hi "), 1);
}

// Only the topic_count loaded records are looked at, whatever the table holds.
TEST_F(Matching, OnlyLoadedTopicsAreScanned) {
  add({.keyword = std::string("HI")});
  // Written past topic_count without raising it. The empty keyword and the response would make
  // this topic match if it were scanned.
  state->kb.topics[1].keyword = std::string("");
  state->kb.topics[1].responses[0] = std::string("x");
  EXPECT_EQ(ask("hello "), std::nullopt);
}

// A question shorter than the search text it came with must not be read past.
TEST_F(Matching, MatchedKeywordNeverReadsPastTheQuestion) {
  add({.keyword = std::string("TAIL END")});
  state->question_text = "tail";
  // Calls choose directly, as ask would make both texts equally long. TAIL END is found at
  // position 4, where "tail" has already ended, so nothing is left to report; "The tail" still has
  // its last four characters there.
  EXPECT_EQ(choose("THE TAIL END "), 0);
  EXPECT_EQ(state->matched_keyword, "");
  state->question_text = "The tail";
  EXPECT_EQ(choose("THE TAIL END "), 0);
  EXPECT_EQ(state->matched_keyword, "tail");
}

// With 99 letters the 100-letter phrase no longer fits, and the one-letter keyword of topic 1
// takes the question.
TEST_F(Matching, APhraseLongerThanAnyQuestionIsFoundOnlyInALongerText) {
  add({.keyword = std::string(100, 'B')});
  add({.keyword = std::string("B")});
  EXPECT_EQ(ask(std::string(100, 'b')), 0);
  EXPECT_EQ(ask(std::string(99, 'b')), 1);
}

// All 150 characters must match for the topic to be chosen, but only the first 99 are reported.
TEST_F(Matching, MatchedKeywordFitsItsBuffer) {
  std::string phrase(150, 'A');
  add({.keyword = phrase});
  EXPECT_EQ(ask(std::string(150, 'a')), 0);
  EXPECT_EQ(state->matched_keyword, std::string(99, 'a'));
}

}  // namespace
}  // namespace mirdlek
