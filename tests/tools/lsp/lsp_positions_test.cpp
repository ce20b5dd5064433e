#include "lsp/lsp_positions.h"

#include <gtest/gtest.h>

namespace mirdlek {
namespace {

// Lines ended by a line feed, a carriage return and line feed, and a
// carriage return alone: the protocol counts four lines, the reader three.
const std::string kMixed = "ab\ncd\r\nef\rgh";

TEST(LineIndex, CountsLinesAsTheProtocolDoes) {
  LineIndex index(kMixed);
  EXPECT_EQ(index.position_of(0), (TextPosition{0, 0}));
  EXPECT_EQ(index.position_of(4), (TextPosition{1, 1}));
  EXPECT_EQ(index.position_of(5), (TextPosition{1, 2}));  // inside the line ending
  EXPECT_EQ(index.position_of(11), (TextPosition{3, 1}));
  EXPECT_EQ(index.offset_of({2, 1}), 8u);
  EXPECT_EQ(index.offset_of({1, 99}), 5u);  // past the line's end: its end
  EXPECT_EQ(index.offset_of({9, 0}), kMixed.size());
}

TEST(LineIndex, GivesTheReadersLinesAsRanges) {
  LineIndex index(kMixed);
  EXPECT_EQ(index.file_line_range(2), (TextRange{{1, 0}, {1, 2}}));
  EXPECT_EQ(index.file_line_text(2), "cd");
  EXPECT_EQ(index.file_line_range(3), (TextRange{{2, 0}, {3, 2}}));  // "ef\rgh" is one line
  EXPECT_EQ(index.file_line_of({3, 1}), 3);
  EXPECT_EQ(index.file_line_range(9), (TextRange{{3, 2}, {3, 2}}));
}

TEST(LineIndex, ReplacesRanges) {
  std::string text = kMixed;
  replace_range(text, {{1, 1}, {2, 1}}, "X");
  EXPECT_EQ(text, "ab\ncXf\rgh");
  replace_range(text, {{0, 2}, {0, 0}}, "!");  // an end before the start inserts
  EXPECT_EQ(text, "ab!\ncXf\rgh");
}

// Each character one byte of code page 437, so that offsets in UTF-16 code
// units stay byte offsets.
TEST(EditorText, MapsCodePage437BothWays) {
  EXPECT_EQ(bytes_from_editor("caf\xc3\xa9 \xe2\x94\x80\xe2\x98\xba\t"), "caf\x82 \xc4\x01\t");
  EXPECT_EQ(editor_text("caf\x82 \xc4\x01\t\x1b"),
            "caf\xc3\xa9 \xe2\x94\x80\xe2\x98\xba\t\xe2\x86\x90");
  // A character outside the code page: one '?' per UTF-16 code unit.
  EXPECT_EQ(bytes_from_editor("\xe2\x82\xac|\xf0\x9f\x98\x80|"), "?|??|");
}

}  // namespace
}  // namespace mirdlek
