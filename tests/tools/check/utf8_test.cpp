#include "check/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kb/display.h"

namespace mirdlek {
namespace {

struct SequenceCase {
  std::string bytes;
  size_t length;  // of the sequence at the first byte
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << escape_text(c.bytes);
}

class Utf8Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Sequence, IsMeasuredOnlyWhenWhole) {
  EXPECT_EQ(utf8_sequence_length(GetParam().bytes, 0), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Sequence,
                         ::testing::Values(SequenceCase{"a", 0},         // ASCII is not a sequence
                                           SequenceCase{"\xc3\xa9", 2},  // e acute
                                           SequenceCase{"\xe2\x80\x99x", 3},  // right single quote
                                           SequenceCase{"\xf0\x9f\x98\x80", 4},  // an emoji
                                           SequenceCase{"\xe9t\xe9", 0},         // Latin-1 e acute
                                           SequenceCase{"\xc3", 0},      // cut off by the end
                                           SequenceCase{"\xe2\x80", 0},  // cut off by the end
                                           SequenceCase{"\x80\x80",
                                                        0},  // a continuation byte first
                                           SequenceCase{"\xc0\xaf", 0},  // a lead byte never used
                                           SequenceCase{"\xf5\x80\x80\x80", 0},
                                           SequenceCase{"\xe0\x80\xaf", 0},        // overlong
                                           SequenceCase{"\xed\xa0\x80", 0},        // a surrogate
                                           SequenceCase{"\xf0\x80\x80\xaf", 0},    // overlong
                                           SequenceCase{"\xf4\x90\x80\x80", 0}));  // past U+10FFFF

TEST(Utf8Sequence, DecodesToItsCodePoint) {
  EXPECT_EQ(utf8_code_point("\xc3\xa9", 0), U'\u00e9');
  EXPECT_EQ(utf8_code_point("x\xe2\x80\x99", 1), U'\u2019');
  EXPECT_EQ(utf8_code_point("\xf0\x9f\x98\x80", 0), U'\U0001f600');
}

TEST(Utf8Sequence, IsMeasuredWhereItStarts) {
  std::string bytes = "caf\xc3\xa9";
  EXPECT_EQ(utf8_sequence_length(bytes, 3), 2u);
  EXPECT_EQ(utf8_sequence_length(bytes, 4), 0u);
}

}  // namespace
}  // namespace mirdlek
