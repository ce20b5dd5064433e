/*
 * Checks how text is made printable and how a typed line becomes the text that is searched.
 * escape_text and quoted serve the output, the other functions the question.
 */
#include "display.h"

#include <gtest/gtest.h>

#include "question.h"

namespace mirdlek {
namespace {

TEST(Display, NoByteReachesTheTerminalAsAControlSequence) {
  // The zero byte needs the explicit length 4, since a string_view made from the literal alone
  // would stop before it.
  struct Case {
    std::string_view text, escaped;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string_view("nul\0", 4), "nul\\x00"},
      {"\x7f\x9b\xe9", "\\x7f\\x9b\\xe9"},
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_text(c.text), c.escaped) << c.escaped;
  EXPECT_EQ(quoted(" say \"hi\"\x01 "), "\" say \\\"hi\\\"\\x01 \"");
}

// A line of 75 characters is cut to 70. Two spaces inside a question become one, and only ASCII
// letters are raised to capitals: the byte 0xe9 stays as it is.
TEST(Question, TheLineAsTheEditorKeepsIt) {
  EXPECT_EQ(typed_line("a\tb\x01\r"), "ab");  // control codes are ignored keys
  std::string long_line(75, 'x');
  EXPECT_EQ(typed_line(long_line), std::string(70, 'x'));
  EXPECT_EQ(prepared_question("What's  the time?"), "What's the time  ");
  EXPECT_EQ(search_text_of("what's \xe9t\xe9"), "WHAT'S \xe9T\xe9");
}

// The whole line must be the word, in any mix of case; a full stop or a leading space is enough to
// make it an ordinary question.
TEST(Question, OnlyAFarewellWordAloneEndsTheConversation) {
  for (const char* word : {"BYE", "bye", "Quit", "eXiT"})
    EXPECT_TRUE(is_farewell_word(word)) << word;
  for (const char* line : {"bye.", " bye", "bye now", "goodbye", ""})
    EXPECT_FALSE(is_farewell_word(line)) << line;
}

}  // namespace
}  // namespace mirdlek
