#include "input/normalise.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mirdlek {
namespace {

struct NormaliseCase {
  std::string input;
  std::string expected;
};

// Named by the line typed, with each byte that is no printable ASCII as \xNN,
// so that the test list shows what each case tries.
void PrintTo(const NormaliseCase& c, std::ostream* out) {
  *out << '"';
  for (unsigned char byte : c.input) {
    if (byte >= 0x20 && byte < 0x7f) {
      *out << byte;
    } else {
      static const char kHex[] = "0123456789abcdef";
      *out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  *out << '"';
}

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTest, KeepsWordsAndTurnsEachOtherStretchIntoOneBlank) {
  std::string text = GetParam().input;
  normalise_question(text);
  EXPECT_EQ(text, GetParam().expected);
}

// In "x -5" the blank opens a stretch to be dropped and the minus goes with it, giving "x 5". In
// "-5" no stretch is open, so the minus stays. A stretch at either end still leaves its one blank,
// so "?" becomes " " and not an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseTest,
    ::testing::Values(
        NormaliseCase{"What's the time?", "What's the time "},
        NormaliseCase{"  hello,   world!!", " hello world "}, NormaliseCase{"don`t", "don't"},
        NormaliseCase{"a `b", "a b"}, NormaliseCase{"and/or e-mail", "and/or e-mail"},
        NormaliseCase{"a - b", "a b"}, NormaliseCase{"x -5", "x 5"}, NormaliseCase{"-5", "-5"},
        NormaliseCase{"a--b", "a--b"}, NormaliseCase{"c:\\games", "c games"},
        NormaliseCase{"well...ok", "well ok"}, NormaliseCase{"1.5", "1 5"},
        NormaliseCase{"it's 'ok'", "it's 'ok'"}, NormaliseCase{"a\tb", "a b"},
        NormaliseCase{"ab\x82"
                      "cd",
                      "ab cd"},
        NormaliseCase{"?", " "}, NormaliseCase{"hello  ", "hello "}, NormaliseCase{"", ""},
        // A backquote or joiner inside a dropped stretch
        // goes with it; an apostrophe ends the stretch.
        NormaliseCase{"a ` - /b", "a b"}, NormaliseCase{"a ?'b", "a 'b"},
        // Letters beyond ASCII and control codes are dropped.
        NormaliseCase{"\xe9t\xe9", " t "}, NormaliseCase{"\x01\x1b[31mred", " 31mred"},
        // Case is never changed.
        NormaliseCase{"HeLLo", "HeLLo"}));

TEST(NormaliseQuestion, StopsAtTheTerminator) {
  // The length is given so that the string really holds five characters with the zero inside. The
  // result must have size 2, not just look like "ab" when printed.
  std::string text("ab\0cd", 5);
  normalise_question(text);
  EXPECT_EQ(text, "ab");
}

}  // namespace
}  // namespace mirdlek
